// Inside the layer only: the registry store of one root key and its text file format.
//   ; comment
//   [Control Panel\Desktop]
//   "SCRNSAVE.EXE"="/opt/tidewren/Tidewren.scr"    a REG_SZ; \\ \" and \xHH escapes
//   @="..."                                         the default value
//   "Count"=dword:0000002a                          a REG_DWORD
//   "Blob"=hex:01,ff  or  "Other"=hex(7):61,00,00   REG_BINARY, or any type by number
// Key paths and value names compare ignoring ASCII case and keep the case they were first written in.
#pragma once

#include "platform/win/types.h"

#include <string>
#include <vector>

namespace tw::host {

struct RegistryValue {
    std::string name;  // empty for the default value
    DWORD type;
    std::string data;
};

struct RegistryKeyEntry {
    std::string path;
    std::vector<RegistryValue> values;

    RegistryValue* FindValue(const std::string& name);
};

// One root's keys, in file order.
struct RegistryStore {
    std::vector<RegistryKeyEntry> keys;

    RegistryKeyEntry* Find(const std::string& path);
    RegistryKeyEntry& Make(const std::string& path);
    // A key exists when it is stored or is the parent of a stored key.
    bool Has(const std::string& path) const;
    // Sets a value, keeping the case of a name already there.
    void Set(const std::string& path, const RegistryValue& value);
};

// Lines that are not understood are skipped, so one damaged line costs only itself.
RegistryStore ParseRegistryStore(const std::string& text);
std::string SerializeRegistryStore(const RegistryStore& store, const char* rootName);

}  // namespace tw::host
