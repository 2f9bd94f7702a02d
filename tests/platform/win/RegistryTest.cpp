/*
 * Runs the registry calls against text files in a temporary folder and checks both what the calls
 * return and what the file holds. Some tests write through a key and read the file back, others
 * plant a file and open keys on it. A size passed to a query is the buffer's capacity going in and
 * the value's length coming out, so it has to be set again before each read.
 */
#include "platform/win/errors.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"

#include "tests/support/PrivateRegistry.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each test keeps both stores in a temporary folder of its own.
class Registry : public ::testing::Test {
protected:
    // Asks the registry code for the path, while some tests plant the store as
    // user/HKEY_CURRENT_USER.txt under temp; the two must name the same file.
    std::string UserFile() const { return tw::host::RegistryStorePath(HKEY_CURRENT_USER); }

    // Has to be declared before registry, which is built from its path.
    TempFolder temp;
    PrivateRegistry registry{temp.Path()};
};

// Counts the terminating NUL in the size, as REG_SZ data should. The test of unterminated strings
// therefore calls RegSetValueExA itself.
LSTATUS SetString(HKEY key, const char* name, const char* text)
{
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(std::strlen(text) + 1));
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
std::string ProgramFileName()
{
    const std::string& path = tw::host::ProgramPath();
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

TEST_F(Registry, StoresValuesInTheUserFileAndReadsThemBackIgnoringCase)
{
    HKEY key;
    // This key opens in an empty store, while Software\Nowhere in a later test does not; tests can
    // write here without creating a key.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "SCRNSAVE.EXE", "/opt/tide wren/Tidewren.scr"), ERROR_SUCCESS);
    DWORD number = 42;
    ASSERT_EQ(RegSetValueExA(key, "ScreenSaveUsePassword", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
    const BYTE blob[] = {0, 1, 0xFF, '\n'};
    // A null name means the key's default value, which the file writes as @.
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_BINARY, blob, sizeof(blob)), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "Quote \"and\" \\slash", "line\nbreak \"x\""), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "scrnsave.exe", "/opt/tidewren/Tidewren.scr"), ERROR_SUCCESS);  // replaces
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Values keep the order in which they were first set. The replaced one stays in first place
    // under its first spelling, though it was set again last as scrnsave.exe. 42 is written as
    // eight hex digits, 0000002a, and the line break as \x0a so that a value stays on one line.
    EXPECT_EQ(TempFolder::Read(UserFile()),
              "; Tidewren registry: HKEY_CURRENT_USER\n"
              "\n[Control Panel\\Desktop]\n"
              "\"SCRNSAVE.EXE\"=\"/opt/tidewren/Tidewren.scr\"\n"
              "\"ScreenSaveUsePassword\"=dword:0000002a\n"
              "@=hex:00,01,ff,0a\n"
              "\"Quote \\\"and\\\" \\\\slash\"=\"line\\x0abreak \\\"x\\\"\"\n");

    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "CONTROL PANEL\\desktop", 0, KEY_READ, &key), ERROR_SUCCESS);
    char text[64];
    DWORD size = sizeof(text), type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "ScrnSave.Exe", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(text, "/opt/tidewren/Tidewren.scr");
    // The size returned includes the NUL.
    EXPECT_EQ(size, DWORD(std::strlen(text) + 1));
    size = sizeof(text);
    ASSERT_EQ(RegQueryValueExA(key, "QUOTE \"AND\" \\SLASH", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "line\nbreak \"x\"");
    DWORD read = 0;
    size = 4;
    ASSERT_EQ(RegQueryValueExA(key, "screensaveusepassword", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(read, 42u);
    BYTE back[8];
    size = sizeof(back);
    // An empty name reaches the same default value that was set with a null name.
    ASSERT_EQ(RegQueryValueExA(key, "", nullptr, &type, back, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof(blob));
    EXPECT_EQ(0, std::memcmp(back, blob, sizeof(blob)));
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, back, &size), ERROR_FILE_NOT_FOUND);
    // A key opened for reading does not write.
    EXPECT_EQ(SetString(key, "x", "y"), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
}

TEST_F(Registry, StringReadsAreTerminatedAndValuesThatDoNotFitFail)
{
    HKEY key;
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Control Panel\\Desktop", &key), ERROR_SUCCESS);
    // Written without its NUL, as a careless writer may do.
    ASSERT_EQ(RegSetValueExA(key, "Wallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcdef"), 6), ERROR_SUCCESS);
    struct Case {
        DWORD size;
        LSTATUS result;
        const char* text;
    } cases[] = {
        {3, ERROR_MORE_DATA, ""},
        {6, ERROR_MORE_DATA, ""},  // the text fits, its NUL would not
        {7, ERROR_SUCCESS, "abcdef"},
        {20, ERROR_SUCCESS, "abcdef"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        // The filler makes stray writes visible: the byte just past the size given must still be
        // z.
        std::memset(buffer, 'z', sizeof(buffer));
        DWORD size = c.size;
        EXPECT_EQ(RegQueryValueExA(key, "wallpaper", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size), c.result) << c.size;
        // Six bytes were stored, but a read adds the missing NUL and reports 7, whether or not the
        // buffer was large enough. A caller can retry with that size.
        EXPECT_EQ(size, 7u) << c.size;
        // When the value doesn't fit, the buffer holds an empty string and not a cut-off one.
        EXPECT_STREQ(buffer, c.text) << c.size;
        EXPECT_EQ(buffer[c.size], 'z') << "wrote past the caller's size " << c.size;
    }
    DWORD size = 0;
    // With no buffer the call just reports the size needed and succeeds.
    EXPECT_EQ(RegQueryValueExA(key, "Wallpaper", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 7u);
    RegCloseKey(key);
}

TEST_F(Registry, MissingKeysFailAndHandlesAreChecked)
{
    // Starts as a non-null value so that the check below shows the failed open clearing it.
    HKEY key = reinterpret_cast<HKEY>(intptr_t(1));
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nowhere", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".htm", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // Such a name would close its section header in the text file and begin another, so it is
    // refused.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop]\n[Evil", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
    // No key was opened under this number, so it is rejected as a handle.
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(intptr_t(4000))), ERROR_INVALID_HANDLE);
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(reinterpret_cast<HKEY>(intptr_t(4000)), "", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    // A predefined root can be closed without error, although no open call returned it.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(Registry, ReadsAStoreWrittenByHandAndSkipsDamagedLines)
{
    // Broken lacks its closing quote and Number has two digits in place of eight, so both are
    // skipped without losing the lines after them. Leading blanks and carriage returns are
    // accepted. The two headers differ in case alone and mean one key, so the later "again"
    // replaces "yes".
    temp.Write("user/HKEY_CURRENT_USER.txt",
               "; comment\r\n"
               "[Software\\Marelune\\Tidewren]\r\n"
               "\"Good\"=\"yes\"\r\n"
               "\"Broken\"=\"no end\r\n"
               "\"Number\"=dword:12\r\n"
               "garbage\r\n"
               "  \"Later\"=hex(2):61,62,00\r\n"
               "[software\\marelune\\TIDEWREN]\r\n"
               "\"good\"=\"again\"\r\n");
    HKEY key;
    // The file has no section for Software itself; it opens because a deeper key exists.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_SUCCESS);  // a parent
    HKEY child;
    // The path is relative to the open parent, and the doubled and trailing separators are
    // ignored.
    ASSERT_EQ(RegOpenKeyExA(key, "Marelune\\\\Tidewren\\", 0, KEY_READ, &child), ERROR_SUCCESS);
    char text[16];
    DWORD size = sizeof(text), type;
    ASSERT_EQ(RegQueryValueExA(child, "Good", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "again");
    size = sizeof(text);
    EXPECT_EQ(RegQueryValueExA(child, "Broken", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExA(child, "Number", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_FILE_NOT_FOUND);
    size = sizeof(text);
    ASSERT_EQ(RegQueryValueExA(child, "later", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    // The 2 in hex(2) is the value's type, REG_EXPAND_SZ, and the bytes 61,62,00 are "ab" with its
    // NUL.
    EXPECT_EQ(type, REG_EXPAND_SZ);
    EXPECT_STREQ(text, "ab");
    RegCloseKey(child);
    RegCloseKey(key);
}

TEST_F(Registry, WritesReplaceTheFileWholeAndKeepOtherKeys)
{
    temp.Write("user/HKEY_CURRENT_USER.txt", "[Software\\Other]\n\"Keep\"=\"me\"\n");
    struct stat before;
    ASSERT_EQ(stat(UserFile().c_str(), &before), 0);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_WRITE, &key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "SCRNSAVE.EXE", "x"), ERROR_SUCCESS);
    RegCloseKey(key);
    struct stat after;
    ASSERT_EQ(stat(UserFile().c_str(), &after), 0);
    // A rename puts a new file under the old name, so the inode number changes. A reader then
    // finds either the old store or the new one, not a half-written file.
    EXPECT_NE(before.st_ino, after.st_ino) << "the store is to be replaced by a rename, not rewritten in place";
    std::string text = TempFolder::Read(UserFile());
    EXPECT_NE(text.find("[Software\\Other]\n\"Keep\"=\"me\"\n"), std::string::npos);
    EXPECT_NE(text.find("[Control Panel\\Desktop]\n\"SCRNSAVE.EXE\"=\"x\"\n"), std::string::npos);
    // Nothing is left behind beside the store.
    int entries = 0;
    // Counts regular files beside the store, so a temporary file left over from writing would make
    // this 2.
    for (const auto& entry : std::filesystem::directory_iterator(temp / "user"))
        entries += entry.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST_F(Registry, AppPathsAnswerTheProgramsOwnPathUntilTheStoreHasOne)
{
    std::string key = std::string("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + ProgramFileName();
    HKEY handle;
    // Nothing has been written under this key. It opens because its last part is the file name of
    // the running program.
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, key.c_str(), &handle), ERROR_SUCCESS);
    char path[MAX_PATH];
    DWORD size = sizeof(path);
    ASSERT_EQ(RegQueryValueExA(handle, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(path), tw::host::ProgramPath());
    size = 5;
    // The made-up value follows the same size rules as a stored one: too small a buffer fails and
    // reports the length with its NUL.
    EXPECT_EQ(RegQueryValueExA(handle, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, DWORD(tw::host::ProgramPath().size() + 1));

    // Once the store has a default value for the key, that value is returned in place of the
    // program's path, even through the handle opened before.
    ASSERT_EQ(SetString(handle, "", "/opt/elsewhere/Tidewren.scr"), ERROR_SUCCESS);
    size = sizeof(path);
    ASSERT_EQ(RegQueryValueExA(handle, "", nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size), ERROR_SUCCESS);
    EXPECT_STREQ(path, "/opt/elsewhere/Tidewren.scr");
    RegCloseKey(handle);

    // Another program's name gets no made-up answer.
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE,
                          "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\NotBesideTheProgram.scr", &handle),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, EveryByteOfNamesAndDataSurvivesTheFile)
{
    std::string text, bytes;
    // Starts at 1 because the text is passed as a C string and a 0 would end it. It still includes
    // quotes, backslash, brackets and line breaks, the characters that matter to the file format.
    for (int i = 1; i < 256; ++i)
        text += char(i);
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // The same 255 bytes serve as name and as data, so both ways of writing them are covered.
    ASSERT_EQ(SetString(key, text.c_str(), text.c_str()), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "bytes", 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()), 256), ERROR_SUCCESS);
    // The literal has four characters and its own closing NUL, five bytes in all: a, NUL, b, NUL
    // and the NUL that ends the list.
    ASSERT_EQ(RegSetValueExA(key, "multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>("a\0b\0"), 5), ERROR_SUCCESS);
    RegCloseKey(key);

    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key), ERROR_SUCCESS);
    char buffer[300];
    DWORD size = sizeof(buffer), type;
    ASSERT_EQ(RegQueryValueExA(key, text.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
    // The size counts the stored NUL, so 256 bytes are compared with the 255 of text plus one.
    EXPECT_EQ(std::string(buffer, size), text + '\0');
    size = sizeof(buffer);
    ASSERT_EQ(RegQueryValueExA(key, "BYTES", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(std::string(buffer, size), bytes);
    size = sizeof(buffer);
    ASSERT_EQ(RegQueryValueExA(key, "multi", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_MULTI_SZ);
    // Built with an explicit length, since the literal alone would stop at its first NUL.
    EXPECT_EQ(std::string(buffer, size), std::string("a\0b\0", 5));
    RegCloseKey(key);
}

TEST_F(Registry, WritersInSeveralProcessesLoseNothing)
{
    const int kWriters = 4, kValues = 15;
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        // The child starts with the parent's registry setup already in place, so all four
        // processes write to the same store file.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            HKEY key;
            // Starts at 1 if the key doesn't open and adds one for each failed write. The most it
            // can reach is 16, which fits into an exit status.
            int failures = RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_WRITE, &key) != ERROR_SUCCESS;
            for (int v = 0; v < kValues; ++v) {
                std::string name = "w" + std::to_string(w) + "v" + std::to_string(v);
                failures += SetString(key, name.c_str(), name.c_str()) != ERROR_SUCCESS;
            }
            // Ends the child here, without running the fixture's destructors or the remaining
            // tests; those belong to the parent.
            _exit(failures);
        }
        writers.push_back(pid);
    }
    // Every writer has to finish before the store is read, and a status of 0 means that none of
    // its calls failed.
    for (pid_t pid : writers) {
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key), ERROR_SUCCESS);
    // All 4 * 15 = 60 values must be there. A writer that saved an outdated copy of the store
    // would have dropped values another had just added, although its own calls reported success.
    for (int w = 0; w < kWriters; ++w)
        for (int v = 0; v < kValues; ++v) {
            std::string name = "w" + std::to_string(w) + "v" + std::to_string(v);
            char text[16];
            DWORD size = sizeof(text);
            EXPECT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS) << name;
        }
    RegCloseKey(key);
}
