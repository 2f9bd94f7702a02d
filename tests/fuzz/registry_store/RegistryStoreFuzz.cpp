// The registry store's text is a file users may edit: any text must parse without harm, and what the
// store writes must read back as the same store.
#include "platform/win/registry_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool Same(const tw::host::RegistryStore& a, const tw::host::RegistryStore& b)
{
    if (a.keys.size() != b.keys.size())
        return false;
    for (size_t i = 0; i < a.keys.size(); ++i) {
        const auto& x = a.keys[i];
        const auto& y = b.keys[i];
        if (x.path != y.path || x.values.size() != y.values.size())
            return false;
        for (size_t j = 0; j < x.values.size(); ++j)
            if (x.values[j].name != y.values[j].name || x.values[j].type != y.values[j].type ||
                x.values[j].data != y.values[j].data)
                return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    tw::host::RegistryStore store = tw::host::ParseRegistryStore(text);
    std::string written = tw::host::SerializeRegistryStore(store, "HKEY_CURRENT_USER");
    tw::host::RegistryStore again = tw::host::ParseRegistryStore(written);
    if (!Same(store, again) || tw::host::SerializeRegistryStore(again, "HKEY_CURRENT_USER") != written)
        std::abort();
    return 0;
}
