// A window inside another program's X11 window, as a preview runs: the parent is made by this test on an
// X server of its own (Xvfb).
#include "platform/win/host_window.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualServer.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {
// Messages noted by Recording. The test empties it before each step, so a comparison covers just
// what that step caused.
std::vector<UINT> g_seen;

LRESULT CALLBACK Recording(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_SIZE || message == WM_CLOSE || message == WM_DESTROY)
        g_seen.push_back(message);
    // Each message still goes on to the default procedure, so recording does not change how the
    // window behaves.
    return DefWindowProcA(window, message, wparam, lparam);
}

// Takes messages until the condition holds; false after a few seconds without it.
template <class Condition>
bool PumpUntil(Condition condition)
{
    // 500 rounds with a 10 ms sleep give at least five seconds. The queue is emptied before each
    // look at the condition, so the condition sees the effect of the messages already waiting.
    for (int attempt = 0; attempt < 500; ++attempt) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Embedding, APreviewChildFillsItsForeignParentAndFollowsIt)
{
    VirtualServer server;
    if (!server.UseForThisProcess())
        GTEST_SKIP() << "no Xvfb server, or the video already runs on another driver in this process";
    TempFolder temp;
    // Declared after temp, so it is destroyed first, while the folder it was given is still there.
    PrivateRuntimeFolder runtime(temp.Path());

    Display* x = server.display();
    Window parent = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 320, 240, 0, 0, 0);
    XMapWindow(x, parent);
    // Waits until the server has handled the creation and mapping, so the size query below finds a
    // window that exists.
    XSync(x, False);
    // The X window id itself serves as the HWND. No window of this layer stands behind it, yet
    // GetClientRect and GetParent have to work with it.
    HWND host = reinterpret_cast<HWND>(uintptr_t(parent));
    RECT hostClient{};
    ASSERT_TRUE(GetClientRect(host, &hostClient));
    EXPECT_EQ(hostClient.right, 320);
    EXPECT_EQ(hostClient.bottom, 240);

    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Recording;
    windowClass.lpszClassName = "Embedded Class";
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    HWND window = CreateWindowExA(0, "Embedded Class", "Preview", WS_CHILD | WS_VISIBLE, 0, 0, 320, 240, host, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), host);
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(x, parent, &root, &up, &children, &count));
    EXPECT_EQ(count, 1u) << "our window lives inside the parent";
    // Xlib allocates the child list and the caller frees it; it is null when there are no
    // children.
    if (children)
        XFree(children);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    SDL_Window* sdl = tw::host::SdlWindowOf(window);
    ASSERT_NE(sdl, nullptr);
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    EXPECT_NE(context, nullptr) << "the device renders into the embedded window: " << SDL_GetError();
    if (context)
        SDL_GL_DeleteContext(context);

    XResizeWindow(x, parent, 400, 300);
    XSync(x, False);
    // Drops the messages from creation, so the comparison after the resize counts only what
    // followed.
    g_seen.clear();
    ASSERT_TRUE(PumpUntil([&] {
        GetClientRect(window, &client);
        return client.right == 400 && client.bottom == 300;
    }));
    // Exactly one WM_SIZE: a second one for the same change would fail here, as would a close or
    // destroy message.
    EXPECT_EQ(g_seen, std::vector<UINT>{WM_SIZE});
    int width = 0, height = 0;
    SDL_GetWindowSize(sdl, &width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);

    // The host program closes its window: ours is destroyed with it, as a child is on Windows, without
    // being asked to close.
    g_seen.clear();
    XDestroyWindow(x, parent);
    XSync(x, False);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
    // The equality also rules out WM_CLOSE, which a window procedure could answer by keeping the
    // window open.
    EXPECT_EQ(g_seen, std::vector<UINT>{WM_DESTROY});
}
}  // namespace
