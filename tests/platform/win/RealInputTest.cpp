// Input and focus of windows on a real X display, a private Xvfb server started by the test: what
// reaches a disabled window, and the input and focus of a window embedded in another program's.
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestWindowClass.h"
#include "tests/support/VirtualServer.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {
// Filled by Recording with the few kinds of message the tests ask about, and cleared before each
// step so that old input can't satisfy a new check.
std::vector<UINT> g_seen;

LRESULT CALLBACK Recording(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // WM_ACTIVATE covers both gaining and losing activation. The loss is recorded as 0x10006,
        // the message's number 6 plus a bit above the 16-bit message range, so it can't be
        // mistaken for another message.
        g_seen.push_back(message == WM_ACTIVATE && LOWORD(wparam) == WA_INACTIVE ? UINT(0x10006) : message);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Takes messages for a while, as the loop does.
void Pump(int ms)
{
    // Input passes through the X server and arrives some time after it was made, so one look at
    // the queue isn't enough. Only the sleeps are counted, which makes ms the least time spent.
    for (int waited = 0; waited < ms; waited += 10) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool Seen(UINT message) { return std::find(g_seen.begin(), g_seen.end(), message) != g_seen.end(); }

class RealInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here also keeps the test body from running, so no test creates a window without
        // the private server.
        if (!m_server.UseForThisProcess())
            GTEST_SKIP() << "no Xvfb server, or the video already runs on another driver in this process";
        ASSERT_TRUE(RegisterTestClass("Input Class", Recording));
    }

    // Declared first and so destroyed last, after the folders that the members below set up.
    VirtualServer m_server;
    TempFolder m_temp;
    PrivateRuntimeFolder m_runtime{m_temp.Path()};
};
}  // namespace

TEST_F(RealInput, ADisabledWindowGetsNoMouseOrKeyMessages)
{
    HWND window = CreateWindowExA(0, "Input Class", "Input", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Gives the server time to show the window before input is aimed at it.
    Pump(200);
    struct Step {
        BOOL enabled;
        bool arrives;
    };
    int x = 100;
    // The same input is sent disabled first and enabled second. The second step proves that it
    // does reach the window, so its absence in the first is due to the disabling.
    for (const Step step : {Step{FALSE, false}, Step{TRUE, true}}) {
        EnableWindow(window, step.enabled);
        EXPECT_EQ(IsWindowEnabled(window), step.enabled);
        g_seen.clear();
        // Each step moves to a new place, 120 and then 140: a pointer that stays put makes no
        // motion event.
        m_server.MovePointer(x += 20, 100);
        m_server.PressKeys({XK_a});
        Pump(200);
        EXPECT_EQ(Seen(WM_MOUSEMOVE), step.arrives) << step.enabled;
        EXPECT_EQ(Seen(WM_KEYDOWN), step.arrives) << step.enabled;
    }
    // EnableWindow returns whether the window was disabled before the call. The loop left it
    // enabled, so this gives FALSE and the next call TRUE.
    EXPECT_FALSE(EnableWindow(window, FALSE)) << "it was enabled";
    EXPECT_TRUE(EnableWindow(window, TRUE)) << "it was disabled";
    DestroyWindow(window);
}

TEST_F(RealInput, AnEmbeddedWindowTakesThePointerAndTheKeysAndIsToldOfItsFocus)
{
    // This window is made through the server helper and not by the window code under test. Its X
    // id is passed as the parent handle below.
    unsigned long host = m_server.CreateWindow(320, 240);
    HWND window = CreateWindowExA(0, "Input Class", "Embedded", WS_CHILD | WS_VISIBLE, 0, 0, 320, 240,
                                  reinterpret_cast<HWND>(uintptr_t(host)), nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    Pump(200);
    g_seen.clear();
    m_server.MovePointer(50, 50);
    m_server.MovePointer(60, 50);
    Pump(200);
    EXPECT_TRUE(Seen(WM_MOUSEMOVE));
    g_seen.clear();
    // The focus change comes back as events from the server, so it is pumped for before the key is
    // pressed; a key sent earlier might go elsewhere.
    SetFocus(window);
    Pump(300);
    EXPECT_TRUE(Seen(WM_ACTIVATE)) << "activated";
    EXPECT_TRUE(Seen(WM_SETFOCUS));
    m_server.PressKeys({XK_a});
    Pump(200);
    EXPECT_TRUE(Seen(WM_KEYDOWN));
    g_seen.clear();
    // Giving the focus to the surrounding window must be reported to the embedded one as both
    // deactivation and loss of focus.
    m_server.Focus(host);
    Pump(300);
    EXPECT_TRUE(Seen(0x10006)) << "deactivated";
    EXPECT_TRUE(Seen(WM_KILLFOCUS));
    DestroyWindow(window);
}
