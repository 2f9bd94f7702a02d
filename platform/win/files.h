// Files and folders. Every path goes through the layer's path rules: "\" and "/" both separate, and a
// missing name is found ignoring letter case. Reads and writes are byte-exact (the C run-time calls of
// "platform/win/crt_io.h" open files).
#pragma once

#include "platform/win/filetime.h"
#include "platform/win/types.h"

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];  // always empty: there are no short names
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;
static_assert(sizeof(WIN32_FIND_DATAA) == 320);

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};
static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == 36);

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

// A folder and a mask ("Scene\TWTank*.vmf"). The mask follows Windows wildcard rules: "*" any run of
// characters, "?" one character, letter case ignored, and a mask ending in ".*" (so "*.*") also matches
// names without a dot. Entries come in a stable order: "." and "..", then by name ignoring case.
// Attributes: DIRECTORY for folders; HIDDEN for names starting with "."; READONLY for files the owner
// may not write; NORMAL when none of these apply. Names longer than 259 characters are left out.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE search);

// Folders are made with mode 0777 less the umask; an existing one fails with ERROR_ALREADY_EXISTS.
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryA(LPCSTR path);
// A folder is not deleted (ERROR_ACCESS_DENIED).
BOOL DeleteFileA(LPCSTR path);

#define MOVEFILE_REPLACE_EXISTING 0x1u
// Renames a file or folder within one file system; with MOVEFILE_REPLACE_EXISTING an existing file at
// the new name is replaced in one step (readers see the old file or the new one, never a mix). Without
// it an existing target fails with ERROR_ALREADY_EXISTS. Other flags are ignored.
BOOL MoveFileExA(LPCSTR existing, LPCSTR newName, DWORD flags);

DWORD GetFileAttributesA(LPCSTR path);
BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID information);

// Windows' contract: the length without the NUL, or the size needed with the NUL when it does not fit.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);
// The folder the program is installed in: the place of the system's own files here (the set-up
// program names the installed saver with it).
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);

namespace tw::host {
// The wildcard rule of FindFirstFileA, for one name.
bool MatchesWildcard(const char* name, const char* mask);
}  // namespace tw::host
