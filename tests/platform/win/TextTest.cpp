/*
 * Runs string comparison, length, UTF-8 to UTF-16 conversion and a few system queries against
 * fixed expected results. The tests share no state and can run in any order. Conversion is tried
 * first with ample buffers and then with short ones, where the return value, the error code and
 * the untouched units all matter.
 */
#include "platform/win/errors.h"
#include "platform/win/system.h"
#include "platform/win/text.h"

#include <gtest/gtest.h>

#include <string>

TEST(Text, ComparesIgnoringAsciiCase)
{
    // The pair "_x" and "ax" pins folding to lower case: '_' is 0x5F, below 'a' at 0x61 but above
    // 'A' at 0x41. Null sorts before "a" and equals null.
    struct Case {
        const char* a;
        const char* b;
        int ignoringCase;
        int exact;
    } cases[] = {
        {"A.txt", "b.txt", -1, -1}, {"b.txt", "A.TXT", 1, 1},  {"Tank", "tank", 0, -1},
        {"tank", "tanks", -1, -1},  {"", "", 0, 0},            {"_x", "ax", -1, -1},
        {nullptr, "a", -1, -1},     {nullptr, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lstrcmpiA(c.a, c.b), c.ignoringCase) << (c.a ? c.a : "null") << " " << (c.b ? c.b : "null");
        EXPECT_EQ(stricmp(c.a, c.b), c.ignoringCase);
        EXPECT_EQ(lstrcmpA(c.a, c.b), c.exact);
    }
    EXPECT_EQ(lstrlenA("abc"), 3);
    EXPECT_EQ(lstrlenA(nullptr), 0);
}

TEST(Text, ConvertsUtf8ToUtf16)
{
    // Malformed input gives one U+FFFD per bad byte: the encoded surrogate ED A0 80 becomes three
    // and the cut-off E2 82 two.
    struct Case {
        std::string text;
        std::u16string wide;
    } cases[] = {
        {"abc", u"abc"},
        {"Caf\xC3\xA9", u"Caf\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x90\x9F", u"\U0001F41F"},  // a fish, as a surrogate pair
        {"a\xFF" "b", u"a\uFFFDb"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},        // an overlong form is not a slash
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xE2\x82", u"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        WCHAR out[16] = {};
        int count = MultiByteToWideChar(CP_ACP, 0, c.text.c_str(), -1, out, 16);
        // A length of -1 includes the terminator, so "abc" counts 4.
        EXPECT_EQ(count, int(c.wide.size() + 1)) << c.text;
        EXPECT_EQ(std::u16string(out), c.wide) << c.text;
        // Without an output buffer the call just measures, and must agree with the real
        // conversion.
        EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, c.text.c_str(), -1, nullptr, 0), count);
    }
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", -1, nullptr, 0), 0);
}

TEST(Text, ShortBuffersKeepWholeCharactersAndFail)
{
    // Three units fit of "abcdef"; the fourth element lies beyond the size passed and must stay
    // untouched.
    WCHAR out[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", -1, out, 3), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(out, 3), u"abc");
    EXPECT_EQ(out[3], u'x');

    WCHAR pair[2] = {u'x', u'x'};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\xF0\x9F\x90\x9F", 5, pair, 2), 0);
    EXPECT_EQ(pair[0], u'a');
    EXPECT_EQ(pair[1], u'x');  // half a surrogate pair is never written
    // An explicit length of 2 adds no terminator, so two units are enough.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", 2, pair, 2), 2);
}

TEST(System, ReportsTheNtFamilyAndIgnoresTheSaverFlag)
{
    OSVERSIONINFOA info{};
    // The size field is still zero here, and the call refuses the structure until it is set.
    EXPECT_FALSE(GetVersionExA(&info));
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0));
    EXPECT_FALSE(SystemParametersInfoA(0x2F, 0, nullptr, 0));
    EXPECT_GT(BroadcastSystemMessageA(0, nullptr, 0x001A, 0, 0), 0);
}
