#include "platform/win/registry.h"

#include "platform/win/errors.h"
#include "platform/win/host_folders.h"
#include "platform/win/host_handles.h"
#include "platform/win/host_path.h"
#include "platform/win/module.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace {

const char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";

struct Value {
    std::string name;
    DWORD type;
    std::string data;
};

struct Key {
    std::string path;
    std::vector<Value> values;
};

// One root's keys, in file order.
struct Store {
    std::vector<Key> keys;

    Key* Find(const std::string& path)
    {
        for (Key& key : keys)
            if (tw::host::EqualsIgnoringCase(key.path, path))
                return &key;
        return nullptr;
    }
    Key& Make(const std::string& path)
    {
        if (Key* key = Find(path))
            return *key;
        keys.push_back(Key{path, {}});
        return keys.back();
    }
    // A key exists when it is stored or is the parent of a stored key.
    bool Has(const std::string& path) const
    {
        for (const Key& key : keys)
            if (tw::host::EqualsIgnoringCase(key.path, path) ||
                (key.path.size() > path.size() && key.path[path.size()] == '\\' &&
                 tw::host::EqualsIgnoringCase(key.path.substr(0, path.size()), path)))
                return true;
        return false;
    }
};

Value* FindValue(Key& key, const std::string& name)
{
    for (Value& value : key.values)
        if (tw::host::EqualsIgnoringCase(value.name, name))
            return &value;
    return nullptr;
}

// The file format.
//   ; comment
//   [Control Panel\Desktop]
//   "SCRNSAVE.EXE"="/opt/tidewren/Tidewren.scr"    a REG_SZ; \\ \" and \xHH escapes
//   @="..."                                         the default value
//   "Count"=dword:0000002a                          a REG_DWORD
//   "Blob"=hex:01,ff  or  "Other"=hex(7):61,00,00   REG_BINARY, or any type by number
std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof(escape), "\\x%02x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at pos; false when it is not well formed.
bool Unquote(const std::string& line, size_t& pos, std::string& out)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++pos >= line.size())
            return false;
        if (line[pos] == 'x') {
            int high = pos + 2 < line.size() ? HexDigit(line[pos + 1]) : -1;
            int low = high >= 0 ? HexDigit(line[pos + 2]) : -1;
            if (low < 0)
                return false;
            out += char(high * 16 + low);
            pos += 2;
        } else {
            out += line[pos];
        }
    }
    return false;
}

bool ParseData(const std::string& text, Value& value)
{
    if (!text.empty() && text[0] == '"') {
        size_t pos = 0;
        std::string body;
        if (!Unquote(text, pos, body) || pos != text.size())
            return false;
        value.type = REG_SZ;
        value.data = body + '\0';
        return true;
    }
    if (text.compare(0, 6, "dword:") == 0) {
        if (text.size() != 14)
            return false;
        uint32_t number = 0;
        for (size_t i = 6; i < 14; ++i) {
            int digit = HexDigit(text[i]);
            if (digit < 0)
                return false;
            number = number * 16 + uint32_t(digit);
        }
        value.type = REG_DWORD;
        value.data.assign(reinterpret_cast<const char*>(&number), 4);
        return true;
    }
    size_t pos;
    if (text.compare(0, 4, "hex:") == 0) {
        value.type = REG_BINARY;
        pos = 4;
    } else if (text.compare(0, 4, "hex(") == 0) {
        size_t close = text.find("):", 4);
        if (close == std::string::npos || close == 4 || close > 12)
            return false;
        uint32_t type = 0;
        for (size_t i = 4; i < close; ++i) {
            int digit = HexDigit(text[i]);
            if (digit < 0)
                return false;
            type = type * 16 + uint32_t(digit);
        }
        value.type = type;
        pos = close + 2;
    } else {
        return false;
    }
    value.data.clear();
    while (pos < text.size()) {
        int high = HexDigit(text[pos]);
        int low = pos + 1 < text.size() ? HexDigit(text[pos + 1]) : -1;
        if (high < 0 || low < 0)
            return false;
        value.data += char(high * 16 + low);
        pos += 2;
        if (pos < text.size() && text[pos++] != ',')
            return false;
    }
    return true;
}

std::string FormatData(const Value& value)
{
    if (value.type == REG_SZ && !value.data.empty() && value.data.find('\0') == value.data.size() - 1)
        return Quote(value.data.substr(0, value.data.size() - 1));
    if (value.type == REG_DWORD && value.data.size() == 4) {
        uint32_t number;
        std::memcpy(&number, value.data.data(), 4);
        char text[16];
        std::snprintf(text, sizeof(text), "dword:%08x", number);
        return text;
    }
    char head[24];
    if (value.type == REG_BINARY)
        std::snprintf(head, sizeof(head), "hex:");
    else
        std::snprintf(head, sizeof(head), "hex(%x):", unsigned(value.type));
    std::string out = head;
    for (size_t i = 0; i < value.data.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof(byte), i ? ",%02x" : "%02x", static_cast<unsigned char>(value.data[i]));
        out += byte;
    }
    return out;
}

