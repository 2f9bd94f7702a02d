// A window inside another program's X11 window, as a preview runs: the parent is made by this test on an
// X server of its own (Xvfb).
#include "platform/win/host_window.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <X11/Xlib.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {
std::vector<UINT> g_seen;

LRESULT CALLBACK Recording(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_SIZE || message == WM_CLOSE)
        g_seen.push_back(message);
    if (message == WM_CLOSE)
        return 0;
    return DefWindowProcA(window, message, wparam, lparam);
}

bool Exists(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0;
}

// An Xvfb server on a display number nobody uses, for as long as the object lives.
class VirtualServer {
public:
    VirtualServer()
    {
        for (int number = 87; number < 187 && !m_display; ++number) {
            if (Exists("/tmp/.X11-unix/X" + std::to_string(number)) || Exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            std::string name = ":" + std::to_string(number);
            pid_t pid = fork();
            if (pid == 0) {
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", nullptr);
                _exit(127);
            }
            if (pid < 0)
                return;
            m_pid = pid;
            // The server is up once a client can connect; give it a few seconds at most.
            for (int attempt = 0; attempt < 100 && !m_display; ++attempt) {
                if (waitpid(pid, nullptr, WNOHANG) == pid) {
                    m_pid = 0;
                    break;
                }
                m_display = XOpenDisplay(name.c_str());
                if (!m_display)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (m_display)
                m_name = name;
            else
                Stop();
        }
    }
    ~VirtualServer()
    {
        if (m_display)
            XCloseDisplay(m_display);
        Stop();
    }
    Display* display() const { return m_display; }
    const std::string& name() const { return m_name; }

private:
    void Stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = 0;
        }
    }
    pid_t m_pid = 0;
    Display* m_display = nullptr;
    std::string m_name;
};

// Takes messages until the condition holds; false after a few seconds without it.
template <class Condition>
bool PumpUntil(Condition condition)
{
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
    if (SDL_WasInit(SDL_INIT_VIDEO))
        GTEST_SKIP() << "the video already runs on another driver in this process";
    VirtualServer server;
    if (!server.display())
        GTEST_SKIP() << "no Xvfb server could start";
    setenv("DISPLAY", server.name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    TempFolder temp;
    PrivateRuntimeFolder runtime(temp.Path());

    Display* x = server.display();
    Window parent = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 320, 240, 0, 0, 0);
    XMapWindow(x, parent);
    XSync(x, False);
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
    g_seen.clear();
    ASSERT_TRUE(PumpUntil([&] {
        GetClientRect(window, &client);
        return client.right == 400 && client.bottom == 300;
    }));
    EXPECT_EQ(g_seen, std::vector<UINT>{WM_SIZE});
    int width = 0, height = 0;
    SDL_GetWindowSize(sdl, &width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);

    // The host program closes its window: ours is asked to close.
    XDestroyWindow(x, parent);
    XSync(x, False);
    ASSERT_TRUE(PumpUntil([&] { return !g_seen.empty() && g_seen.back() == UINT(WM_CLOSE); }));
    DestroyWindow(window);
}
}  // namespace
