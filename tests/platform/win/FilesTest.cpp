/*
 * Checks the Windows file calls on a case-sensitive host file system. Paths written with
 * backslashes and in the wrong case have to reach the real names, searches have to match and sort
 * as expected, and failures have to leave the right GetLastError code. Most tests build their own
 * tree in a TempFolder, act through the Windows calls, and then look at the result through those
 * calls or through POSIX ones. The current folder belongs to the whole process, so the tests that
 * change it hold a guard that puts it back.
 */
#include "platform/win/errors.h"
#include "platform/win/files.h"
#include "platform/win/host_path.h"
#include "platform/win/module.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps the test's current folder and restores it.
class CurrentFolderGuard {
public:
    // Falls back to the root folder when the current one cannot be read, so the destructor has
    // somewhere to go.
    CurrentFolderGuard() { saved_ = getcwd(buffer_, sizeof(buffer_)) ? buffer_ : "/"; }
    ~CurrentFolderGuard() { (void)chdir(saved_.c_str()); }

private:
    char buffer_[PATH_MAX];
    std::string saved_;
};

// Collects the names a search gives, in its order, with a backslash added to folders so that the
// expected lists show the kind of each entry. A search that fails to start gives an empty list.
std::vector<std::string> List(const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled in the first match, so the name is taken before the next
    // one is asked for.
    do
        names.push_back(std::string(data.cFileName) + ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "\\" : ""));
    while (FindNextFileA(search, &data));
    // Read before FindClose, which could replace the error code. It tells a search that ran to its
    // end from one that broke off.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(search));
    return names;
}

}  // namespace