// Lines that are not understood are skipped, so one damaged line costs only itself.
Store Parse(const std::string& text)
{
    Store store;
    Key* current = nullptr;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == ';' || line[first] == '#')
            continue;
        line.erase(0, first);
        if (line[0] == '[') {
            size_t close = line.rfind(']');
            current = close != std::string::npos && close > 1 ? &store.Make(line.substr(1, close - 1)) : nullptr;
            continue;
        }
        if (!current)
            continue;
        Value value;
        size_t pos = 0;
        if (line[0] == '@')
            pos = 1;
        else if (!Unquote(line, pos, value.name))
            continue;
        if (pos >= line.size() || line[pos] != '=' || !ParseData(line.substr(pos + 1), value))
            continue;
        if (Value* old = FindValue(*current, value.name))
            *old = value;
        else
            current->values.push_back(value);
    }
    return store;
}

std::string Serialize(const Store& store, const char* rootName)
{
    std::string out = std::string("; Tidewren registry: ") + rootName + "\n";
    for (const Key& key : store.keys) {
        out += "\n[" + key.path + "]\n";
        for (const Value& value : key.values)
            out += (value.name.empty() ? std::string("@") : Quote(value.name)) + "=" + FormatData(value) + "\n";
    }
    return out;
}

// Where each root keeps its file.
std::mutex g_folderLock;
std::string g_userFolder, g_machineFolder;

bool IsUser(HKEY root) { return root == HKEY_CURRENT_USER; }
bool IsMachine(HKEY root) { return root == HKEY_LOCAL_MACHINE; }
bool IsRoot(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS;
}

std::string StoreFolder(HKEY root)
{
    std::lock_guard guard(g_folderLock);
    if (IsUser(root)) {
        if (!g_userFolder.empty())
            return g_userFolder;
        std::string config = tw::host::ConfigFolder();
        return config.empty() ? std::string() : config + "/tidewren";
    }
    if (IsMachine(root))
        return g_machineFolder.empty() ? tw::host::ProgramFolder() : g_machineFolder;
    return {};
}

const char* RootName(HKEY root) { return IsUser(root) ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE"; }

Store Load(HKEY root)
{
    std::ifstream in(tw::host::RegistryStorePath(root), std::ios::binary);
    return Parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

bool MakeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

// Loads, changes and writes back one root's store under the folder's lock. The new file is complete
// on disk before it replaces the old one, so a reader sees either the old store or the new one.
template <class Change>
LSTATUS Update(HKEY root, Change change)
{
    std::string folder = StoreFolder(root);
    if (folder.empty() || !MakeFolders(folder))
        return ERROR_ACCESS_DENIED;
    int lock = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        if (lock >= 0)
            close(lock);
        return ERROR_ACCESS_DENIED;
    }
    Store store = Load(root);
    change(store);
    std::string text = Serialize(store, RootName(root));
    std::string path = tw::host::RegistryStorePath(root);
    std::string temporary = path + ".new-" + std::to_string(getpid());
    LSTATUS result = ERROR_SUCCESS;
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        result = tw::host::ErrorFromErrno(errno);
    } else {
        bool written = write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0;
        written = close(fd) == 0 && written;
        if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
            result = ERROR_WRITE_FAULT;
            unlink(temporary.c_str());
        }
    }
    flock(lock, LOCK_UN);
    close(lock);
    return result;
}

// "a\\b\" becomes "a\b": empty components are dropped.
std::string NormalKeyPath(const std::string& path)
{
    std::string out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            out += (out.empty() ? "" : "\\") + path.substr(start, end - start);
        start = end + 1;
    }
    return out;
}

std::string JoinKeyPath(const std::string& parent, LPCSTR subKey)
{
    return NormalKeyPath(parent + "\\" + (subKey ? subKey : ""));
}

// The App Paths entry of a file beside the running program: its full path, or empty.
std::string AppPathOf(HKEY root, const std::string& path)
{
    std::string prefix = std::string(kAppPaths) + "\\";
    if (!IsMachine(root) || path.size() <= prefix.size() ||
        !tw::host::EqualsIgnoringCase(path.substr(0, prefix.size()), prefix))
        return {};
    std::string file = path.substr(prefix.size());
    if (file.find('\\') != std::string::npos || file == "." || file == "..")
        return {};
    std::string full = tw::host::HostPath((tw::host::ProgramFolder() + "/" + file).c_str());
    struct stat info;
    return stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? full : std::string();
}

bool BuiltInKey(HKEY root, const std::string& path)
{
    if (IsUser(root))
        return tw::host::EqualsIgnoringCase(path, "Control Panel") ||
               tw::host::EqualsIgnoringCase(path, "Control Panel\\Desktop");
    if (IsMachine(root))
        return !AppPathOf(root, path).empty() || tw::host::EqualsIgnoringCase(path, kAppPaths);
    return false;
}

