// Resources compiled into the program. The build embeds data files into an executable with
// tw_resources(TARGET name type file ...) in cmake/Tidewren.cmake; the calls below find them as the
// Windows module-resource calls do.
//
//   Names and types are strings, compared ignoring case ("Language.vmf"), or 16-bit ids given as
//   MAKEINTRESOURCEA(n) or as the string "#n". In tw_resources a name or type written as a number (or
//   "#n") is an id; the type RCDATA (or RT_RCDATA) is id 10. The system stores its packed archives as
//   RT_RCDATA resources named after the archive's file name, e.g. "System.vmf".
//   Only the program's own module (null or GetModuleHandleA(NULL)) holds resources.
//   The data is read-only and lives as long as the program: FreeResource does nothing, and a locked
//   pointer stays valid. An embedded empty file is a resource of size 0.
#pragma once

#include "platform/win/types.h"

#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)(WORD)(i))
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
#define RT_RCDATA MAKEINTRESOURCEA(10)

#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

// Null with ERROR_RESOURCE_NAME_NOT_FOUND (or ERROR_RESOURCE_TYPE_NOT_FOUND when no resource has the
// type) when absent; null for another module or a null name or type.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);

namespace tw {
// One embedded file, as the generated source of tw_resources lists it: a name or type is either a
// string (id 0) or an id (string null).
struct ResourceEntry {
    const char* name;
    WORD nameId;
    const char* type;
    WORD typeId;
    const BYTE* data;
    DWORD size;
};
struct ResourceTable {
    const ResourceEntry* entries;
    size_t count;
};
}  // namespace tw

// Defined by the source tw_resources generates; a program without resources leaves it undefined.
extern "C" const tw::ResourceTable tw_program_resources __attribute__((weak));
