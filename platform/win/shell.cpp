#include "platform/win/shell.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

bool IsFolder(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string AbsoluteEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string HomeFolder()
{
    std::string home = AbsoluteEnvironment("HOME");
    if (home.empty())
        if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
            home = entry->pw_dir;
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

// XDG_DOCUMENTS_DIR of user-dirs.dirs: a quoted "$HOME/..." or absolute path, the last assignment
// winning as in the shell that reads the file; empty when absent or malformed.
std::string XdgDocumentsFolder(const std::string& home)
{
    std::string config = AbsoluteEnvironment("XDG_CONFIG_HOME");
    if (config.empty())
        config = home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line, result;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string quoted = line.substr(start + key.size());
        if (quoted.size() < 2 || quoted[0] != '"')
            continue;
        std::string value;
        bool closed = false;
        for (size_t i = 1; i < quoted.size(); ++i) {
            if (quoted[i] == '\\' && i + 1 < quoted.size())
                value += quoted[++i];
            else if (quoted[i] == '"') {
                closed = true;
                break;
            } else
                value += quoted[i];
        }
        if (!closed)
            continue;
        if (value == "$HOME" || value.compare(0, 6, "$HOME/") == 0)
            result = home + value.substr(5);
        else if (!value.empty() && value[0] == '/')
            result = value;
    }
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

}  // namespace

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path)
{
    if ((folder & ~CSIDL_FLAG_CREATE) != CSIDL_PERSONAL || !path)
        return E_INVALIDARG;
    std::string home = HomeFolder();
    if (home.empty())
        return E_FAIL;
    std::string candidates[] = {XdgDocumentsFolder(home), home + "/Documents", home};
    for (const std::string& candidate : candidates) {
        if (!IsFolder(candidate))
            continue;
        if (candidate.size() >= MAX_PATH)
            return E_FAIL;
        std::memcpy(path, candidate.c_str(), candidate.size() + 1);
        return S_OK;
    }
    return E_FAIL;
}
