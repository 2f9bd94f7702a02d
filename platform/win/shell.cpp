/*
 * Finds the user's documents folder and opens documents or URLs on the desktop. SHGetFolderPathA
 * walks a list of candidates, the first read from the user-dirs file by XdgDocumentsFolder, and
 * takes the first that IsFolder confirms. ShellExecuteA lets IsUrl decide whether the text goes
 * through unchanged or must become an absolute path that exists, then starts xdg-open on it. The
 * two calls share no state.
 */
#include "platform/win/shell.h"

#include "platform/win/host_folders.h"
#include "platform/win/host_path.h"
#include "platform/win/process.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// stat follows symbolic links, so a link to a folder passes. The empty string XdgDocumentsFolder
// gives for a missing setting fails here, which moves the search on.
bool IsFolder(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// XDG_DOCUMENTS_DIR of user-dirs.dirs: a quoted "$HOME/..." or absolute path, the last assignment
// winning as in the shell that reads the file; empty when absent or malformed.
std::string XdgDocumentsFolder(const std::string& home)
{
    std::ifstream in(tw::host::ConfigFolder() + "/user-dirs.dirs");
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
        // A backslash makes the next character literal, so \" does not end the value. Text after
        // the closing quote is ignored.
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
        // "$HOME" is five characters, so substr(5) keeps the slash: "$HOME/Docs" with home
        // "/home/u" gives "/home/u/Docs". "$HOMEX" matches neither test and leaves an earlier
        // result standing.
        if (value == "$HOME" || value.compare(0, 6, "$HOME/") == 0)
            result = home + value.substr(5);
        else if (!value.empty() && value[0] == '/')
            result = value;
    }
    // "/data//" becomes "/data", while the root "/" keeps its only slash.
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

// "scheme:" with a scheme of two or more characters, so that a drive letter is not taken for one.
bool IsUrl(const char* text)
{
    if (!std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    // For "C:\a" the count stays at 1, so it is a path; for "mailto:x" it reaches 6 with the colon
    // next. The terminating NUL also stops the loop.
    size_t length = 1;
    while (std::isalnum(static_cast<unsigned char>(text[length])) || text[length] == '+' || text[length] == '-' ||
           text[length] == '.')
        ++length;
    return length >= 2 && text[length] == ':';
}

// The outcome is a number carried in a handle type, so callers compare it and must not dereference
// it.
HINSTANCE ShellResult(intptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

}  // namespace

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path)
{
    if ((folder & ~CSIDL_FLAG_CREATE) != CSIDL_PERSONAL || !path)
        return E_INVALIDARG;
    std::string home = tw::host::HomeFolder();
    if (home.empty())
        return E_FAIL;
    std::string candidates[] = {XdgDocumentsFolder(home), home + "/Documents", home};
    for (const std::string& candidate : candidates) {
        if (!IsFolder(candidate))
            continue;
        // MAX_PATH counts the NUL, so 259 characters is the longest path that fits. A longer one
        // fails the call without trying the next candidate.
        if (candidate.size() >= MAX_PATH)
            return E_FAIL;
        std::memcpy(path, candidate.c_str(), candidate.size() + 1);
        return S_OK;
    }
    return E_FAIL;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT)
{
    if ((verb && *verb && strcasecmp(verb, "open") != 0) || (parameters && *parameters))
        return ShellResult(SE_ERR_NOASSOC);
    if (!file || !*file)
        return ShellResult(SE_ERR_FNF);
    std::string target;
    if (IsUrl(file)) {
        target = file;
    } else {
        target = tw::host::HostPath(file);
        if (target[0] != '/') {
            std::string base;
            if (directory && *directory) {
                base = tw::host::HostPath(directory);
            } else {
                char current[PATH_MAX];
                base = getcwd(current, sizeof(current)) ? current : "";
            }
            // Covers a failed getcwd, which leaves base empty, and a directory that is still
            // relative after HostPath.
            if (base.empty() || base[0] != '/')
                return ShellResult(SE_ERR_FNF);
            target = tw::host::HostPath((base + "/" + target).c_str());
        }
        struct stat info;
        if (stat(target.c_str(), &info) != 0)
            return ShellResult(SE_ERR_FNF);
    }
    if (tw::host::Spawn("xdg-open", {"xdg-open", target}, nullptr, nullptr) < 0)
        return ShellResult(SE_ERR_NOASSOC);
    return ShellResult(42);
}
