/*
 * Exercises the helpers for finding and activating windows, starting programs and copying text
 * into fixed buffers. The window tests create real windows through a fixture that keeps them in a
 * private runtime folder and destroys them afterwards, and they depend on the order in which
 * windows are created and activated. The text tests fill the target with '#' first, so that each
 * byte written, and each byte left alone, can be checked.
 */
#include "core/WindowsHelpers.h"

#include "platform/win/window.h"

#include "tests/support/StandInProcess.h"
#include "tests/support/TestWindowClass.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

LRESULT CALLBACK Plain(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

// Windows of this process only, published in a private runtime folder; destroyed at the end.
class WindowSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"Marelune Tidewren Class", "Other Class"}) {
            ASSERT_TRUE(RegisterTestClass(name, Plain));
        }
    }
    void TearDown() override
    {
        // Destroys the newest first, so children and owned popups go before the windows they
        // belong to.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroyWindow(*it);
    }
    HWND Make(const char* className, const char* title, DWORD style = WS_VISIBLE, HWND parent = nullptr)
    {
        HWND window = CreateWindowExA(0, className, title, style, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
        EXPECT_NE(window, nullptr) << title;
        // Each window is recorded here so that TearDown can destroy it, even when a test stops
        // early.
        made.push_back(window);
        return window;
    }

    TempFolder temp;
    // Needs the folder's path when it is built, so temp has to be declared before it; members are
    // constructed in order of declaration.
    PrivateRuntimeFolder runtime{temp.Path()};
    std::vector<HWND> made;
};

}  // namespace

TEST_F(WindowSearch, FindsByClassAndTitleIgnoringCaseWithNullMatchingAnything)
{
    HWND other = Make("Other Class", "Editor");
    HWND main = Make("Marelune Tidewren Class", "Marelune Tidewren Demo");
    HWND host = reinterpret_cast<HWND>(uintptr_t(0x3c00011));  // another program's window
    HWND desktop = Make("Marelune Tidewren Class", "Marelune Tidewren Demo ActiveDesktop", WS_CHILD | WS_VISIBLE, host);
    HWND panel = Make("Other Class", "Deep Panel", WS_CHILD | WS_VISIBLE, main);

    // Class and title must match on the same window: the last case names one window's class and
    // another's title and finds nothing. With both null, the first window created is returned.
    struct Case {
        const char* className;
        const char* title;
        HWND expected;
    } cases[] = {
        {"Marelune Tidewren Class", "Marelune Tidewren Demo", main},
        {"MARELUNE TIDEWREN CLASS", nullptr, main},
        {nullptr, nullptr, other},
        {nullptr, "marelune tidewren demo activedesktop", desktop},  // hosted: found by the walk
        {"other class", "DEEP PANEL", panel},                          // a child window
        {"Other Class", "Marelune Tidewren Demo", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindAndActivateWindow(c.className, c.title, false), c.expected) << (c.title ? c.title : "null");
        // The found window is stored on each search, so a failed one resets it to null rather than
        // leaving the previous hit.
        EXPECT_EQ(GetFoundWindow(), c.expected);
    }
}

TEST_F(WindowSearch, BringsForwardTheLastActivePopupButReportsTheMainWindow)
{
    HWND main = Make("Marelune Tidewren Class", "Marelune Tidewren Demo", WS_VISIBLE | WS_MINIMIZE);
    HWND dialog = Make("Other Class", "Settings", WS_POPUP | WS_VISIBLE, main);
    HWND elsewhere = Make("Other Class", "Elsewhere");
    // Both activations are needed, in this order: the first makes the dialog the main window's
    // last active popup, the second moves the foreground elsewhere, so that the search has
    // something to bring forward.
    ASSERT_TRUE(SetForegroundWindow(dialog));  // the dialog becomes the last active popup
    ASSERT_TRUE(SetForegroundWindow(elsewhere));

    // The foreground window belongs to this thread, but the found window is minimised.
    EXPECT_EQ(FindAndActivateWindow("Marelune Tidewren Class", nullptr, true), dialog);
    // The return value is the dialog that was activated, while GetFoundWindow still gives the
    // window that matched the class.
    EXPECT_EQ(GetFoundWindow(), main);
    EXPECT_EQ(GetForegroundWindow(), dialog);

    // Not minimised and of the foreground thread: handed back untouched.
    ShowWindow(main, SW_RESTORE);
    ASSERT_TRUE(SetForegroundWindow(elsewhere));
    EXPECT_EQ(FindAndActivateWindow("Marelune Tidewren Class", nullptr, true), main);
    EXPECT_EQ(GetForegroundWindow(), elsewhere);

    // Minimised again so that the restore has a visible effect; after the previous step the window
    // was already open.
    ShowWindow(main, SW_MINIMIZE);
    RestoreAndActivateWindow(main);
    EXPECT_FALSE(IsIconic(main));
    EXPECT_EQ(GetForegroundWindow(), main);
}

