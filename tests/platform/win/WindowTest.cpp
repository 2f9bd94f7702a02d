/*
 * Creates windows in a private runtime folder and checks how they are found, enumerated, shown,
 * messaged and destroyed. The fixture registers one class whose procedure notes the title of a
 * window being destroyed in g_received, which SetUp empties. Tests make windows through Make, so
 * that TearDown can destroy what is left. Enumeration tests pass a vector through the callback's
 * LPARAM and compare the order of handles in it.
 */
#include "platform/win/host_instances.h"
#include "platform/win/window.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TestWindowClass.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> g_received;

// The title is fetched before the message is looked at, so it is still readable when WM_DESTROY
// arrives. WM_USER + 3 returns the sum of its arguments, which shows that both of them and the
// result get through.
LRESULT CALLBACK Recording(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    char title[64];
    GetWindowTextA(window, title, sizeof(title));
    if (message == WM_DESTROY)
        g_received.push_back(std::string("destroy ") + title);
    if (message == WM_USER + 3)
        return static_cast<LRESULT>(wparam + lparam);
    return DefWindowProcA(window, message, wparam, lparam);
}

// The LPARAM is the address of the caller's vector; returning TRUE keeps the enumeration going.
BOOL CALLBACK Collect(HWND window, LPARAM lparam)
{
    reinterpret_cast<std::vector<HWND>*>(lparam)->push_back(window);
    return TRUE;
}

// Returns TRUE after the first window (1 < 2) and FALSE after the second, which ends the
// enumeration early.
BOOL CALLBACK CollectTwo(HWND window, LPARAM lparam)
{
    auto* found = reinterpret_cast<std::vector<HWND>*>(lparam);
    found->push_back(window);
    return found->size() < 2;
}

// Windows of this process in a private registry folder; every window is destroyed at the end.
class LocalWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RegisterTestClass("Tank Class", Recording));
        g_received.clear();
    }
    // Some tests destroy windows themselves; destroying such a handle again just returns FALSE.
    void TearDown() override
    {
        for (HWND window : m_made)
            DestroyWindow(window);
    }

    // The class was registered as "Tank Class" and is asked for in lower case, so windows made
    // here also rely on class names ignoring case.
    HWND Make(const char* title, DWORD style = WS_VISIBLE, HWND parent = nullptr)
    {
        HWND window = CreateWindowExA(0, "tank class", title, style, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
        EXPECT_NE(window, nullptr) << title;
        m_made.push_back(window);
        return window;
    }

    TempFolder m_temp;
    // Takes its path from m_temp, which must therefore be declared before it.
    PrivateRuntimeFolder m_runtime{m_temp.Path()};
    std::vector<HWND> m_made;
};
}  // namespace

TEST_F(LocalWindows, ClassesAreKeptByNameIgnoringCase)
{
    WNDCLASSEXA again{};
    again.cbSize = sizeof(again);
    again.lpfnWndProc = Recording;
    again.lpszClassName = "TANK CLASS";
    // The name differs from the registered one just in case, so it counts as taken and the result
    // is 0.
    EXPECT_EQ(RegisterClassExA(&again), 0);
    EXPECT_EQ(CreateWindowExA(0, "No Such Class", "x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    // A WS_CHILD window without a parent is refused.
    EXPECT_EQ(CreateWindowExA(0, "Tank Class", "x", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    HWND window = Make("Main");
    char name[64];
    // The count leaves out the terminator, and the name comes back in its registered spelling, not
    // the one Make used.
    EXPECT_EQ(GetClassNameA(window, name, sizeof(name)), 10);
    EXPECT_STREQ(name, "Tank Class");
}

TEST_F(LocalWindows, FindWindowExMatchesTopLevelWindowsIgnoringCase)
{
    HWND first = Make("Marelune Tidewren Demo");
    // Has the same title as the window it belongs to, so a top-level search that went into
    // children would return it.
    HWND child = Make("Marelune Tidewren Demo", WS_CHILD | WS_VISIBLE, first);
    HWND second = Make("Other");
    HWND third = Make("marelune tidewren demo");

    EXPECT_EQ(FindWindowExA(nullptr, nullptr, "TANK CLASS", "MARELUNE TIDEWREN DEMO"), first);
    // The search resumes behind the given window, passing over the child and "Other" to reach the
    // third. A null class or title matches anything.
    EXPECT_EQ(FindWindowExA(nullptr, first, "Tank Class", "Marelune Tidewren Demo"), third);
    EXPECT_EQ(FindWindowExA(nullptr, third, "Tank Class", "Marelune Tidewren Demo"), nullptr);
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, nullptr, "Other"), second);
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, "Tank Class", nullptr), first);
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, "Tank", nullptr), nullptr);
    // With a parent given, the search covers that window's children instead.
    EXPECT_EQ(FindWindowExA(first, nullptr, nullptr, nullptr), child);
}

