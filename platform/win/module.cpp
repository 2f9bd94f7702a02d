/*
 * Imitates dynamic libraries with a constant table: a module handle is the address of a table
 * entry, and looking up an export walks that entry's array. The program itself is one more entry
 * outside the table, so a search by name does not find it. Paths come from the host's link to the
 * running executable.
 */
#include "platform/win/module.h"

#include "platform/win/errors.h"
#include "platform/win/shell.h"

#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace {

struct Export {
    const char* name;
    FARPROC function;
};

struct BuiltinModule {
    const char* name;
    const Export* exports;
    size_t exportCount;
};

const Export kShFolderExports[] = {
    {"SHGetFolderPathA", reinterpret_cast<FARPROC>(&SHGetFolderPathA)},
};

const BuiltinModule kModules[] = {
    {"SHFolder.dll", kShFolderExports, sizeof(kShFolderExports) / sizeof(kShFolderExports[0])},
};

// The program's own module: exports nothing, and is never freed.
const BuiltinModule kProgramModule = {"", nullptr, 0};

HMODULE HandleOf(const BuiltinModule& module)
{
    return reinterpret_cast<HMODULE>(const_cast<BuiltinModule*>(&module));
}

// Compares addresses and does not read through the handle, so a stray value gives null instead of
// a crash.
const BuiltinModule* ModuleOf(HMODULE handle)
{
    if (handle == HandleOf(kProgramModule))
        return &kProgramModule;
    for (const BuiltinModule& module : kModules)
        if (handle == HandleOf(module))
            return &module;
    return nullptr;
}

const BuiltinModule* FindModule(LPCSTR name)
{
    if (!name)
        return nullptr;
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/')
            base = p + 1;
    // "C:\Windows\SHFOLDER" is cut to "SHFOLDER", becomes "SHFOLDER.dll" and matches the table
    // when case is ignored.
    std::string wanted(base);
    if (wanted.find('.') == std::string::npos)
        wanted += ".dll";
    for (const BuiltinModule& module : kModules)
        if (strcasecmp(module.name, wanted.c_str()) == 0)
            return &module;
    return nullptr;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR name)
{
    const BuiltinModule* module = FindModule(name);
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return HandleOf(*module);
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR name)
{
    const BuiltinModule* module = ModuleOf(handle);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A null name skips the loop and ends as not found. Export names, unlike module names, must
    // match in case.
    for (size_t i = 0; name && i < module->exportCount; ++i)
        if (std::strcmp(module->exports[i].name, name) == 0)
            return module->exports[i].function;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE handle)
{
    if (!ModuleOf(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Nothing is counted or unloaded, so a handle keeps working after it is freed.
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR name)
{
    if (!name)
        return HandleOf(kProgramModule);
    return LoadLibraryA(name);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    if (module && module != HandleOf(kProgramModule)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::string& path = tw::host::ProgramPath();
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The NUL needs room too: a 10-character path with size 10 is cut to 9 characters and returns
    // 10, while size 11 fits and also returns 10, so callers tell the two apart by the last error.
    if (path.size() + 1 > size) {
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    return DWORD(path.size());
}

namespace tw::host {

const std::string& ProgramPath()
{
    static const std::string path = [] {
        char buffer[PATH_MAX];
        // readlink adds no NUL, so the length is passed on; a failure gives an empty path.
        ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        return std::string(buffer, length > 0 ? size_t(length) : 0);
    }();
    return path;
}

std::string ProgramFolder()
{
    const std::string& path = ProgramPath();
    size_t slash = path.rfind('/');
    // No slash means the path could not be read. For "/game" the slash is at 0 and the folder is
    // "/" itself.
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace tw::host