TEST(WindowsHelpers, ClassifiesTheVersionAndStartsPrograms)
{
    EXPECT_EQ(GetOSVersionClass(), 10);
    // The pair shows that the result tells whether the program could be started: the arguments are
    // the same and only the path differs.
    EXPECT_TRUE(RunProgram("/bin/true", " -r Launch", 0x200));
    EXPECT_FALSE(RunProgram("/nonexistent/Tidewren.scr", " -r Launch", 0x200));
    EXPECT_EQ(OpenDocument("/nonexistent/readme.htm", 1), 2);
}

TEST(WindowsHelpers, CopyBoundedAlwaysTerminatesWithinN)
{
    struct Case {
        const char* src;
        int n;
        std::string expected;
        // The count includes the terminator. The byte after it must still be '#', so the rest of
        // the buffer is not padded with zeros.
        size_t touched;  // bytes of dst written
    } cases[] = {
        {"abcdef", 4, "abc", 4}, {"abcdef", -1, "abcdef", 7}, {"abc", 10, "abc", 4}, {"abc", 4, "abc", 4},
        {"abc", 1, "", 1},       {"", 5, "", 1},
        // A two-byte character that would be split goes whole.
        {"a\xC3\xA9", 3, "a", 2}, {"a\xC3\xA9", 4, "a\xC3\xA9", 4}, {"\xE2\x82\xAC\xE2\x82\xAC", 6, "\xE2\x82\xAC", 4},
    };
    // n counts the terminator, and -1 means no limit. With n = 3, "a" and a two-byte character
    // need 4 bytes, so only "a" is kept. With n = 6 there is room for 5 bytes of text, and the
    // second three-byte character would end at 6, so one character stays and 4 bytes are written.
    for (const Case& c : cases) {
        char dst[16];
        std::memset(dst, '#', sizeof(dst));
        CopyBounded(dst, c.src, c.n);
        EXPECT_EQ(std::string(dst), c.expected) << c.src << " " << c.n;
        EXPECT_EQ(dst[c.touched], '#') << c.src << " " << c.n;
    }
    char dst[4] = "xyz";
    // A zero size or a null on either side leaves the target as it was, without even a terminator.
    CopyBounded(dst, "abc", 0);
    CopyBounded(dst, nullptr, 3);
    CopyBounded(nullptr, "abc", 3);
    EXPECT_STREQ(dst, "xyz");
}

TEST(WindowsHelpers, ToWideStoresATerminatorAtLengthMinusOne)
{
    struct Case {
        const char* text;
        int length;
        std::u16string expected;
    } cases[] = {
        {"abcdef", 4, u"abc"},   {"abcdef", -1, u"abcdef"}, {"abc", 10, u"abc"},
        {"abc", 1, u""},         {"Caf\xC3\xA9", -1, u"Caf\u00E9"},
    };
    for (const Case& c : cases) {
        WCHAR wide[16];
        for (WCHAR& w : wide)
            w = u'#';
        ToWide(wide, c.text, c.length);
        EXPECT_EQ(std::u16string(wide), c.expected) << c.text << " " << c.length;
        // The extra terminator goes to the last place of the stated length, not only after the
        // text: "abc" with length 10 has a zero at 9 as well. With -1 the place is the length in
        // bytes, so the five bytes of "Caf\xC3\xA9" put a zero at 5 although the text has four
        // characters. The target must have room for that place.
        int last = c.length == -1 ? int(std::strlen(c.text)) : c.length - 1;
        EXPECT_EQ(wide[last], 0);
        EXPECT_EQ(wide[last + 1], u'#');
    }
}