TEST_F(LocalWindows, ParentsOwnersAndAnotherProgramsWindows)
{
    // No window in this process has this handle. It is accepted as a parent and reported by
    // GetParent, while IsWindow denies it.
    HWND host = reinterpret_cast<HWND>(uintptr_t(0x2a00007));
    HWND main = Make("Main");
    HWND child = Make("Child", WS_CHILD, main);
    HWND popup = Make("Popup", WS_POPUP, main);
    HWND owned = Make("Owned", WS_OVERLAPPED, main);
    HWND preview = Make("Preview", WS_CHILD | WS_VISIBLE, host);

    struct Case {
        HWND window;
        HWND parent;
    };
    // GetParent names the parent of a child and the owner of a popup, but gives null for an
    // overlapped window that has an owner.
    const Case cases[] = {{main, nullptr}, {child, main}, {popup, main}, {owned, nullptr}, {preview, host}};
    for (const Case& c : cases)
        EXPECT_EQ(GetParent(c.window), c.parent);

    // A child of another program's window is walked as a top-level window, yet not found as one.
    std::vector<HWND> top;
    EXPECT_TRUE(EnumWindows(Collect, reinterpret_cast<LPARAM>(&top)));
    // The ordinary child is left out, and the rest come in the order they were made.
    EXPECT_EQ(top, (std::vector<HWND>{main, popup, owned, preview}));
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, nullptr, "Preview"), nullptr);
    std::vector<HWND> hosted;
    EnumChildWindows(host, Collect, reinterpret_cast<LPARAM>(&hosted));
    EXPECT_EQ(hosted, std::vector<HWND>{preview});
    EXPECT_FALSE(IsWindow(host));
}

TEST_F(LocalWindows, EnumChildWindowsWalksDepthFirstAndStopsWhenAsked)
{
    HWND main = Make("Main");
    HWND a = Make("A", WS_CHILD, main);
    HWND a1 = Make("A1", WS_CHILD, a);
    HWND b = Make("B", WS_CHILD, main);
    std::vector<HWND> all;
    EXPECT_TRUE(EnumChildWindows(main, Collect, reinterpret_cast<LPARAM>(&all)));
    // A walk level by level would give a, b, a1.
    EXPECT_EQ(all, (std::vector<HWND>{a, a1, b}));
    std::vector<HWND> two;
    // A callback that stops the walk makes the call itself return FALSE.
    EXPECT_FALSE(EnumChildWindows(main, CollectTwo, reinterpret_cast<LPARAM>(&two)));
    EXPECT_EQ(two, (std::vector<HWND>{a, a1}));
}

