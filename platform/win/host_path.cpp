/*
 * Turns a path with either separator and any letter case into one that names an existing host
 * entry where it can. HostPath tries the path as written first, and only when that fails walks it
 * by components, scanning a folder just for a name that is not there exactly.
 */
#include "platform/win/host_path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>

namespace tw::host {
namespace {

bool Exists(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a symbolic link whose target is missing still counts as
    // existing.
    return lstat(path.c_str(), &info) == 0;
}

// The entry of folder whose name equals name ignoring case; empty when there is none.
std::string FindIgnoringCase(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string best;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) != 0)
            continue;
        // readdir promises no order, so the smallest name is kept: of "ReadMe" and "README" the
        // second wins, as 'E' sorts before 'e'.
        if (best.empty() || std::strcmp(entry->d_name, best.c_str()) < 0)
            best = entry->d_name;
    }
    closedir(dir);
    return best;
}

}  // namespace

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string HostPath(const char* path)
{
    if (!path)
        return {};
    std::string written(path);
    for (char& c : written)
        if (c == '\\')
            c = '/';
    if (written.empty() || Exists(written))
        return written;

    std::string resolved;
    size_t pos = 0;
    if (written[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    bool resolving = true;
    while (pos < written.size()) {
        size_t end = written.find('/', pos);
        if (end == std::string::npos)
            end = written.size();
        std::string component = written.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty())
            continue;  // "a//b" is "a/b"
        if (!resolved.empty() && resolved.back() != '/')
            resolved += '/';
        std::string candidate = resolved + component;
        // With only a folder "data" on disk, "Data\New\A.txt" becomes "data/New/A.txt": "Data"
        // finds "data", "New" finds nothing, and from there no more folders are scanned.
        if (resolving && component != "." && component != ".." && !Exists(candidate)) {
            std::string match = FindIgnoringCase(resolved, component);
            if (match.empty())
                resolving = false;
            else
                candidate = resolved + match;
        }
        resolved = candidate;
    }
    if (written.back() == '/' && (resolved.empty() || resolved.back() != '/'))
        resolved += '/';
    return resolved;
}

}  // namespace tw::host
