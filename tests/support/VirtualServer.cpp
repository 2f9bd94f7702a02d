/*
 * Starts an Xvfb server of its own for a test and acts on it as an X client. The constructor looks
 * for a free display number, forks the server and keeps trying to connect; m_display stays null if
 * no server came up, so tests must check for that before using the input and window methods.
 * UseForThisProcess points SDL at the server, and the other methods fake input, make windows,
 * resize the screen or inspect windows. Most of them finish with Sync, so the server has handled
 * the requests before the test goes on.
 */
#include "tests/support/VirtualServer.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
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
    // Starts at a number from 100 to 899 and tries up to 100 in a row, passing over those with a
    // socket or lock file.
    for (int step = 0; step < 100 && !m_display; ++step) {
        int number = first + step;
        if (Exists("/tmp/.X11-unix/X" + std::to_string(number)) || Exists("/tmp/.X" + std::to_string(number) + "-lock"))
            continue;
        std::string name = ":" + std::to_string(number);
        pid_t pid = fork();
        if (pid == 0) {
            // The server ends with the test, however the test ends, and keeps off the test's output (a
            // test runner waits for the end of that).
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int quiet = open("/dev/null", O_RDWR);
            dup2(quiet, 0);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr);
            // _exit skips the exit handlers and buffered output that the child copied from the
            // test process.
            _exit(127);
        }
        if (pid < 0)
            return;
        m_pid = pid;
        // The server is up once a client can connect; give it a few seconds at most.
        for (int attempt = 0; attempt < 100 && !m_display; ++attempt) {
            // The server ended by itself, for instance because another took the number first or
            // Xvfb could not be run; the next number is tried.
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                m_pid = 0;
                break;
            }
            m_display = XOpenDisplay(name.c_str());
            // 100 attempts 50 ms apart make about five seconds.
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
    // The connection is closed while the server still runs, because Xlib by default ends the
    // process when a connection breaks.
    if (m_display)
        XCloseDisplay(m_display);
    Stop();
}

bool VirtualServer::UseForThisProcess() const
{
    // SDL picks its driver and display when video starts, so changing the variables later would
    // have no effect.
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

// Keys go down in the order given and come up in reverse, as a chord is typed: for Control and C,
// C is released first and Control is held throughout.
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

// XSync waits until the server has processed everything sent, where a flush would only send it.
void VirtualServer::Sync() const { XSync(m_display, False); }

unsigned long VirtualServer::CreateWindow(int width, int height) const
{
    ::Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, unsigned(width),
                                          unsigned(height), 0, 0, 0);
    XMapWindow(m_display, window);
    Sync();
    return window;
}

void VirtualServer::Focus(unsigned long window) const
{
    // A window of 0 gives the focus to the root window.
    XSetInputFocus(m_display, window ? window : DefaultRootWindow(m_display), RevertToPointerRoot, CurrentTime);
    Sync();
}

bool VirtualServer::SetScreenSize(int width, int height) const
{
    ::Window root = DefaultRootWindow(m_display);
    // The server answers a client as the RandR version it asked for.
    int major = 0, minor = 0;
    // Modes and CRTCs can be set by a client only from RandR 1.2 on.
    if (!XRRQueryVersion(m_display, &major, &minor) || major < 1 || (major == 1 && minor < 2))
        return false;
    XRRScreenResources* resources = XRRGetScreenResources(m_display, root);
    if (!resources || resources->ncrtc < 1 || resources->noutput < 1) {
        if (resources)
            XRRFreeScreenResources(resources);
        return false;
    }
    // Xvfb offers only its screen's size: a mode of the new size is made first.
    std::string name = std::to_string(width) + "x" + std::to_string(height);
    XRRModeInfo info{};
    info.width = unsigned(width);
    info.height = unsigned(height);
    // Without blanking, the totals equal the visible size, so this clock means 60 frames a second.
    info.dotClock = uint64_t(width) * uint64_t(height) * 60;
    info.hTotal = unsigned(width);
    info.vTotal = unsigned(height);
    info.name = name.data();
    info.nameLength = unsigned(name.size());
    // The current rotation and outputs are read so that the new configuration changes the mode
    // alone.
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(m_display, resources, resources->crtcs[0]);
    RRMode mode = XRRCreateMode(m_display, root, &info);
    // A CRTC accepts a mode only if its outputs list it.
    XRRAddOutputMode(m_display, resources->outputs[0], mode);
    // The screen must hold the CRTC at every step: at its largest while the CRTC changes.
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    XRRGetScreenSizeRange(m_display, root, &minWidth, &minHeight, &maxWidth, &maxHeight);
    auto setScreen = [&](int w, int h) {
        // At 96 dpi, 960 pixels are 10 inches or 254 mm.
        int millimetres = 254 * w / 960;  // 96 dpi
        XRRSetScreenSize(m_display, root, w, h, millimetres, millimetres * h / w);
    };
    setScreen(maxWidth, maxHeight);
    Status set = XRRSetCrtcConfig(m_display, resources, resources->crtcs[0], CurrentTime, 0, 0, mode, crtc->rotation,
                                  crtc->outputs, crtc->noutput);
    // The screen shrinks only once the CRTC has the new mode; a CRTC reaching past the screen
    // would be refused.
    if (set == Success)
        setScreen(width, height);
    XRRFreeCrtcInfo(crtc);
    XRRFreeScreenResources(resources);
    Sync();
    return set == Success;
}

namespace {
// Held outside the class because an X error handler is a plain function with no argument for the
// caller's data.
int g_lastError = 0;
int NoteError(Display*, XErrorEvent* event)
{
    g_lastError = event->error_code;
    return 0;
}
}  // namespace

// Returns -1 when the window cannot be queried, for example because it is gone. The size reported
// is that of the bottom-most child, or zero when there are no children.
int VirtualServer::ChildCount(unsigned long window, int* firstWidth, int* firstHeight) const
{
    // Errors from earlier requests arrive now, under the old handler, and are not mistaken for
    // this query's.
    Sync();
    g_lastError = 0;
    // Xlib's default handler would end the process on a bad window.
    auto previous = XSetErrorHandler(NoteError);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    Status ok = XQueryTree(m_display, window, &root, &parent, &children, &count);
    XWindowAttributes first{};
    if (ok && count > 0)
        XGetWindowAttributes(m_display, children[0], &first);
    // Collects late errors while NoteError is still installed.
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
    // Clearing m_pid makes a second call do nothing, and waiting for the server leaves no zombie
    // behind.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
}
