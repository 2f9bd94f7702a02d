/*
 * Loads libraries by name through the platform layer's Win32 calls, then looks up the documents
 * folder under a controlled home. The library test goes from name to handle to function pointer
 * and checks the error code left behind by failed steps. The folder tests lay out files in a
 * temporary folder, point HOME and XDG_CONFIG_HOME at it and compare the path that
 * SHGetFolderPathA writes. The lookup depends on the environment and on which folders exist, so
 * both must be in place before the call.
 */
#include "platform/win/errors.h"
#include "platform/win/module.h"
#include "platform/win/shell.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

typedef HRESULT (*GetFolderPath)(HWND, int, HANDLE, DWORD, LPSTR);

}  // namespace

TEST(Libraries, ComeFromTheBuiltInTable)
{
    struct Case {
        const char* name;
        bool loads;
    } cases[] = {
        {"SHFolder.dll", true}, {"shfolder.DLL", true}, {"SHFOLDER", true}, {"C:\\Windows\\System32\\shfolder.dll", true},
        {"MPR.DLL", false},     {"PASSWORD.CPL", false}, {"SHFolder.dl", false}, {"", false},
    };
    for (const Case& c : cases) {
        HMODULE module = LoadLibraryA(c.name);
        EXPECT_EQ(module != nullptr, c.loads) << c.name;
        // The error code is read straight after the failed load, before another call can replace
        // it.
        if (!module)
            EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND)) << c.name;
        else
            EXPECT_TRUE(FreeLibrary(module));
    }
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);

    HMODULE module = LoadLibraryA("SHFolder.dll");
    // The lookup has to yield the very function the test links against, so the two pointers
    // compare equal. Unlike library names, function names are matched with their case.
    auto function = reinterpret_cast<GetFolderPath>(GetProcAddress(module, "SHGetFolderPathA"));
    EXPECT_EQ(function, &SHGetFolderPathA);
    EXPECT_EQ(GetProcAddress(module, "shgetfolderpatha"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(GetModuleHandleA(nullptr), "SHGetFolderPathA"), nullptr);
    // A handle that came from no load fails with ERROR_INVALID_HANDLE, which tells it apart from a
    // valid module lacking the name.
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(intptr_t(16)), "SHGetFolderPathA"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(intptr_t(16))));
}

TEST(DocumentsFolder, FallsBackFromXdgToDocumentsToHome)
{
    TempFolder temp;
    const std::string home = temp / "home";
    temp.Write("home/.placeholder", "");
    temp.Write("config/.placeholder", "");
    struct Case {
        const char* name;
        std::string userDirs;  // user-dirs.dirs in $XDG_CONFIG_HOME; empty: none
        bool makeDocuments;    // $HOME/Documents exists
        bool makeXdg;          // the XDG folder exists
        std::string expected;
    } cases[] = {
        {"xdg, home relative", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", true, true, home + "/Papers"},
        {"xdg, absolute", "XDG_DOCUMENTS_DIR=\"" + temp.Path() + "Papers\"\n", true, true, temp.Path() + "Papers"},
        {"last line wins", "XDG_DOCUMENTS_DIR=\"$HOME/Old\"\n  XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", true, true, home + "/Papers"},
        {"xdg folder missing", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", true, false, home + "/Documents"},
        {"no user dirs", "", true, false, home + "/Documents"},
        {"malformed line", "XDG_DOCUMENTS_DIR=$HOME/Papers\n", true, true, home + "/Documents"},
        {"relative path ignored", "XDG_DOCUMENTS_DIR=\"Papers\"\n", true, true, home + "/Documents"},
        {"nothing but home", "", false, false, home},
        {"xdg is home", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", true, false, home},
    };
    ScopedEnvironment homeGuard("HOME", home.c_str());
    ScopedEnvironment configGuard("XDG_CONFIG_HOME", (temp / "config").c_str());
    // Folders and the user-dirs file left by one case would satisfy the lookup in the next, so all
    // are removed before a case builds its own.
    for (const Case& c : cases) {
        std::filesystem::remove_all(home + "/Documents");
        std::filesystem::remove_all(home + "/Papers");
        std::filesystem::remove_all(temp / "Papers");
        std::filesystem::remove(temp / "config/user-dirs.dirs");
        // The comment line put first checks that the parser passes over lines that are not
        // settings.
        if (!c.userDirs.empty())
            temp.Write("config/user-dirs.dirs", "# written by xdg-user-dirs-update\n" + c.userDirs);
        if (c.makeDocuments)
            std::filesystem::create_directory(home + "/Documents");
        if (c.makeXdg) {
            // Both places are created because the cases name Papers either under HOME or directly
            // under the temporary folder.
            std::filesystem::create_directory(home + "/Papers");
            std::filesystem::create_directory(temp / "Papers");
        }
        // The prefilled text makes a call that returns S_OK without writing a path fail the
        // comparison.
        char path[MAX_PATH] = "unchanged";
        EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK) << c.name;
        EXPECT_EQ(std::string(path), c.expected) << c.name;
    }
    char path[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathA(nullptr, 0x1A, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG);
}

TEST(DocumentsFolder, ReadsTheDefaultConfigFolderAndFailsWithoutAHome)
{
    TempFolder temp;
    // In the file the inner quotes carry backslashes; the folder created next has the bare quotes,
    // so the value must be unescaped.
    temp.Write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs \\\"quoted\\\"\"\n");
    std::filesystem::create_directory(temp / "Docs \"quoted\"");
    // The slash added to HOME must not show in the result, which is compared with the path built
    // without it.
    ScopedEnvironment homeGuard("HOME", (temp.Path() + "/").c_str());
    ScopedEnvironment configGuard("XDG_CONFIG_HOME", nullptr);
    char path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::string(path), temp / "Docs \"quoted\"");

    // One name of 250 letters behind the temporary path is meant to outgrow the MAX_PATH buffer,
    // and the call then reports E_FAIL instead of cutting the path.
    std::string deep = temp.Path() + std::string(250, 'd');
    std::filesystem::create_directory(deep);
    ScopedEnvironment longHome("HOME", deep.c_str());
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, path), E_FAIL);
}
