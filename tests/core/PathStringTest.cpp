/*
 * Checks the PathString class and the AssignHeapString helper through tables of inputs and
 * expected results. Most tests build a path with Path(), call one operation on it and compare the
 * text held in its path member. The rule tying them together is the limit of 260 characters plus a
 * terminator: some operations cut text there, while others refuse and leave the path alone or
 * emptied. The later tests also reach outside the string, using a temporary folder, the working
 * folder and environment variables, so they save the working folder before changing it.
 */
#include "core/PathString.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Set cuts at 260 characters, so a case longer than that would start out already shortened. Its
// result is ignored because an empty text returns 0, and empty paths are valid cases here.
PathString Path(const std::string& text)
{
    PathString path;
    path.Set(text.c_str());
    return path;
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// PathString results end in or contain backslashes, which stat takes as ordinary name characters
// on this host. They must go through here before IsFolder can find them.
std::string HostForm(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

}  // namespace

// Set and Format cut what is too long, but Append is all or nothing. The checks also cover the
// unused bytes of both arrays, which must start as zeros.
TEST(PathString, CopiesStopAt260Characters)
{
    PathString path;
    for (char c : path.path)
        ASSERT_EQ(c, 0);
    for (char c : path.scratch)
        ASSERT_EQ(c, 0);

    // Append fails only when the sum passes 260: 255 + 10 is refused and leaves the 255 characters
    // untouched, while 255 + 5 fills the buffer exactly. A null or empty text counts as success
    // with nothing to add.
    struct Case {
        std::string before;
        const char* text;
        int result;
        std::string after;
    } cases[] = {
        {std::string(255, 'a'), "0123456789", 0, std::string(255, 'a')},
        {std::string(255, 'a'), "01234", 1, std::string(255, 'a') + "01234"},
        {std::string(260, 'a'), "b", 0, std::string(260, 'a')},
        {"dir\\", "", 1, "dir\\"},
        {"dir\\", nullptr, 1, "dir\\"},
        {"", "file", 1, "file"},
    };
    for (const Case& c : cases) {
        PathString p = Path(c.before);
        EXPECT_EQ(p.Append(c.text), c.result) << c.before.size();
        EXPECT_EQ(std::string(p.path), c.after) << c.before.size();
    }

    // A cut still reports 1, so the result of Set says whether there is text, not whether it all
    // fitted. Empty and null both return 0 and discard the earlier text.
    EXPECT_EQ(path.Set(std::string(300, 'x').c_str()), 1);
    EXPECT_EQ(std::strlen(path.path), 260u);
    EXPECT_EQ(path.path[260], 0);
    EXPECT_EQ(path.Set(""), 0);
    EXPECT_STREQ(path.path, "");
    path.Set("keep");
    EXPECT_EQ(path.Set(nullptr), 0);
    EXPECT_STREQ(path.path, "");

    EXPECT_EQ(path.Format("%s\\%s", "Scene", "TWTank01.vmf"), 18);
    EXPECT_STREQ(path.path, "Scene\\TWTank01.vmf");
    // The full text would be 259 + 4 = 263 characters, so one digit survives. The result is the
    // stored length, 260, unlike snprintf, which would report 263.
    EXPECT_EQ(path.Format("%s%d", std::string(259, 'y').c_str(), 1234), 260);
    EXPECT_EQ(std::string(path.path), std::string(259, 'y') + "1");
    EXPECT_EQ(path.Format(nullptr), 0);

    // The loop runs over the whole array and not just up to the terminator, so Clear must leave
    // zeros everywhere.
    path.Clear();
    for (char c : path.path)
        ASSERT_EQ(c, 0);
}

// A forward slash at the end counts as a separator too, and an empty path stays empty instead of
// turning into a root. At 259 characters the backslash takes the last place; at 260 there is no
// room and the path stays as it is.
TEST(PathString, AddBackslashOnlyWhereOneIsMissing)
{
    struct Case {
        std::string before, after;
    } cases[] = {
        {"", ""},
        {"dir", "dir\\"},
        {"dir\\", "dir\\"},
        {"/home/user/", "/home/user/"},
        {std::string(259, 'd'), std::string(259, 'd') + "\\"},
        {std::string(260, 'd'), std::string(260, 'd')},
    };
    for (const Case& c : cases) {
        PathString p = Path(c.before);
        p.AddBackslash();
        EXPECT_EQ(std::string(p.path), c.after) << c.before;
    }
}

// Both slash styles separate names, even mixed in one path, and a colon ends the drive part. A
// path without a slash has the folder ".\", which is why "C:name.txt" gives ".\" and not "C:".
// BaseName(true) keeps everything in front of the extension, and BaseName(false) keeps just the
// last name.
TEST(PathString, SplitsIntoFolderFileNameAndBaseName)
{
    struct Case {
        std::string path, folder, fileName, baseName, wholeBase;
    } cases[] = {
        {"name.txt", ".\\", "name.txt", "name", "name"},
        {"C:\\dir\\name.txt", "C:\\dir\\", "name.txt", "name", "C:\\dir\\name"},
        {"C:name.txt", ".\\", "name.txt", "name", "C:name"},
        {"C:\\x\\Tank.old.vmf", "C:\\x\\", "Tank.old.vmf", "Tank.old", "C:\\x\\Tank.old"},
        {"/opt/tidewren-1.2/Scene\\TWTank01.vmf", "/opt/tidewren-1.2/Scene\\", "TWTank01.vmf", "TWTank01",
         "/opt/tidewren-1.2/Scene\\TWTank01"},
        {"/home/j.smith/notes", "/home/j.smith/", "notes", "notes", "/home/j.smith/notes"},
        {"dir\\", "dir\\", "", "", "dir\\"},
        {"", ".\\", "", "", ""},
    };
    // Each returned text is compared before the next call is made, so nothing here shows that one
    // result survives a later call on the same object.
    for (const Case& c : cases) {
        PathString p = Path(c.path);
        EXPECT_STREQ(p.Folder(), c.folder.c_str()) << c.path;
        EXPECT_STREQ(p.FileName(), c.fileName.c_str()) << c.path;
        EXPECT_STREQ(p.BaseName(false), c.baseName.c_str()) << c.path;
        EXPECT_STREQ(p.BaseName(true), c.wholeBase.c_str()) << c.path;
        EXPECT_EQ(std::string(p.path), c.path) << "the path itself is left alone";
    }
}

// A dot counts only after the last separator; otherwise "a.b\c" would be cut to "a" by a dot in
// its folder. The new extension may be given with or without its dot, and null just removes the
// old one.
TEST(PathString, ExtensionsBelongToTheLastNameOnly)
{
    struct Case {
        std::string path;
        const char* ext;
        std::string after;
    } cases[] = {
        {"a.b\\c", "vmf", "a.b\\c.vmf"},
        {"/opt/tidewren-1.2/Tank", "vmf", "/opt/tidewren-1.2/Tank.vmf"},
        {"/home/j.smith/Tank.old", "vmf", "/home/j.smith/Tank.vmf"},
        {"c", ".txt", "c.txt"},
        {"shot.bmp", "jpg", "shot.jpg"},
        {"shot.bmp", nullptr, "shot"},
        {"a.b\\c", nullptr, "a.b\\c"},
        {std::string(256, 'p') + ".bmp", "jpg", std::string(256, 'p') + ".jpg"},
        {std::string(257, 'p') + ".bm", "jpg", std::string(257, 'p')},  // does not fit: stays cut
    };
    // The old extension is removed before the new one is tried. With 256 characters left, ".jpg"
    // makes 260 and fits; with 257 it would make 261, so nothing is added and the old extension is
    // not put back.
    for (const Case& c : cases) {
        PathString p = Path(c.path);
        p.SetExtension(c.ext);
        EXPECT_EQ(std::string(p.path), c.after) << c.path;
    }
    EXPECT_EQ(Path("a.b\\c").Extension(), nullptr);
    EXPECT_STREQ(Path("/opt/x.y/Tank.VMF").Extension(), "VMF");
}

// Lookup ignores case and compares the whole extension, so "att" and "att+" are different kinds
// and "jpeg" is unknown. Unknown, empty and missing extensions all give 0.
TEST(PathString, MapsExtensionsAndKinds)
{
    struct Case {
        const char* path;
        FileKind kind;
    } cases[] = {
        {"SCENE.VMF", 125}, {"file.att+", 60}, {"file.jpeg", 0}, {"file.att", 59}, {"Frame.X", 52},
        {"mask.MSK", 2},    {"noext", 0},      {"a.vmf\\b", 0},  {"a.", 0},        {"Shared.fxo", 84},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Path(c.path).KindFromExtension(), c.kind) << c.path;

    // The two directions are not mirror images: "msk" reads as kind 2, but setting kind 2 writes
    // "bmp". Kinds 10, 80 and 999 remove the extension and add none.
    struct KindCase {
        const char* before;
        FileKind kind;
        const char* after;
    } kinds[] = {
        {"shot.bmp", 10, "shot"}, {"shot.bmp", 80, "shot"}, {"mask.msk", 2, "mask.bmp"},
        {"Tank", 125, "Tank.vmf"}, {"Tank.txt", 60, "Tank.att+"}, {"Tank.txt", 999, "Tank"},
    };
    for (const KindCase& c : kinds) {
        PathString p = Path(c.before);
        p.SetKind(c.kind);
        EXPECT_STREQ(p.path, c.after) << c.before << " " << c.kind;
    }
    PathString p;
    p.SetWithKind("Fish\\TW01.txt", 125);
    EXPECT_STREQ(p.path, "Fish\\TW01.vmf");
    EXPECT_EQ(PathString::ExtensionFromKind(2), std::string("bmp"));
    EXPECT_EQ(PathString::ExtensionFromKind(0), nullptr);
    // Every table entry must be found again under its own kind, so listing one extension twice
    // with different kinds fails here.
    for (size_t i = 0; i < g_FileKindCount; ++i)
        EXPECT_EQ(Path(std::string("f.") + g_FileKinds[i].extension).KindFromExtension(), g_FileKinds[i].kind);
}

// A backslash and an "n" become carriage return and line feed, two characters for two, so the
// length does not change. In the doubled case the first backslash stays and the second pairs with
// the "n"; one at the very end has no partner and stays.
TEST(PathString, ExpandsBackslashNInPlace)
{
    PathString p = Path("a\\nb\\\\nc\\");
    p.ExpandNewlines();
    EXPECT_STREQ(p.path, "a\r\nb\\\r\nc\\");
}

// The file is written with a forward slash and its real case, then found through backslashes and
// other casing. A folder does not count as existing, nor does an empty path.
TEST(PathString, ExistsOpensTheFileForReading)
{
    TempFolder temp;
    temp.Write("Scene/TWTank01.vmf", "x");
    EXPECT_TRUE(Path(temp.Path() + "Scene\\TWTank01.vmf").Exists());
    EXPECT_TRUE(Path(temp.Path() + "scene\\twtank01.VMF").Exists());
    EXPECT_FALSE(Path(temp.Path() + "Scene\\").Exists());
    EXPECT_FALSE(Path(temp.Path() + "Scene\\TWTank02.vmf").Exists());
    EXPECT_FALSE(PathString().Exists());
}

TEST(PathString, CurrentFolderEndsWithABackslash)
{
    TempFolder temp;
    char saved[PATH_MAX];
    ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
    // The working folder belongs to the whole process, so it is put back below before other tests
    // run. The host path ends in a slash, which the expected text swaps for a backslash.
    ASSERT_EQ(chdir(temp.Path().c_str()), 0);
    PathString p;
    p.SetCurrentFolder();
    EXPECT_EQ(std::string(p.path), temp.Path().substr(0, temp.Path().size() - 1) + "\\");
    ASSERT_EQ(chdir(saved), 0);

    p.SetWindowsFolder();
    EXPECT_EQ(p.path[std::strlen(p.path) - 1], '\\');
    EXPECT_TRUE(IsFolder(HostForm(p.path)));
}

// The path is filled with "stale" before each attempt at the bound, so a failure must empty it and
// not merely return false. A caller then cannot go on with old or shortened text.
TEST(PathString, DocumentsFolderFailsRatherThanDropTheSubfolder)
{
    TempFolder temp;
    const char* subfolder = "Marelune Tidewren Demo";  // 22 characters
    // Documents folders of every length around the bound: documents + "\" + subfolder + "\" is
    // length + 24 characters.
    struct Case {
        // With 24 characters added, 236 reaches exactly 260 and fits, while 237 would need 261 and
        // must fail.
        size_t documentsLength;
        bool fits;
    } cases[] = {{40, true}, {235, true}, {236, true}, {237, false}, {250, false}};
    for (const Case& c : cases) {
        std::string documents = temp.Path() + "h";
        // A slash at every hundredth position keeps each folder name well below the usual limit of
        // 255 characters for one name, so the long path can really be created.
        while (documents.size() < c.documentsLength)
            documents += documents.size() % 100 == 99 ? '/' : 'd';
        std::filesystem::create_directories(documents);
        ScopedEnvironment home("HOME", documents.c_str());
        ScopedEnvironment config("XDG_CONFIG_HOME", (temp / "noconfig").c_str());

        PathString p;
        p.Set("stale");
        EXPECT_EQ(p.SetDocumentsFolder(subfolder), c.fits) << c.documentsLength;
        if (c.fits) {
            std::string expected = documents + "\\" + subfolder + "\\";
            EXPECT_EQ(std::string(p.path), expected);
            EXPECT_TRUE(IsFolder(HostForm(expected))) << "the subfolder is made";
        } else {
            EXPECT_STREQ(p.path, "") << c.documentsLength;
        }
    }

    // No documents folder at all: nothing relative to the current folder stands in for it.
    {
        ScopedEnvironment home("HOME", (temp / "missing").c_str());
        ScopedEnvironment config("XDG_CONFIG_HOME", (temp / "noconfig").c_str());
        char saved[PATH_MAX];
        ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
        // Working inside the temporary folder means a wrongly relative subfolder would appear
        // where the IsFolder check looks for it.
        ASSERT_EQ(chdir(temp.Path().c_str()), 0);
        PathString p;
        p.Set("stale");
        EXPECT_FALSE(p.SetDocumentsFolder(subfolder));
        EXPECT_STREQ(p.path, "");
        EXPECT_FALSE(IsFolder(temp / subfolder)) << "no folder is made in the current folder";
        ASSERT_EQ(chdir(saved), 0);
    }

    ScopedEnvironment home("HOME", temp.Path().c_str());
    PathString p;
    EXPECT_TRUE(p.SetDocumentsFolder(nullptr));
    EXPECT_EQ(std::string(p.path), temp.Path().substr(0, temp.Path().size() - 1) + "\\");
    EXPECT_TRUE(p.SetDocumentsFolder(subfolder));  // an existing folder is fine
    EXPECT_TRUE(p.SetDocumentsFolder(subfolder));
}

// The second argument is the size the caller says the buffer has, and the result counts the
// terminator: "tank" needs 5. Null with no buffer allocates nothing, but null with a buffer
// empties the text and returns 0 while the pointer stays valid, so the caller still has to free
// it.
TEST(AssignHeapString, ReusesBigEnoughBuffersAndMakesExactOnes)
{
    char* text = nullptr;
    EXPECT_EQ(AssignHeapString(&text, 0, nullptr), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(AssignHeapString(&text, 0, "tank"), 5);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "tank");
    char* first = text;
    EXPECT_EQ(AssignHeapString(&text, 5, "fish"), 5);
    EXPECT_EQ(text, first) << "a buffer that is big enough is kept";
    EXPECT_STREQ(text, "fish");
    EXPECT_EQ(AssignHeapString(&text, 5, "tidewren"), 9);
    EXPECT_STREQ(text, "tidewren");
    EXPECT_EQ(AssignHeapString(&text, 9, nullptr), 0);
    EXPECT_STREQ(text, "");
    std::free(text);
}
