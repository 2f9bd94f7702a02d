/*
 * Keeps registry keys in one text file per root, for the user and machine roots only. A key handle
 * stores just a root, a path and the access asked for, so queries read the file afresh and see
 * what other processes have written. RegSetValueExA goes through Update, which locks, reloads,
 * changes and replaces the file. Some keys exist without being stored: the Control Panel ones, and
 * App Paths entries worked out from files beside the program.
 */
#include "platform/win/registry.h"

#include "platform/win/errors.h"
#include "platform/win/host_folders.h"
#include "platform/win/host_handles.h"
#include "platform/win/host_path.h"
#include "platform/win/module.h"
#include "platform/win/registry_store.h"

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

// Where each root keeps its file.
std::mutex g_folderLock;
std::string g_userFolder, g_machineFolder;

bool IsUser(HKEY root) { return root == HKEY_CURRENT_USER; }
bool IsMachine(HKEY root) { return root == HKEY_LOCAL_MACHINE; }
bool IsRoot(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS;
}

// An empty result means the root has no file: it is neither user nor machine, or the host gives no
// configuration folder. Update then refuses the write.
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

// A file that cannot be opened is parsed as empty text, so a first run needs no setup.
tw::host::RegistryStore Load(HKEY root)
{
    std::ifstream in(tw::host::RegistryStorePath(root), std::ios::binary);
    return tw::host::ParseRegistryStore(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

bool MakeFolders(const std::string& folder)
{
    // Builds the path one level at a time, starting past the leading slash: "/a/b" makes "/a",
    // then "/a/b" on the last round. Levels that already exist are accepted.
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
    // The lock is on the folder because the file is replaced by each update: a lock on the file
    // would stay with the old one, and a second writer opening the new one would not wait.
    int lock = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        if (lock >= 0)
            close(lock);
        return ERROR_ACCESS_DENIED;
    }
    // Must come after the lock; a store read earlier could lack another process's change and would
    // then erase it.
    tw::host::RegistryStore store = Load(root);
    change(store);
    std::string text = tw::host::SerializeRegistryStore(store, RootName(root));
    std::string path = tw::host::RegistryStorePath(root);
    // Sits in the same folder so that the rename stays within one file system and swaps the file
    // in a single step. The process id keeps the name apart from other processes' files.
    std::string temporary = path + ".new-" + std::to_string(getpid());
    LSTATUS result = ERROR_SUCCESS;
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        result = tw::host::ErrorFromErrno(errno);
    } else {
        // A short write counts as a failure. The flush comes before the rename so that a crash
        // cannot leave the final name on unfinished data.
        bool written = write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0;
        // close comes first in the condition so that it runs even after a failed write.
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
    // Under a root the parent is empty and the joined text starts with a backslash, which
    // NormalKeyPath drops. A null or empty subKey gives the parent's own path.
    return NormalKeyPath(parent + "\\" + (subKey ? subKey : ""));
}

// The App Paths entry of a file beside the running program: its full path, or empty.
std::string AppPathOf(HKEY root, const std::string& path)
{
    std::string prefix = std::string(kAppPaths) + "\\";
    if (!IsMachine(root) || path.size() <= prefix.size() ||
        !tw::host::EqualsIgnoringCase(path.substr(0, prefix.size()), prefix))
        return {};
    // What follows the prefix must be a plain file name. A backslash would mean a deeper key, and
    // "." or ".." would name a folder.
    std::string file = path.substr(prefix.size());
    if (file.find('\\') != std::string::npos || file == "." || file == "..")
        return {};
    std::string full = tw::host::HostPath((tw::host::ProgramFolder() + "/" + file).c_str());
    struct stat info;
    return stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? full : std::string();
}

// Makes these keys open even when the store lacks them; being built in gives them no values, apart
// from an App Paths entry's default value.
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
        // Root handles have no OpenKey object, so no access was ever recorded for them and they
        // allow everything.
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

// Compares with the whole of wanted, since a request for several rights must not pass on one of
// them.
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
    // RegistryStorePath takes this same lock through StoreFolder, and the mutex is not recursive,
    // so neither may be called while it is held.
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
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20)
            return ERROR_BAD_PATHNAME;  // a line break would split the key's line in the store file
    // The cheap checks come first, so a root or built-in key opens without reading the store file.
    // An empty path is a root, which exists even when it has no file.
    bool exists = path.empty() || BuiltInKey(root, path) ||
                  ((IsUser(root) || IsMachine(root)) && Load(root).Has(path));
    if (!exists)
        return ERROR_FILE_NOT_FOUND;
    *result = reinterpret_cast<HKEY>(tw::host::AddHandle(std::make_unique<OpenKey>(root, path, access)));
    return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result)
{
    // An empty subKey hands back the same handle, not a new one, so closing the result also closes
    // key. A null result falls through to RegOpenKeyExA, which rejects it.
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

    tw::host::RegistryValue value;
    bool found = false;
    if (IsUser(root) || IsMachine(root)) {
        tw::host::RegistryStore store = Load(root);
        if (tw::host::RegistryKeyEntry* stored = store.Find(path))
            if (tw::host::RegistryValue* storedValue = stored->FindValue(valueName)) {
                value = *storedValue;
                found = true;
            }
    }
    // A stored default value wins over the computed App Paths one, and named values are never
    // computed.
    if (!found && valueName.empty()) {
        std::string appPath = AppPathOf(root, path);
        if (!appPath.empty()) {
            value = tw::host::RegistryValue{"", REG_SZ, appPath + '\0'};
            found = true;
        }
    }
    if (!found)
        return ERROR_FILE_NOT_FOUND;

    // Done before the size is taken, so callers are told to make room for the NUL: "abc" stored
    // without one reports 4 bytes.
    if (IsString(value.type) && (value.data.empty() || value.data.back() != '\0'))
        value.data += '\0';
    if (type)
        *type = value.type;
    DWORD needed = DWORD(value.data.size());
    // Without a buffer this is a size query, and it succeeds even when size is null too.
    if (!data) {
        if (size)
            *size = needed;
        return ERROR_SUCCESS;
    }
    if (needed > *size) {
        // With 3 bytes for "abc" and its NUL, the buffer becomes an empty string and size becomes
        // 4, so the caller can retry. Other types leave the buffer untouched.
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
    tw::host::RegistryValue value{name ? name : "", type, std::string(reinterpret_cast<const char*>(data), data ? size : 0)};
    // Cuts the text at its first NUL and stores exactly one: both "ab" and "ab" followed by NUL
    // and "cd" become "ab" plus NUL. Other types keep their bytes as given.
    if (type == REG_SZ)
        value.data = std::string(value.data.c_str()) + '\0';
    // Capturing by reference works because Update runs the change before it returns.
    return Update(root, [&](tw::host::RegistryStore& store) { store.Set(path, value); });
}

LSTATUS RegCloseKey(HKEY key)
{
    // Roots are fixed values outside the handle table, so there is nothing to remove and they stay
    // usable.
    if (IsRoot(key))
        return ERROR_SUCCESS;
    // The type check keeps this call from closing another kind of handle, such as a process's.
    if (!tw::host::HandleObject<OpenKey>(reinterpret_cast<HANDLE>(key)))
        return ERROR_INVALID_HANDLE;
    tw::host::RemoveHandle(reinterpret_cast<HANDLE>(key));
    return ERROR_SUCCESS;
}
