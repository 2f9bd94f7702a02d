// Window geometry: frames, synchronous sizes and WM_SIZE, styles, user resizes, displays.
#include "platform/win/display.h"
#include "platform/win/host_fullscreen.h"
#include "platform/win/host_window.h"
#include "platform/win/message.h"
#include "platform/win/message_box.h"
#include "platform/win/test_hooks.h"
#include "platform/win/window.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TestWindowClass.h"
#include "tests/support/TempFolder.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {
struct Seen {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};
// Filled by Recording in arrival order. SetUp empties it, and tests empty it again after making a
// window so that messages from creation do not count.
std::vector<Seen> g_seen;

// Records just the size and size-move messages, which still go on to the default procedure.
// WM_GETMINMAXINFO is answered here with a smallest size of 320 by 200 and goes no further.
LRESULT CALLBACK Recording(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_SIZE || message == WM_ENTERSIZEMOVE || message == WM_EXITSIZEMOVE)
        g_seen.push_back({message, wparam, lparam});
    if (message == WM_GETMINMAXINFO) {
        reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = {320, 200};
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

class WindowGeometry : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RegisterTestClass("Geometry Class", Recording));
        g_seen.clear();
    }
    // Runs before the members are destroyed, so the windows go while the private runtime folder
    // still exists.
    void TearDown() override
    {
        for (HWND window : m_made)
            DestroyWindow(window);
    }
    // Takes the outer rectangle as corners and passes on a width and height, so a result of
    // AdjustWindowRect can be handed in as it is. The window is kept for TearDown to destroy.
    HWND Make(DWORD style, RECT rect)
    {
        HWND window = CreateWindowExA(0, "Geometry Class", "Geometry", style, rect.left, rect.top,
                                      rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, nullptr,
                                      nullptr);
        EXPECT_NE(window, nullptr);
        m_made.push_back(window);
        return window;
    }
    static RECT Client(HWND window)
    {
        RECT rect{};
        GetClientRect(window, &rect);
        return rect;
    }
    // Dispatches until the queue is empty and never waits. The null window takes messages for
    // every window of this thread.
    void Pump()
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }

    std::vector<HWND> m_made;
    TempFolder m_temp;
    // Built from the path of m_temp, so it must stay declared after it; members are initialised in
    // declaration order and destroyed in reverse.
    PrivateRuntimeFolder m_runtime{m_temp.Path()};
};

// Being in the unnamed namespace, this is visible to the tests but not to the comparison templates
// inside gtest, so rectangles are checked with EXPECT_TRUE(a == b).
bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(WindowGeometry, AdjustWindowRectAndTheClientAreaAgreeForEveryStyle)
{
    struct Case {
        DWORD style;
        BOOL menu;
        RECT frame;  // insets left, top, right, bottom
    };
    const Case cases[] = {
        {WS_OVERLAPPEDWINDOW, FALSE, {4, 24, 4, 4}},
        {0x10CE0000, FALSE, {4, 24, 4, 4}},  // the program window: no maximise box
        {WS_OVERLAPPEDWINDOW, TRUE, {4, 44, 4, 4}},
        {WS_CAPTION | WS_SYSMENU, FALSE, {1, 21, 1, 1}},
        {WS_POPUP | WS_VISIBLE, FALSE, {0, 0, 0, 0}},
        {WS_POPUP | WS_VISIBLE | WS_SYSMENU, FALSE, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The wanted client area is 800 by 600 at (100, 50). With insets of 4, 24, 4 and 4 the
        // outer rectangle becomes 96, 26, 904, 654.
        RECT rect{100, 50, 900, 650};
        ASSERT_TRUE(AdjustWindowRect(&rect, c.style, c.menu));
        RECT expected{100 - c.frame.left, 50 - c.frame.top, 900 + c.frame.right, 650 + c.frame.bottom};
        EXPECT_TRUE(rect == expected) << std::hex << c.style;
        // Make creates windows without a menu, so a rectangle enlarged for a menu bar would not
        // lead back to the same client area.
        if (c.menu)
            continue;
        // The way back: a window with the computed outer rectangle must have the client size and
        // screen origin that the calculation started from.
        HWND window = Make(c.style & ~WS_VISIBLE, rect);
        RECT client = Client(window);
        EXPECT_EQ(client.right, 800) << std::hex << c.style;
        EXPECT_EQ(client.bottom, 600) << std::hex << c.style;
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        EXPECT_EQ(origin.x, 100);
        EXPECT_EQ(origin.y, 50);
        int width = 0, height = 0;
        SDL_GetWindowSize(tw::host::SdlWindowOf(window), &width, &height);
        EXPECT_EQ(width, 800) << "client pixels are the SDL window's pixels";
        EXPECT_EQ(height, 600);
    }
}

TEST_F(WindowGeometry, SetWindowPosIsSynchronousAndItsEchoIsNoUserResize)
{
    HWND window = Make(WS_VISIBLE | WS_OVERLAPPEDWINDOW, {0, 0, 808, 628});
    Pump();
    g_seen.clear();
    // The frame takes 8 across and 28 down, so 648 by 508 leaves a client area of 640 by 480.
    // Nothing is pumped before the checks, so the WM_SIZE must arrive from within this call.
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 10, 20, 648, 508, SWP_SHOWWINDOW));
    RECT client = Client(window);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, UINT(WM_SIZE));
    EXPECT_EQ(g_seen[0].wparam, WPARAM(SIZE_RESTORED));
    EXPECT_EQ(g_seen[0].lparam, MAKELPARAM(640, 480));
    RECT rect{};
    GetWindowRect(window, &rect);
    // Right and bottom are position plus outer size: 10 + 648 and 20 + 508.
    EXPECT_TRUE(rect == (RECT{10, 20, 658, 528}));
    // Moving only sends no WM_SIZE; SDL's later events echo our own change.
    SetWindowPos(window, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump();
    EXPECT_EQ(g_seen.size(), 1u);
}

