// A registry key held open by its root and path; closed by the destructor and before every new open.
#pragma once

#include "platform/win/registry.h"

class RegistryKey {
public:
    HKEY root = nullptr;  // null when no key is open
    HKEY key = nullptr;
    char path[260] = {};

    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    virtual ~RegistryKey();

    // True when the key opened (for reading, or with every access).
    bool OpenRead(HKEY rootKey, const char* keyPath);
    bool OpenWrite(HKEY rootKey, const char* keyPath);
    // Reads a string value into buffer (at most size bytes, always NUL-terminated); 1 on success. A
    // missing value, one that is not a string or one that does not fit gives 0, with the default text
    // (cut to size) in the buffer, or size zero bytes without one.
    int QueryString(const char* valueName, char* buffer, DWORD size, const char* defaultText);
    // True when an open key was closed without error; the fields are cleared either way.
    bool Close();
    // Takes over an open key (closing one held before); the root is kept only with a key, the path
    // (at most 259 characters) only with a key and a path.
    void Attach(HKEY openKey, HKEY rootKey, const char* keyPath);

private:
    bool Open(HKEY rootKey, const char* keyPath, REGSAM access);
};
