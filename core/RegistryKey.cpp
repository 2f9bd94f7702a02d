/*
 * Keeps at most one registry key open and reads strings from it. Both ways of opening go through
 * Open, which closes the held key first, so a failed open leaves none. As Close also clears path,
 * keyPath must not point into it.
 */
#include "core/RegistryKey.h"

#include "core/WindowsHelpers.h"

#include <cstring>

RegistryKey::~RegistryKey() { Close(); }

bool RegistryKey::Open(HKEY rootKey, const char* keyPath, REGSAM access)
{
    Close();
    HKEY opened = nullptr;
    if (RegOpenKeyExA(rootKey, keyPath, 0, access, &opened) != ERROR_SUCCESS)
        return false;
    Attach(opened, rootKey, keyPath);
    return true;
}

bool RegistryKey::OpenRead(HKEY rootKey, const char* keyPath) { return Open(rootKey, keyPath, KEY_READ); }

bool RegistryKey::OpenWrite(HKEY rootKey, const char* keyPath) { return Open(rootKey, keyPath, KEY_ALL_ACCESS); }

int RegistryKey::QueryString(const char* valueName, char* buffer, DWORD size, const char* defaultText)
{
    if (!buffer || size == 0)
        return 0;
    DWORD type = REG_NONE;
    DWORD length = size;
    // Stored string data need not end in a NUL, so one must be found within the bytes returned
    // before the buffer counts as text. A failed read may have changed the buffer, so the lines
    // below fill it anew.
    if (key && RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &length) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && length > 0 && std::memchr(buffer, 0, length))
        return 1;
    if (defaultText)
        CopyBounded(buffer, defaultText, int(size));
    else
        std::memset(buffer, 0, size);
    return 0;
}

bool RegistryKey::Close()
{
    bool closed = key && RegCloseKey(key) == ERROR_SUCCESS;
    root = nullptr;
    key = nullptr;
    std::memset(path, 0, sizeof(path));
    return closed;
}

void RegistryKey::Attach(HKEY openKey, HKEY rootKey, const char* keyPath)
{
    // Attaching the key already held must not close it.
    if (key && key != openKey)
        RegCloseKey(key);
    key = openKey;
    root = openKey ? rootKey : nullptr;
    std::memset(path, 0, sizeof(path));
    if (openKey && keyPath)
        CopyBounded(path, keyPath, int(sizeof(path)));
}