TEST_F(WindowGeometry, AStyleChangeRecomputesTheClientAreaAndSendsWmSize)
{
    HWND window = Make(WS_VISIBLE | WS_OVERLAPPEDWINDOW, {0, 0, 808, 628});
    g_seen.clear();
    EXPECT_EQ(DWORD(GetWindowLongA(window, GWL_STYLE)), DWORD(WS_VISIBLE | WS_OVERLAPPEDWINDOW));
    // The new style has no frame. The outer size stays, so the client area grows from 800 by 600
    // to the full 808 by 628 and one WM_SIZE reports it.
    LONG previous = SetWindowLongA(window, GWL_STYLE, LONG(0x90080000u));
    EXPECT_EQ(DWORD(previous), DWORD(WS_VISIBLE | WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(DWORD(GetWindowLongA(window, GWL_STYLE)), 0x90080000u);
    RECT client = Client(window);
    EXPECT_EQ(client.right, 808);
    EXPECT_EQ(client.bottom, 628);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].lparam, MAKELPARAM(808, 628));
    // The value needs more than 32 bits, so a slot narrower than a pointer would lose its top
    // digits.
    SetWindowLongPtrA(window, GWLP_USERDATA, LONG_PTR(0x123456789));
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), LONG_PTR(0x123456789));
}

