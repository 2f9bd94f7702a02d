// The program module and the libraries the system loads by name. Libraries are a table of modules
// built into the program: "SHFolder.dll" exports SHGetFolderPathA. Libraries Linux has no counterpart
// for (the screen-saver password services "MPR.DLL" and "PASSWORD.CPL") are not in the table, so
// LoadLibraryA fails for them and the caller's failure path runs.
#pragma once

#include "platform/win/types.h"

#include <string>

// Matches every function type without a cast warning; callers cast to the export's real type.
typedef void (*FARPROC)(void);

// Names are compared ignoring case and any folder part; a name without an extension gets ".dll".
// Unknown names: null with ERROR_MOD_NOT_FOUND.
HMODULE LoadLibraryA(LPCSTR name);
// Null with ERROR_PROC_NOT_FOUND for a name the module does not export, ERROR_INVALID_HANDLE for a
// handle LoadLibraryA did not give.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

// Null gives the program's module; any other name is looked up like LoadLibraryA.
HMODULE GetModuleHandleA(LPCSTR name);
// The running program's full path (module null or the program's module). A path that does not fit is
// cut, NUL-terminated, and size is returned with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

namespace tw::host {
// The running program's absolute path and its folder (without a trailing "/").
const std::string& ProgramPath();
std::string ProgramFolder();
}  // namespace tw::host