TEST(HostPath, MapsSeparatorsAndResolvesMissingNamesIgnoringCase)
{
    TempFolder temp;
    temp.Write("Scene/TWTank01.vmf", "x");
    temp.Write("Scene/Deep/Plant.X", "x");
    const std::string root = temp.Path();
    struct Case {
        std::string written, expected;
    } cases[] = {
        {root + "Scene\\TWTank01.vmf", root + "Scene/TWTank01.vmf"},
        {root + "scene\\twtank01.VMF", root + "Scene/TWTank01.vmf"},
        {root + "SCENE/deep\\plant.x", root + "Scene/Deep/Plant.X"},
        {root + "sCeNe\\DEEP\\", root + "Scene/Deep/"},
        {root + "scene\\New File.txt", root + "Scene/New File.txt"},  // a new name keeps its case
        {root + "Missing\\Sub\\scene", root + "Missing/Sub/scene"},  // nothing below a missing folder is looked up
        {root + "scene\\\\deep//plant.x", root + "Scene/Deep/Plant.X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tw::host::HostPath(c.written.c_str()), c.expected) << c.written;

    // Declared after temp and so destroyed before it: the process has left the folder by the time
    // temp goes.
    CurrentFolderGuard guard;
    ASSERT_EQ(chdir(root.c_str()), 0);
    // A relative path stays relative: only the case and the separators change, and no current
    // folder is put in front.
    EXPECT_EQ(tw::host::HostPath("scene\\deep\\PLANT.x"), "Scene/Deep/Plant.X");
    EXPECT_EQ(tw::host::HostPath(nullptr), "");
}

TEST(HostPath, PrefersTheExactNameAndElseTheFirstInByteOrder)
{
    TempFolder temp;
    temp.Write("tank.vmf", "lower");
    temp.Write("TANK.vmf", "upper");
    temp.Write("Tank.VMF", "mixed");
    // An exact name wins even when another would sort before it.
    EXPECT_EQ(tw::host::HostPath((temp / "Tank.VMF").c_str()), temp / "Tank.VMF");
    // No file is spelled this way, so byte order decides: capitals come before small letters,
    // which puts TANK.vmf ahead of Tank.VMF and tank.vmf.
    EXPECT_EQ(tw::host::HostPath((temp / "tAnK.vmf").c_str()), temp / "TANK.vmf");
}

TEST(Wildcards, FollowWindowsRules)
{
    // A star may stand for nothing, as in TWTank.vmf, while a question mark needs exactly one
    // character here, so ab.txt fails against ?.txt. The masks *.* and noext.* also take a name
    // without a dot, but *.txt does not.
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    } cases[] = {
        {"TWTank01.vmf", "TWTank*.vmf", true},
        {"twtank02.VMF", "TWTank*.vmf", true},
        {"TWTank.vmf", "TWTank*.vmf", true},
        {"TWTank01.vmfx", "TWTank*.vmf", false},
        {"MyTWTank01.vmf", "TWTank*.vmf", false},
        {"noext", "*.*", true},
        {"a.b.c", "*.*", true},
        {".", "*.*", true},
        {"noext", "*", true},
        {"noext", "noext.*", true},
        {"noext", "*.txt", false},
        {"A.TXT", "*.txt", true},
        {"ab.txt", "?.txt", false},
        {"a.txt", "?.txt", true},
        {"abc", "a?c", true},
        {"abc", "a*b*c", true},
        {"aXbYc", "a*b*c", true},
        {"aXbY", "a*b*c", false},
        {"sub", "SUB", true},
        {"", "*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tw::host::MatchesWildcard(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

TEST(FindFirstFile, ListsMatchesInAStableCaseInsensitiveOrder)
{
    TempFolder temp;
    for (const char* name : {"b.txt", "A.txt", "c.TXT", "TWTank01.vmf", "twtank02.VMF", "TWTank03.vmfx", "noext"})
        temp.Write(name, "data");
    ASSERT_EQ(mkdir((temp / "sub").c_str(), 0777), 0);
    std::string folder = temp.Path();
    // Path ends in a separator, so replacing the last character is enough to make the mask follow
    // a backslash.
    folder.back() = '\\';  // the system joins with backslashes

    // Files and folders are sorted together, without regard to case: sub comes after noext and
    // before TWTank01.vmf. The entries for the folder itself and its parent come first, and only
    // the masks * and *.* bring them in here.
    struct Case {
        std::string mask;
        std::vector<std::string> expected;
    } cases[] = {
        {"*.txt", {"A.txt", "b.txt", "c.TXT"}},
        {"TWTank*.vmf", {"TWTank01.vmf", "twtank02.VMF"}},
        {"*.*", {".\\", "..\\", "A.txt", "b.txt", "c.TXT", "noext", "sub\\", "TWTank01.vmf", "twtank02.VMF", "TWTank03.vmfx"}},
        {"*", {".\\", "..\\", "A.txt", "b.txt", "c.TXT", "noext", "sub\\", "TWTank01.vmf", "twtank02.VMF", "TWTank03.vmfx"}},
        {"SUB", {"sub\\"}},
        {"*.bmp", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(List(folder + c.mask), c.expected) << c.mask;

    // The folder part is resolved ignoring case too.
    std::string upper = temp.Path() + "SUB\\..\\*.TXT";
    // The path enters the folder sub under another case and leaves it again, so the search lists
    // the top folder.
    EXPECT_EQ(List(upper), (std::vector<std::string>{"A.txt", "b.txt", "c.TXT"}));
}

TEST(FindFirstFile, ReportsMissingFoldersAndNoMatches)
{
    TempFolder temp;
    WIN32_FIND_DATAA data;
    // The two errors differ: a missing folder gives ERROR_PATH_NOT_FOUND, while an existing folder
    // with no matching name gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(FindFirstFileA((temp / "none\\*.*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA((temp / "*.vmf").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // A handle that no search returned must be turned down with an error, not followed as a
    // pointer.
    EXPECT_FALSE(FindNextFileA(reinterpret_cast<HANDLE>(intptr_t(12345)), &data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

TEST(FindFirstFile, FillsAttributesSizesAndFileTimes)
{
    TempFolder temp;
    // 70000 bytes is more than 16 bits can count but fits the low 32-bit half, so the high half
    // must be 0.
    std::string file = temp.Write("Tank.vmf", std::string(70000, 'x'));
    std::string hidden = temp.Write(".hidden", "");
    // Without a write permission bit the file counts as read-only; the leading dot is what makes
    // it hidden.
    ASSERT_EQ(chmod(hidden.c_str(), 0444), 0);
    // 2020-01-02 03:04:05.5 UTC
    timespec times[2] = {{1577934245, 500000000}, {1577934245, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((temp / "tank.VMF").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_STREQ(data.cFileName, "Tank.vmf");
    // FILE_ATTRIBUTE_NORMAL stands alone, for a file with no other attribute.
    EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(data.nFileSizeLow, 70000u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    uint64_t ticks = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    // 11644473600 seconds lie between 1601 and 1970. The half second adds 5000000 ticks of 100 ns,
    // which shows that the fraction is kept.
    EXPECT_EQ(ticks, (1577934245ull + 11644473600ull) * 10000000ull + 5000000ull);
    SYSTEMTIME calendar;
    ASSERT_TRUE(FileTimeToSystemTime(&data.ftLastWriteTime, &calendar));
    EXPECT_EQ(calendar.wYear, 2020);
    EXPECT_EQ(calendar.wMonth, 1);
    EXPECT_EQ(calendar.wDay, 2);
    EXPECT_EQ(calendar.wHour, 3);
    EXPECT_EQ(calendar.wMilliseconds, 500);

    EXPECT_EQ(GetFileAttributesA((temp / ".HIDDEN").c_str()), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA(temp.Path().c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA((temp / "gone").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Folders, CreateRemoveAndDeleteFollowWindowsResults)
{
    TempFolder temp;
    std::string folder = temp.Path() + "User Data\\";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    // The name differs only in case from the existing folder. A plain mkdir would make a second
    // folder here, so the lookup has to come first.
    EXPECT_FALSE(CreateDirectoryA((temp / "USER DATA").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryA((temp / "none\\deeper").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

    struct stat info;
    // Looks through POSIX with the exact spelling: the folder was made without the trailing
    // backslash in its name.
    ASSERT_EQ(stat((temp / "User Data").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));

    temp.Write("User Data/UserSet", "settings");
    EXPECT_FALSE(RemoveDirectoryA(folder.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
    // Each call refuses the other's kind: deleting a folder as a file gives ERROR_ACCESS_DENIED,
    // and removing a file as a folder gives ERROR_DIRECTORY.
    EXPECT_FALSE(DeleteFileA(folder.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(RemoveDirectoryA((folder + "userset").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    EXPECT_TRUE(DeleteFileA((folder + "USERSET").c_str()));
    EXPECT_FALSE(DeleteFileA((folder + "USERSET").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(RemoveDirectoryA((temp / "user data").c_str()));
    EXPECT_NE(stat((temp / "User Data").c_str(), &info), 0);
}

TEST(Folders, CurrentFolderFollowsSizeContractAndPathRules)
{
    CurrentFolderGuard guard;
    TempFolder temp;
    ASSERT_EQ(mkdir((temp / "Scene").c_str(), 0777), 0);
    ASSERT_TRUE(SetCurrentDirectoryA((temp.Path() + "SCENE\\").c_str()));
    // The answer uses the case on disk, Scene and not SCENE, and has no separator at its end.
    std::string expected = temp / "Scene";
    char buffer[MAX_PATH];
    // On success the result is the length without the closing null. When the buffer is too small
    // it is the size needed with the null, so a path of 20 characters gives 20 here and 21 in the
    // two calls below.
    EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, buffer), DWORD(expected.size()));
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(GetCurrentDirectoryA(3, buffer), DWORD(expected.size() + 1));
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), DWORD(expected.size() + 1));
    EXPECT_FALSE(SetCurrentDirectoryA((temp / "missing").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST(Module, NamesTheRunningProgramAndItsFolder)
{
    char expected[PATH_MAX];
    // readlink adds no closing null, so one byte is held back for it.
    ssize_t length = readlink("/proc/self/exe", expected, sizeof(expected) - 1);
    ASSERT_GT(length, 0);
    expected[length] = '\0';

    char buffer[PATH_MAX];
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof(buffer)), DWORD(length));
    EXPECT_STREQ(buffer, expected);
    // A short buffer gets a cut name with its null: four characters and the null fill the 5 bytes,
    // and the result is the buffer size, not the full length.
    EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), buffer, 5), 5u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(buffer), std::string(expected, 4));

    std::string folder(expected, strrchr(expected, '/') - expected);
    // The program's own folder stands in for the Windows folder. A short buffer gives the needed
    // size with the null, unlike the cut name above.
    EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof(buffer)), UINT(folder.size()));
    EXPECT_EQ(std::string(buffer), folder);
    EXPECT_EQ(GetWindowsDirectoryA(buffer, 2), UINT(folder.size() + 1));
}

TEST(Folders, MoveFileReplacesOnlyWhenAsked)
{
    TempFolder temp;
    temp.Write("User Data/UserSet", "old");
    temp.Write("User Data/UserSet.tmp", "new");
    std::string folder = temp.Path() + "user data\\";
    // Without the replace flag an existing target stops the move. The next move succeeds from the
    // same source, so the refusal must leave the source in place.
    EXPECT_FALSE(MoveFileExA((folder + "USERSET.TMP").c_str(), (folder + "UserSet").c_str(), 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileExA((folder + "USERSET.TMP").c_str(), (folder + "UserSet").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(TempFolder::Read(temp / "User Data/UserSet"), "new");
    EXPECT_FALSE(TempFolder::Read(temp / "User Data/UserSet.tmp").size());
    // The replace flag excuses an existing target, not a missing source.
    EXPECT_FALSE(MoveFileExA((folder + "missing").c_str(), (folder + "other").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(MoveFileExA((folder + "UserSet").c_str(), (folder + "Renamed").c_str(), 0));
    EXPECT_EQ(TempFolder::Read(temp / "User Data/Renamed"), "new");
}
