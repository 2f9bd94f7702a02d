// The decoder on arbitrary bytes: it must never read or write out of bounds, and whatever it accepts must
// survive our encoder and decode back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Deflate.h"
#include "core/Inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<BYTE> out(1 << 18), again(1 << 18);
    size_t produced = 0;
    if (InflateRaw(data, size, out.data(), out.size(), &produced) != InflateResult::Ok)
        return 0;
    DeflateStream stream;
    if (!DeflateRaw(out.data(), produced, 6, stream))
        std::abort();
    size_t back = 0;
    if (InflateRaw(stream.bytes.get(), stream.size, again.data(), again.size(), &back) != InflateResult::Ok ||
        back != produced || std::memcmp(out.data(), again.data(), produced) != 0)
        std::abort();
    return 0;
}
