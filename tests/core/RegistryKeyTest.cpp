/*
 * Exercises RegistryKey against a registry set up for each test inside a temporary folder. A key
 * is opened or attached, values are read through QueryString, and the raw registry calls are used
 * beside it to store values and to prove which handles are still open. The wrapper owns one handle
 * at a time, so taking another closes the one before.
 */
#include "core/PathString.h"
#include "core/RegistryKey.h"

#include "platform/win/module.h"

#include "tests/support/PrivateRegistry.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class RegistryKeys : public ::testing::Test {
protected:
    // Members are built in the order they are declared, and registry needs the folder's path, so
    // temp must stay first. It is also destroyed last.
    TempFolder temp;
    PrivateRegistry registry{temp.Path()};
};

}  // namespace

TEST_F(RegistryKeys, MissingKeysLeaveTheWrapperClosed)
{
    RegistryKey key;
    EXPECT_FALSE(key.OpenRead(HKEY_CURRENT_USER, "Software\\Nowhere"));
    EXPECT_EQ(key.key, nullptr);
    EXPECT_EQ(key.root, nullptr);
    EXPECT_FALSE(key.Close());

    // QueryString fills in the default even on a closed key. A null default zeroes all 4 bytes it
    // was told about, and the fifth must keep its "?" because the given size is the limit, not the
    // real array.
    char buffer[8];
    std::memset(buffer, '?', sizeof(buffer));
    EXPECT_EQ(key.QueryString("Value", buffer, 4, "x"), 0);
    EXPECT_STREQ(buffer, "x");
    EXPECT_EQ(key.QueryString("Value", buffer, 4, nullptr), 0);
    EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
    EXPECT_EQ(buffer[4], '?');
}

TEST_F(RegistryKeys, QueryStringTakesOnlyStringsThatFit)
{
    RegistryKey key;
    ASSERT_TRUE(key.OpenWrite(HKEY_CURRENT_USER, "Control Panel\\Desktop"));
    EXPECT_EQ(key.root, HKEY_CURRENT_USER);
    EXPECT_STREQ(key.path, "Control Panel\\Desktop");
    const char saver[] = "/opt/tidewren/Tidewren.scr";
    // The stored size includes the terminator: 26 characters make 27 bytes. A 27-byte buffer below
    // therefore succeeds, and a 26-byte one gets the default.
    ASSERT_EQ(RegSetValueExA(key.key, "SCRNSAVE.EXE", 0, REG_SZ, reinterpret_cast<const BYTE*>(saver), sizeof(saver)), ERROR_SUCCESS);
    DWORD number = 1;
    ASSERT_EQ(RegSetValueExA(key.key, "ScreenSaveUsePassword", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
    ASSERT_TRUE(key.OpenRead(HKEY_CURRENT_USER, "control panel\\desktop"));

    // A stored string that does not fit is replaced by the default, not cut. The default itself is
    // cut to fit: size 3 leaves "de" and a terminator.
    struct Case {
        const char* value;
        DWORD size;
        const char* defaultText;
        int result;
        std::string text;
    } cases[] = {
        {"scrnsave.exe", 64, "none", 1, saver},
        {"SCRNSAVE.EXE", sizeof(saver), "none", 1, saver},
        {"SCRNSAVE.EXE", sizeof(saver) - 1, "none", 0, "none"},  // one byte short of its NUL
        {"SCRNSAVE.EXE", 3, "default", 0, "de"},
        {"ScreenSaveUsePassword", 64, "0", 0, "0"},  // a number is not a string
        {"Missing", 64, nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::memset(buffer, '?', sizeof(buffer));
        EXPECT_EQ(key.QueryString(c.value, buffer, c.size, c.defaultText), c.result) << c.value << " " << c.size;
        EXPECT_EQ(std::string(buffer), c.text) << c.value << " " << c.size;
    }
    EXPECT_TRUE(key.Close());
    EXPECT_FALSE(key.Close());
}

TEST_F(RegistryKeys, OpeningAgainClosesTheKeyHeldBefore)
{
    RegistryKey key;
    ASSERT_TRUE(key.OpenRead(HKEY_CURRENT_USER, "Control Panel"));
    HKEY first = key.key;
    ASSERT_TRUE(key.OpenRead(HKEY_CURRENT_USER, "Control Panel\\Desktop"));
    // The handles must differ, or closing the first one below would close the key the wrapper now
    // holds.
    EXPECT_NE(key.key, first);
    EXPECT_EQ(RegCloseKey(first), ERROR_INVALID_HANDLE) << "the first key was closed by the second open";

    HKEY extra;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel", 0, KEY_READ, &extra), ERROR_SUCCESS);
    std::string longPath(300, 'k');
    // Attach takes ownership of a handle opened elsewhere and keeps at most 259 characters of its
    // path. Attaching null then closes that handle and clears root and path, ignoring the other
    // arguments, so the last RegCloseKey has to fail.
    key.Attach(extra, HKEY_CURRENT_USER, longPath.c_str());
    EXPECT_EQ(std::strlen(key.path), 259u);
    EXPECT_EQ(key.root, HKEY_CURRENT_USER);
    key.Attach(nullptr, HKEY_CURRENT_USER, "x");
    EXPECT_EQ(key.root, nullptr);
    EXPECT_STREQ(key.path, "");
    EXPECT_EQ(RegCloseKey(extra), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryKeys, TheAppPathsEntryLeadsToTheProgramsFolder)
{
    // What start-up does to find the program folder from any working folder.
    const std::string& program = tw::host::ProgramPath();
    PathString entry;
    entry.Format("%s\\%s", "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths", program.substr(program.rfind('/') + 1).c_str());
    RegistryKey key;
    ASSERT_TRUE(key.OpenRead(HKEY_LOCAL_MACHINE, entry.path));
    PathString installed;
    // A null name reads the key's default value. It is written straight into the PathString array,
    // so the size is 261: 260 characters and the terminator. Folder then drops the program's name
    // but keeps the final slash, as the expected text does.
    ASSERT_EQ(key.QueryString(nullptr, installed.path, 261, nullptr), 1);
    EXPECT_EQ(std::string(installed.Folder()), program.substr(0, program.rfind('/') + 1));
}