TEST_F(WindowGeometry, APopupCoveringTheDisplayGoesFullScreen)
{
    RECT screen = tw::host::DisplayBounds(0);
    HWND window = Make(WS_POPUP | WS_VISIBLE, screen);
    // The zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE; the window keeps covering the
    // display and just becomes topmost.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SDL_Window* sdl = tw::host::SdlWindowOf(window);
    ASSERT_NE(sdl, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    RECT client = Client(window);
    EXPECT_EQ(client.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(client.bottom, GetSystemMetrics(SM_CYSCREEN));
    // A message box shows in front: the window leaves full screen and the top first.
    bool fullScreenDuringBox = true;
    // The flag starts out true, so a hook that is never called fails the test as well. The hook
    // holds references to locals and must be removed before they go out of scope.
    tw::test::SetMessageBoxHook([&](const tw::test::MessageBoxCall&) {
        fullScreenDuringBox = SDL_GetWindowFlags(sdl) & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALWAYS_ON_TOP);
        return IDOK;
    });
    MessageBoxA(nullptr, "Could not reset the Direct3D device.", "Tidewren", MB_OK);
    tw::test::SetMessageBoxHook(nullptr);
    EXPECT_FALSE(fullScreenDuringBox);
    // Back to a window: full screen ends.
    SetWindowLongA(window, GWL_STYLE, LONG(WS_VISIBLE | WS_OVERLAPPEDWINDOW));
    SetWindowPos(window, HWND_NOTOPMOST, 10, 10, 400, 300, 0);
    // In SDL the desktop mask also contains the plain full-screen bit, so this rules out both
    // kinds.
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

TEST_F(WindowGeometry, AFullScreenDeviceMakesItsWindowCoverTheDisplay)
{
    HWND window = Make(0x90080000u, {100, 100, 900, 700});  // WS_POPUP | WS_VISIBLE | WS_SYSMENU
    g_seen.clear();
    // The window starts at 800 by 600. Going full screen must resize it, send exactly one WM_SIZE
    // and set the topmost style, with no SetWindowPos from the caller.
    tw::host::EnterDeviceFullScreen(window, 0);
    RECT client = Client(window);
    EXPECT_EQ(client.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(client.bottom, GetSystemMetrics(SM_CYSCREEN));
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, UINT(WM_SIZE));
    EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(SDL_GetWindowFlags(tw::host::SdlWindowOf(window)) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

TEST_F(WindowGeometry, AUserResizeIsFramedBySizeMoveMessagesThatEndWhenQuiet)
{
    // Time moves just by AdvanceMs, so whether the resize has gone quiet does not depend on how
    // fast the test runs.
    tw::test::ManualClock clock;
    HWND window = Make(WS_VISIBLE | WS_OVERLAPPEDWINDOW, {0, 0, 808, 628});
    Pump();
    g_seen.clear();
    // The events pushed below reach the window through this id, as if SDL had reported them.
    Uint32 id = SDL_GetWindowID(tw::host::SdlWindowOf(window));
    // Imitates a drag through client sizes 810 by 610, 820 by 620 and 830 by 630. It has to
    // produce one enter message, three sizes and no exit yet.
    for (int step = 1; step <= 3; ++step) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = id;
        event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        event.window.data1 = 800 + step * 10;
        event.window.data2 = 600 + step * 10;
        SDL_PushEvent(&event);
        Pump();
        clock.AdvanceMs(100);  // below the quiet time: one resize
    }
    Pump();
    std::vector<UINT> messages;
    for (const Seen& seen : g_seen)
        messages.push_back(seen.message);
    std::vector<UINT> expected = {WM_ENTERSIZEMOVE, WM_SIZE, WM_SIZE, WM_SIZE};
    EXPECT_EQ(messages, expected);
    RECT client = Client(window);
    EXPECT_EQ(client.right, 830);
    EXPECT_EQ(client.bottom, 630);
    // A blocked loop wakes for the end of the resize.
    MSG message;
    // Gives WaitMessage something to return for, so the test cannot hang there.
    PostMessageA(window, WM_USER, 0, 0);
    clock.AdvanceMs(10);
    WaitMessage();
    Pump();
    // When the messages were compared, the last size event was 100 ms old and the resize still
    // open. This advance makes it 170 ms old, by which time the exit message must have come.
    clock.AdvanceMs(60);
    Pump();
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.back().message, UINT(WM_EXITSIZEMOVE));
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowGeometry, MinimiseMaximiseAndRestoreSendTheirSizeTypes)
{
    HWND window = Make(WS_VISIBLE | WS_OVERLAPPEDWINDOW, {0, 0, 648, 508});
    g_seen.clear();
    struct Step {
        int command;
        WPARAM type;
    };
    // The order matters: SW_RESTORE follows once the minimised and once the maximised state, and
    // must report SIZE_RESTORED from both.
    const Step steps[] = {{SW_MINIMIZE, SIZE_MINIMIZED}, {SW_RESTORE, SIZE_RESTORED}, {SW_MAXIMIZE, SIZE_MAXIMIZED},
                          {SW_RESTORE, SIZE_RESTORED}};
    for (const Step& step : steps) {
        // Emptied per step, so that a command sending a second WM_SIZE, or none, is noticed.
        g_seen.clear();
        ShowWindow(window, step.command);
        ASSERT_EQ(g_seen.size(), 1u) << step.command;
        EXPECT_EQ(g_seen[0].wparam, step.type) << step.command;
    }
    // After both round trips the client width is back at 648 less the 8 of the frame.
    EXPECT_EQ(Client(window).right, 640);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_FALSE(IsZoomed(window));
}

TEST_F(WindowGeometry, DisplaysMonitorsAndModes)
{
    RECT screen = tw::host::DisplayBounds(0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), screen.right - screen.left);
    EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
    EXPECT_GE(GetSystemMetrics(SM_CMONITORS), 1);
    RECT inside{screen.left + 10, screen.top + 10, screen.left + 20, screen.top + 20};
    HMONITOR monitor = MonitorFromRect(&inside, MONITOR_DEFAULTTONULL);
    ASSERT_NE(monitor, nullptr);
    // The size field comes first and has to be filled in before the call, as Win32 expects.
    MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
    ASSERT_TRUE(GetMonitorInfoA(monitor, &info));
    EXPECT_TRUE(info.rcMonitor == screen);
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    // Far from any display: the first flag then yields null, the second the primary monitor found
    // above.
    RECT outside{-100000, -100000, -99990, -99990};
    EXPECT_EQ(MonitorFromRect(&outside, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromRect(&outside, MONITOR_DEFAULTTOPRIMARY), monitor);
    DEVMODEA mode{};
    mode.dmSize = sizeof(mode);
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(LONG(mode.dmPelsWidth), screen.right - screen.left);
    EXPECT_EQ(mode.dmBitsPerPel, 32u);
    EXPECT_TRUE(EnumDisplaySettingsA("\\\\.\\DISPLAY1", ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_FALSE(EnumDisplaySettingsA("\\\\.\\DISPLAY99", ENUM_CURRENT_SETTINGS, &mode));
    // A structure size too small for the fields is refused, even though the same request succeeded
    // before.
    mode.dmSize = 3;
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    RECT desktop{};
    EXPECT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
    EXPECT_EQ(desktop.right, GetSystemMetrics(SM_CXSCREEN));
}
}  // namespace
