#include "tests/support/VirtualServer.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {
bool Exists(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0;
}
}  // namespace

VirtualServer::VirtualServer(int width, int height, int depth)
{
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    // Numbers by process id, so that tests running side by side seldom try the same one.
    int first = 100 + int(getpid() % 800);
    for (int step = 0; step < 100 && !m_display; ++step) {
        int number = first + step;
        if (Exists("/tmp/.X11-unix/X" + std::to_string(number)) || Exists("/tmp/.X" + std::to_string(number) + "-lock"))
            continue;
        std::string name = ":" + std::to_string(number);
        pid_t pid = fork();
        if (pid == 0) {
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr);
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

VirtualServer::~VirtualServer()
{
    if (m_display)
        XCloseDisplay(m_display);
    Stop();
}

bool VirtualServer::UseForThisProcess() const
{
    if (!m_display || SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    setenv("DISPLAY", m_name.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return true;
}

void VirtualServer::MovePointer(int x, int y) const
{
    XTestFakeMotionEvent(m_display, 0, x, y, 0);
    Sync();
}

void VirtualServer::PressKeys(std::initializer_list<KeySym> keys) const
{
    for (KeySym key : keys)
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), True, 0);
    for (auto key = keys.end(); key != keys.begin();) {
        --key;
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, *key), False, 0);
    }
    Sync();
}

void VirtualServer::Sync() const { XSync(m_display, False); }

namespace {
int g_lastError = 0;
int NoteError(Display*, XErrorEvent* event)
{
    g_lastError = event->error_code;
    return 0;
}
}  // namespace

int VirtualServer::ChildCount(unsigned long window, int* firstWidth, int* firstHeight) const
{
    Sync();
    g_lastError = 0;
    auto previous = XSetErrorHandler(NoteError);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    Status ok = XQueryTree(m_display, window, &root, &parent, &children, &count);
    XWindowAttributes first{};
    if (ok && count > 0)
        XGetWindowAttributes(m_display, children[0], &first);
    Sync();
    if (firstWidth)
        *firstWidth = first.width;
    if (firstHeight)
        *firstHeight = first.height;
    XSetErrorHandler(previous);
    if (children)
        XFree(children);
    return ok && !g_lastError ? int(count) : -1;
}

void VirtualServer::Stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
}