class OpenKey : public tw::host::KernelObject {
public:
    OpenKey(HKEY root, std::string path, REGSAM access) : root(root), path(std::move(path)), access(access) {}
    HKEY root;
    std::string path;
    REGSAM access;
};

// The root, path and access behind a handle; false for a handle that is not a key.
bool Resolve(HKEY key, HKEY& root, std::string& path, REGSAM& access)
{
    if (IsRoot(key)) {
        root = key;
        path.clear();
        access = KEY_ALL_ACCESS;
        return true;
    }
    OpenKey* open = tw::host::HandleObject<OpenKey>(reinterpret_cast<HANDLE>(key));
    if (!open)
        return false;
    root = open->root;
    path = open->path;
    access = open->access;
    return true;
}

bool Allows(REGSAM access, REGSAM wanted) { return (access & MAXIMUM_ALLOWED) || (access & wanted) == wanted; }

bool IsString(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

}  // namespace

namespace tw::host {

std::string RegistryStorePath(HKEY root)
{
    std::string folder = StoreFolder(root);
    return folder.empty() ? std::string() : folder + "/" + RootName(root) + ".txt";
}

void SetRegistryFolder(HKEY root, const std::string& folder)
{
    std::lock_guard guard(g_folderLock);
    (IsUser(root) ? g_userFolder : g_machineFolder) = folder;
}

}  // namespace tw::host

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    HKEY root;
    std::string parent;
    REGSAM parentAccess;
    if (!Resolve(key, root, parent, parentAccess))
        return ERROR_INVALID_HANDLE;
    std::string path = JoinKeyPath(parent, subKey);
    bool exists = path.empty() || BuiltInKey(root, path) ||
                  ((IsUser(root) || IsMachine(root)) && Load(root).Has(path));
    if (!exists)
        return ERROR_FILE_NOT_FOUND;
    *result = reinterpret_cast<HKEY>(tw::host::AddHandle(std::make_unique<OpenKey>(root, path, access)));
    return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result)
{
    if (result && (!subKey || !*subKey)) {
        HKEY root;
        std::string path;
        REGSAM access;
        if (!Resolve(key, root, path, access))
            return ERROR_INVALID_HANDLE;
        *result = key;
        return ERROR_SUCCESS;
    }
    return RegOpenKeyExA(key, subKey, 0, MAXIMUM_ALLOWED, result);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    HKEY root;
    std::string path;
    REGSAM access;
    if (!Resolve(key, root, path, access))
        return ERROR_INVALID_HANDLE;
    if (!Allows(access, KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    std::string valueName = name ? name : "";

    Value value;
    bool found = false;
    if (IsUser(root) || IsMachine(root)) {
        Store store = Load(root);
        if (Key* stored = store.Find(path))
            if (Value* storedValue = FindValue(*stored, valueName)) {
                value = *storedValue;
                found = true;
            }
    }
    if (!found && valueName.empty()) {
        std::string appPath = AppPathOf(root, path);
        if (!appPath.empty()) {
            value = Value{"", REG_SZ, appPath + '\0'};
            found = true;
        }
    }
    if (!found)
        return ERROR_FILE_NOT_FOUND;

    if (IsString(value.type) && (value.data.empty() || value.data.back() != '\0'))
        value.data += '\0';
    if (type)
        *type = value.type;
    DWORD needed = DWORD(value.data.size());
    if (!data) {
        if (size)
            *size = needed;
        return ERROR_SUCCESS;
    }
    if (needed > *size) {
        if (IsString(value.type) && *size > 0)
            data[0] = 0;
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, value.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    HKEY root;
    std::string path;
    REGSAM access;
    if (!Resolve(key, root, path, access))
        return ERROR_INVALID_HANDLE;
    if (!Allows(access, KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    if ((!data && size > 0) || path.empty())
        return ERROR_INVALID_PARAMETER;  // values live in keys, not at a root
    if (!IsUser(root) && !IsMachine(root))
        return ERROR_ACCESS_DENIED;
    Value value{name ? name : "", type, std::string(reinterpret_cast<const char*>(data), data ? size : 0)};
    if (type == REG_SZ)
        value.data = std::string(value.data.c_str()) + '\0';
    return Update(root, [&](Store& store) {
        Key& stored = store.Make(path);
        if (Value* old = FindValue(stored, value.name)) {
            old->type = value.type;  // the name keeps the case it was first written in
            old->data = value.data;
        }
        else
            stored.values.push_back(value);
    });
}

LSTATUS RegCloseKey(HKEY key)
{
    if (IsRoot(key))
        return ERROR_SUCCESS;
    if (!tw::host::HandleObject<OpenKey>(reinterpret_cast<HANDLE>(key)))
        return ERROR_INVALID_HANDLE;
    tw::host::RemoveHandle(reinterpret_cast<HANDLE>(key));
    return ERROR_SUCCESS;
}
