/*
 * Carries out the Windows file and folder calls with POSIX ones. A path argument first goes
 * through tw::host::HostPath, and an empty result ends the call with an error. FindFirstFileA
 * reads, filters and sorts the whole folder at once into a FindSearch kept behind a handle;
 * FindNextFileA then only steps through that list until FindClose drops it. Searches and attribute
 * queries share ReadAttributes, so both work out attributes, times and sizes the same way.
 * Failures leave their reason in the last error.
 */
#include "platform/win/files.h"

#include "platform/win/errors.h"
#include "platform/win/host_handles.h"
#include "platform/win/host_path.h"
#include "platform/win/module.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Attributes, times and size of a host path; false (with the last error set) when it is missing.
bool ReadAttributes(const std::string& path, const char* name, WIN32_FILE_ATTRIBUTE_DATA& out)
{
    struct statx info;
    // The first call follows symbolic links, so a link reports its target. When that fails, the
    // second looks at the link itself, which lets a dangling link still be listed instead of
    // counting as missing.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0 &&
        statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        tw::host::SetLastErrorFromErrno();
        return false;
    }
    bool folder = S_ISDIR(info.stx_mode);
    DWORD attributes = 0;
    // Only files can be READONLY here: a folder without the owner's write bit does not get the
    // flag.
    if (folder)
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (!(info.stx_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    out.dwFileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    // Some file systems record no birth time. stx_mask tells whether it was filled in, and the
    // last write time stands in when it was not.
    const statx_timestamp& born = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    out.ftCreationTime = tw::host::FileTimeFromUnix(born.tv_sec, long(born.tv_nsec));
    out.ftLastAccessTime = tw::host::FileTimeFromUnix(info.stx_atime.tv_sec, long(info.stx_atime.tv_nsec));
    out.ftLastWriteTime = tw::host::FileTimeFromUnix(info.stx_mtime.tv_sec, long(info.stx_mtime.tv_nsec));
    uint64_t size = folder ? 0 : info.stx_size;
    // A size of 5 GiB (0x140000000) splits into high 1 and low 0x40000000.
    out.nFileSizeHigh = DWORD(size >> 32);
    out.nFileSizeLow = DWORD(size & 0xFFFFFFFFu);
    return true;
}

// Last component of a host path, for the leading-dot test in ReadAttributes. Trailing slashes go
// first, so "/a/.b/" gives ".b"; "/" keeps its one slash and gives an empty name.
std::string NameOf(const std::string& hostPath)
{
    std::string path = hostPath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "*" and "?" over bytes, ASCII letters compared ignoring case.
bool MatchGlob(const char* name, const char* mask)
{
    // Instead of recursing, the loop remembers only the latest "*": the mask just after it, and
    // the place in the name where the rest of the mask is being tried.
    const char* starMask = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*mask == '*') {
            starMask = ++mask;
            starName = name;
        } else if (*mask == '?' || (*mask && std::tolower((unsigned char)*mask) == std::tolower((unsigned char)*name))) {
            ++mask;
            ++name;
        } else if (starMask) {
            // On a mismatch the latest "*" takes one more byte and the mask is retried from just
            // after it. With mask "*b" and name "abcb", the "b" at index 1 matches but leaves "cb"
            // over, so the star grows until the final "b" ends both.
            mask = starMask;
            name = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the mask may only be stars, which accept an empty
    // run.
    while (*mask == '*')
        ++mask;
    return *mask == '\0';
}

// Strict order for std::sort. Names equal apart from case, which a case-sensitive host folder can
// hold together, fall back to byte order, so "README" comes before "readme".
bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    auto rank = [](const std::string& name) { return name == "." ? 0 : name == ".." ? 1 : 2; };
    if (rank(a) != rank(b))
        return rank(a) < rank(b);
    int folded = strcasecmp(a.c_str(), b.c_str());
    return folded != 0 ? folded < 0 : a < b;
}

// State of one search: the results gathered when it began and the index of the next one to hand
// out. Later changes in the folder do not show in it.
class FindSearch : public tw::host::KernelObject {
public:
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

// Copies into a caller's buffer with Windows' size contract.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size)
{
    // A missing or too small buffer is left untouched. For "/tmp", size 4 writes nothing and
    // returns 5, while size 5 copies five bytes and returns 4, so a result below size means
    // success.
    if (!buffer || text.size() + 1 > size)
        return DWORD(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return DWORD(text.size());
}

}  // namespace

namespace tw::host {

bool MatchesWildcard(const char* name, const char* mask)
{
    if (!name || !mask)
        return false;
    if (MatchGlob(name, mask))
        return true;
    // With "read*.*" the name "readme" fails the plain match for want of a dot, then matches once
    // the mask is cut to "read*".
    size_t length = std::strlen(mask);
    // "name.*" matches "name" as well: an empty extension counts as any extension.
    if (length >= 2 && mask[length - 2] == '.' && mask[length - 1] == '*' && !std::strchr(name, '.'))
        return MatchGlob(name, std::string(mask, length - 2).c_str());
    return false;
}

}  // namespace tw::host

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data)
{
    if (!pattern || !data || !*pattern) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string text(pattern);
    size_t separator = text.find_last_of("\\/");
    // The separator stays with the folder part, so "\x.txt" gives "\" and not an empty string,
    // which would mean the current folder.
    std::string folderPart = separator == std::string::npos ? std::string() : text.substr(0, separator + 1);
    std::string mask = separator == std::string::npos ? text : text.substr(separator + 1);
    if (mask.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string folder = folderPart.empty() ? std::string(".") : tw::host::HostPath(folderPart.c_str());
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : tw::host::ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (std::strlen(entry->d_name) < MAX_PATH && tw::host::MatchesWildcard(entry->d_name, mask.c_str()))
            names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end(), LessIgnoringCase);

    auto search = std::make_unique<FindSearch>();
    // folder is not empty here, because opendir fails on an empty path, so back() is valid.
    if (folder.back() != '/')
        folder += '/';
    for (const std::string& name : names) {
        WIN32_FIND_DATAA found{};
        WIN32_FILE_ATTRIBUTE_DATA attributes{};
        if (!ReadAttributes(folder + name, name.c_str(), attributes))
            continue;  // removed while listing
        found.dwFileAttributes = attributes.dwFileAttributes;
        found.ftCreationTime = attributes.ftCreationTime;
        found.ftLastAccessTime = attributes.ftLastAccessTime;
        found.ftLastWriteTime = attributes.ftLastWriteTime;
        found.nFileSizeHigh = attributes.nFileSizeHigh;
        found.nFileSizeLow = attributes.nFileSizeLow;
        // The name fits: the listing loop kept only names shorter than MAX_PATH, which leaves room
        // for the NUL.
        std::memcpy(found.cFileName, name.c_str(), name.size() + 1);
        search->entries.push_back(found);
    }
    // No match is an error and not an empty search, so a stored FindSearch has at least one entry
    // and entries[0] exists.
    if (search->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = search->entries[0];
    // The first entry is already delivered, so FindNextFileA goes on from index 1.
    search->next = 1;
    return tw::host::AddHandle(std::move(search));
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data)
{
    FindSearch* search = tw::host::HandleObject<FindSearch>(handle);
    if (!search || !data) {
        SetLastError(search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // next stays put at the end, so further calls keep failing the same way until FindClose.
    if (search->next >= search->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = search->entries[search->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    // The handle is looked up as a FindSearch first, so RemoveHandle runs only on one that this
    // lookup accepts.
    if (!tw::host::HandleObject<FindSearch>(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return tw::host::RemoveHandle(handle) ? TRUE : FALSE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES)
{
    std::string host = tw::host::HostPath(path);
    if (host.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (mkdir(host.c_str(), 0777) != 0) {
        // mkdir reports a missing parent folder as ENOENT, hence the path error and not a file
        // error.
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : tw::host::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path)
{
    std::string host = tw::host::HostPath(path);
    if (host.empty() || rmdir(host.c_str()) != 0) {
        // The empty path is tested first because rmdir did not run then and errno would be stale.
        SetLastError(host.empty() ? ERROR_PATH_NOT_FOUND
                     : errno == ENOTDIR ? ERROR_DIRECTORY
                                        : tw::host::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path)
{
    std::string host = tw::host::HostPath(path);
    struct stat info;
    // lstat looks at a link itself, so a link to a folder counts as a file and unlink removes the
    // link, not the folder. A failed lstat, whatever its cause, is reported as a file not found.
    if (host.empty() || lstat(host.c_str(), &info) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(host.c_str()) != 0) {
        tw::host::SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileExA(LPCSTR existing, LPCSTR newName, DWORD flags)
{
    std::string from = tw::host::HostPath(existing);
    std::string to = tw::host::HostPath(newName);
    struct stat info;
    if (from.empty() || to.empty() || lstat(from.c_str(), &info) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // rename replaces an existing file without asking, so the refusal has to come before it. lstat
    // makes a dangling link count as an existing target too.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && lstat(to.c_str(), &info) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (rename(from.c_str(), to.c_str()) != 0) {
        tw::host::SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    // The last error is the one GetFileAttributesExA left. INVALID_FILE_ATTRIBUTES has all its
    // bits set, so callers must compare the whole value before testing single flags.
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return INVALID_FILE_ATTRIBUTES;
    return data.dwFileAttributes;
}

BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID information)
{
    if (level != GetFileExInfoStandard || !information) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string host = tw::host::HostPath(path);
    if (host.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return ReadAttributes(host, NameOf(host).c_str(), *static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information)) ? TRUE
                                                                                                             : FALSE;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer)
{
    char current[PATH_MAX];
    // CopyOut does not return 0 for a path, so 0 is free to mean failure.
    if (!getcwd(current, sizeof(current))) {
        tw::host::SetLastErrorFromErrno();
        return 0;
    }
    return CopyOut(current, buffer, size);
}

BOOL SetCurrentDirectoryA(LPCSTR path)
{
    std::string host = tw::host::HostPath(path);
    // This moves the whole process: relative host paths, and the "." that FindFirstFileA opens for
    // a bare mask, resolve against the new folder afterwards.
    if (host.empty() || chdir(host.c_str()) != 0) {
        SetLastError(host.empty() || errno == ENOENT ? ERROR_PATH_NOT_FOUND
                     : errno == ENOTDIR              ? ERROR_DIRECTORY
                                                     : tw::host::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) { return CopyOut(tw::host::ProgramFolder(), buffer, size); }