TEST_F(LocalWindows, LastActivePopupIsTheShownOwnedWindow)
{
    HWND main = Make("Main");
    // With no shown popup the window answers with itself; the hidden popup made next does not
    // change that.
    EXPECT_EQ(GetLastActivePopup(main), main);
    HWND hidden = Make("Hidden", WS_POPUP, main);
    EXPECT_EQ(GetLastActivePopup(main), main);
    HWND dialog = Make("Dialog", WS_POPUP | WS_VISIBLE, main);
    EXPECT_EQ(GetLastActivePopup(main), dialog);
    ShowWindow(hidden, SW_SHOW);
    SetForegroundWindow(hidden);
    EXPECT_EQ(GetLastActivePopup(main), hidden);
    EXPECT_EQ(GetForegroundWindow(), hidden);
    DestroyWindow(hidden);
    // The dialog is still shown, yet the answer goes back to the main window once the popup in the
    // foreground is destroyed.
    EXPECT_EQ(GetLastActivePopup(main), main);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(LocalWindows, ShowWindowCommandsSetMinimisedAndVisible)
{
    struct Case {
        int command;
        bool minimised;
        bool visible;
    };
    // The cases run on one window and build on each other: SW_SHOW follows a minimised state and
    // must leave it minimised, and a minimised window still counts as visible.
    const Case cases[] = {{SW_MINIMIZE, true, true},       {SW_RESTORE, false, true},   {SW_HIDE, false, false},
                          {SW_SHOWMINIMIZED, true, true},  {SW_SHOW, true, true},       {SW_SHOWNORMAL, false, true},
                          {SW_SHOWMINNOACTIVE, true, true}, {SW_MAXIMIZE, false, true}};
    HWND window = Make("Main", 0);
    bool visible = false;
    for (const Case& c : cases) {
        // ShowWindow returns whether the window was visible before the call, so the expected value
        // comes from the previous case.
        EXPECT_EQ(ShowWindow(window, c.command), visible ? TRUE : FALSE) << c.command;
        EXPECT_EQ(IsIconic(window), c.minimised ? TRUE : FALSE) << c.command;
        visible = c.visible;
    }
    EXPECT_TRUE(IsIconic(Make("Started minimised", WS_VISIBLE | WS_MINIMIZE)));
}

TEST_F(LocalWindows, TextsAreCutToTheBufferAndAlwaysTerminated)
{
    HWND window = Make("Marelune");
    char buffer[8] = "zzzzzzz";
    // A buffer of 4 holds three characters and the terminator. A size of 0 writes nothing, so the
    // earlier text stays.
    EXPECT_EQ(GetWindowTextA(window, buffer, 4), 3);
    EXPECT_STREQ(buffer, "Mar");
    EXPECT_EQ(GetWindowTextA(window, buffer, 0), 0);
    EXPECT_STREQ(buffer, "Mar");
    EXPECT_TRUE(SetWindowTextA(window, "Marelune ActiveDesktop"));
    char title[64];
    EXPECT_EQ(GetWindowTextA(window, title, sizeof(title)), 22);
    EXPECT_STREQ(title, "Marelune ActiveDesktop");
}

TEST_F(LocalWindows, MessagesReachTheWindowProcedure)
{
    HWND window = Make("Main");
    EXPECT_EQ(SendMessageA(window, WM_USER + 3, 40, 2), 42);
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(window, &pid), static_cast<DWORD>(gettid()));
    EXPECT_EQ(pid, static_cast<DWORD>(getpid()));
    // Recording passes WM_CLOSE to the default procedure, which destroys the window before
    // SendMessageA returns.
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(g_received, std::vector<std::string>{"destroy Main"});
    EXPECT_EQ(SendMessageA(window, WM_USER + 3, 40, 2), 0);
}

TEST_F(LocalWindows, DestroyingTakesChildrenAndOwnedWindowsAndStaleHandlesFindNothing)
{
    HWND main = Make("Main");
    HWND child = Make("Child", WS_CHILD, main);
    HWND popup = Make("Popup", WS_POPUP | WS_VISIBLE, main);
    EXPECT_TRUE(tw::host::InstancePublished());
    // While the process has windows, an entry named after its process id stands in the instance
    // folder.
    std::string socket = tw::host::InstanceFolder() + "/" + std::to_string(getpid());
    EXPECT_EQ(access(socket.c_str(), F_OK), 0);

    EXPECT_TRUE(DestroyWindow(main));
    EXPECT_FALSE(DestroyWindow(main));
    // The window's own message comes first, then those of its child and of the popup it owns.
    EXPECT_EQ(g_received, (std::vector<std::string>{"destroy Main", "destroy Child", "destroy Popup"}));
    for (HWND gone : {main, child, popup}) {
        EXPECT_FALSE(IsWindow(gone));
        // The prefilled text shows that a stale handle still makes the call write an empty string.
        char buffer[8] = "zz";
        EXPECT_EQ(GetWindowTextA(gone, buffer, sizeof(buffer)), 0);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(GetParent(gone), nullptr);
    }
    // The last window gone, the instance is no longer published.
    EXPECT_FALSE(tw::host::InstancePublished());
    EXPECT_NE(access(socket.c_str(), F_OK), 0);
}
