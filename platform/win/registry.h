// The registry, kept as one text file per root key: HKEY_CURRENT_USER in
// $XDG_CONFIG_HOME/tidewren/HKEY_CURRENT_USER.txt (else ~/.config/tidewren/), HKEY_LOCAL_MACHINE in
// HKEY_LOCAL_MACHINE.txt beside the installed program. Other roots have no keys. Key paths and value
// names ignore case. Every call reads the file afresh, so other programs' writes show at once; every
// write goes to a temporary file renamed over the old one, under a lock on the folder.
//
// Keys that Windows always has exist here too: "Control Panel\Desktop" of the current user, and the
// App Paths entry "Software\Microsoft\Windows\CurrentVersion\App Paths\<file>" of the machine for a
// <file> beside the running program, whose default value, when the store holds none, is that file's
// full path (so a program finds its folder from any working folder).
#pragma once

#include "platform/win/errors.h"
#include "platform/win/types.h"

#include <string>

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003u)
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef LONG LSTATUS;

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_READ 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_ALL_ACCESS 0x000F003Fu
#define MAXIMUM_ALLOWED 0x02000000u

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_MULTI_SZ 7u

// ERROR_FILE_NOT_FOUND for a missing key; the new handle carries the access asked for.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Read and write access; an empty or null subKey gives key itself back.
LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result);
// Name null or empty: the key's default value. Strings (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) are
// always delivered NUL-terminated within *size; a value that does not fit fails with ERROR_MORE_DATA
// (the size needed goes to *size, and a string buffer is left empty).
LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
// Needs KEY_SET_VALUE. REG_SZ data is kept up to its first NUL.
LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegCloseKey(HKEY key);

namespace tw::host {
// The store file of a root key (empty for a root without a store).
std::string RegistryStorePath(HKEY root);
// Tests put a root's store into a folder of their own; an empty folder restores the default.
void SetRegistryFolder(HKEY root, const std::string& folder);
}  // namespace tw::host
