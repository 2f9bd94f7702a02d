#include "platform/win/display.h"
#include "platform/win/host_cursor.h"
#include "platform/win/host_geometry.h"
#include "platform/win/host_sdl_window.h"
#include "platform/win/host_window.h"
#include "platform/win/message.h"
#include "platform/win/window_table.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {
using tw::host::WindowEntry;

struct HostWindow {
    SDL_Window* sdl = nullptr;
    bool fullScreen = false;
    std::deque<std::pair<int, int>> ownSizes;  // sizes the layer set that SDL has not echoed yet
    // A child of another program's X11 window: our X11 window inside it, and that parent.
    ::Window x11Child = 0;
    ::Window x11Parent = 0;
    bool followsParent = false;  // made to fill the parent, it keeps filling it
};

std::map<HWND, HostWindow>& Hosts()
{
    static std::map<HWND, HostWindow> hosts;
    return hosts;
}

WindowEntry* Local(HWND window)
{
    WindowEntry* entry = tw::host::FindWindowEntry(window);
    return entry && !entry->remote ? entry : nullptr;
}

bool g_xOpened = false;  // the connection below was asked for, so its events are read as the loop pumps

// The layer's own connection to the X server, for the foreign windows and the root window's size; null
// without one.
Display* XConnection()
{
    static Display* display = XOpenDisplay(nullptr);
    g_xOpened = true;
    return display;
}

// The primary display as WM_DISPLAYCHANGE describes it.
struct DesktopMode {
    int width = 0, height = 0, bits = 0;
    bool operator==(const DesktopMode&) const = default;
};
DesktopMode g_desktop;
bool g_desktopKnown = false;
// On X11 the root window's size, followed through its ConfigureNotify: SDL keeps the size it saw at start.
int g_rootWidth = 0, g_rootHeight = 0;

int g_xError = 0;
int RecordXError(Display*, XErrorEvent* event)
{
    g_xError = event->error_code;
    return 0;
}

// Turns X errors of the calls in its scope into a result instead of ending the process.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display) : display_(display)
    {
        XSync(display_, False);
        g_xError = 0;
        previous_ = XSetErrorHandler(RecordXError);
    }
    ~XErrorTrap() { XSetErrorHandler(previous_); }
    bool Failed()
    {
        XSync(display_, False);
        return g_xError != 0;
    }

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

// Every X11 window the layer made inside another program's window. Such a window can vanish at any
// moment (its host ends), while the device still draws into it: the errors about it are expected.
std::set<::Window>& EmbeddedWindows()
{
    static std::set<::Window> windows;
    return windows;
}

int (*g_previousXErrorHandler)(Display*, XErrorEvent*) = nullptr;
int IgnoreVanishedWindows(Display* display, XErrorEvent* event)
{
    if (EmbeddedWindows().count(event->resourceid))
        return 0;
    return g_previousXErrorHandler ? g_previousXErrorHandler(display, event) : 0;
}

// Installed once, over the handlers of SDL and Xlib, which end the process.
void TolerateVanishedWindows()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    g_previousXErrorHandler = XSetErrorHandler(IgnoreVanishedWindows);
}

bool IsX11Driver()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

RECT ClientRectOnScreen(HWND window)
{
    POINT origin = tw::host::ClientOrigin(window);
    SIZE size = tw::host::ClientSize(window);
    return {origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
}

// A popup without a frame that covers a whole display is shown full screen on that display.
int FullScreenDisplay(const WindowEntry& entry)
{
    if (entry.style & (WS_CHILD | WS_CAPTION | WS_THICKFRAME))
        return -1;
    for (int display = 0; display < tw::host::DisplayCount(); ++display) {
        RECT bounds = tw::host::DisplayBounds(display);
        if (entry.rect.left <= bounds.left && entry.rect.top <= bounds.top && entry.rect.right >= bounds.right &&
            entry.rect.bottom >= bounds.bottom)
            return display;
    }
    return -1;
}

void ApplyMinimumSize(HWND window, HostWindow& host)
{
    WindowEntry* entry = Local(window);
    if (!entry || !(entry->style & WS_THICKFRAME))
        return;
    MINMAXINFO limits{};
    limits.ptMinTrackSize = {1, 1};
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    entry = Local(window);
    if (!entry)
        return;
    RECT insets = tw::host::FrameInsets(entry->style, entry->exStyle, entry->menu != nullptr);
    int width = std::max<int>(1, limits.ptMinTrackSize.x - insets.left - insets.right);
    int height = std::max<int>(1, limits.ptMinTrackSize.y - insets.top - insets.bottom);
    // The minimum holds for the user's sizing only, as on Windows: a smaller size that the program set
    // stays, so SDL must not grow the window to the minimum by itself.
    int currentWidth = 0, currentHeight = 0;
    SDL_GetWindowSize(host.sdl, &currentWidth, &currentHeight);
    SDL_SetWindowMinimumSize(host.sdl, std::min(width, currentWidth), std::min(height, currentHeight));
}

void NoteOwnSize(HostWindow& host, int width, int height)
{
    host.ownSizes.emplace_back(width, height);
    if (host.ownSizes.size() > 16)
        host.ownSizes.pop_front();
}

bool CreateForeignChild(HWND window, WindowEntry& entry, HostWindow& host)
{
    Display* display = XConnection();
    if (!display)
        return false;
    ::Window parent = static_cast<::Window>(reinterpret_cast<uintptr_t>(entry.parent));
    // Before the trap below, which puts back the handler it found.
    TolerateVanishedWindows();
    XErrorTrap trap(display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, parent, &attributes) || trap.Failed())
        return false;
    // The window keeps the rectangle asked for, the parent clipping it; a preview asks for the whole
    // parent and then follows the parent's size.
    RECT& rect = entry.rect;
    int width = std::max<int>(1, rect.right - rect.left);
    int height = std::max<int>(1, rect.bottom - rect.top);
    host.followsParent = rect.left == 0 && rect.top == 0 && width == attributes.width && height == attributes.height;
    ::Window child = XCreateSimpleWindow(display, parent, int(rect.left), int(rect.top), unsigned(width),
                                         unsigned(height), 0, 0, 0);
    EmbeddedWindows().insert(child);
    XSelectInput(display, parent, StructureNotifyMask);
    XMapWindow(display, child);
    if (trap.Failed()) {
        XDestroyWindow(display, child);
        XSync(display, False);
        return false;
    }
    SDL_Window* sdl = SDL_CreateWindowFrom(reinterpret_cast<void*>(uintptr_t(child)));
    if (!sdl) {
        std::fprintf(stderr, "tidewren: cannot use the embedded window: %s\n", SDL_GetError());
        XDestroyWindow(display, child);
        XSync(display, False);
        return false;
    }
    // SDL hears of a window it was handed only what its own connection asks for: the input and the focus
    // (the structure, which the parent decides, is followed on the layer's connection).
    SDL_SysWMinfo system;
    SDL_VERSION(&system.version);
    if (SDL_GetWindowWMInfo(sdl, &system) && system.subsystem == SDL_SYSWM_X11) {
        XSelectInput(system.info.x11.display, child,
                     FocusChangeMask | EnterWindowMask | LeaveWindowMask | ExposureMask | ButtonPressMask |
                         ButtonReleaseMask | PointerMotionMask | KeyPressMask | KeyReleaseMask);
        XFlush(system.info.x11.display);
    }
    host.sdl = sdl;
    host.x11Child = child;
    host.x11Parent = parent;
    (void)window;
    return true;
}
}  // namespace

namespace tw::host {
bool EnsureVideo()
{
    static int started = -1;
    if (started >= 0)
        return started == 1 && SDL_WasInit(SDL_INIT_VIDEO);
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : 0;
    if (!started)
        std::fprintf(stderr, "tidewren: no video: %s\n", SDL_GetError());
    else
        // The GL driver stays loaded for the process: SDL would unload it with the last window, and a window
        // made again (a mode switch, the next window of a test) would load it afresh.
        SDL_GL_LoadLibrary(nullptr);
    // The device draws into its own framebuffer with its own depth and stencil; a window only shows
    // the frame, so its framebuffer is colour alone.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    return started == 1;
}

bool CreateHostWindow(HWND window)
{
    WindowEntry* entry = Local(window);
    if (!entry)
        return false;
    bool foreignParent = (entry->style & WS_CHILD) && !FindWindowEntry(entry->parent);
    if ((entry->style & WS_CHILD) && !foreignParent)
        return true;
    if (!EnsureVideo())
        return false;
    HostWindow host;
    if (foreignParent && IsX11Driver()) {
        if (!CreateForeignChild(window, *entry, host))
            return false;
    } else {
        // Without X11 (the offscreen driver) a foreign parent cannot hold us: the child stands alone.
        Uint32 flags = SDL_WINDOW_OPENGL | (entry->visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
        if (!(entry->style & (WS_CAPTION | WS_THICKFRAME)))
            flags |= SDL_WINDOW_BORDERLESS;
        if (entry->style & WS_THICKFRAME)
            flags |= SDL_WINDOW_RESIZABLE;
        if (entry->exStyle & WS_EX_TOPMOST)
            flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        if (entry->minimised)
            flags |= SDL_WINDOW_MINIMIZED;
        RECT client = ClientRectOnScreen(window);
        int width = std::max<int>(1, client.right - client.left);
        int height = std::max<int>(1, client.bottom - client.top);
        host.sdl = SDL_CreateWindow(entry->title.c_str(), client.left, client.top, width, height, flags);
        // A display without OpenGL (an 8-bit X server has no GLX) still gets its window: the Direct3D
        // layer reports that it cannot render there.
        if (!host.sdl)
            host.sdl = SDL_CreateWindow(entry->title.c_str(), client.left, client.top, width, height,
                                        flags & ~Uint32(SDL_WINDOW_OPENGL));
        if (!host.sdl) {
            std::fprintf(stderr, "tidewren: cannot make a window: %s\n", SDL_GetError());
            return false;
        }
        NoteOwnSize(host, width, height);
    }
    RegisterSdlWindow(window, host.sdl);
    HostWindow& kept = Hosts()[window] = std::move(host);
    ApplyMinimumSize(window, kept);
    SyncHostWindow(window);
    RefreshCursor();
    return true;
}

void DestroyHostWindow(HWND window)
{
    auto found = Hosts().find(window);
    if (found == Hosts().end())
        return;
    HostWindow host = std::move(found->second);
    Hosts().erase(found);
    UnregisterSdlWindow(window);
    if (host.sdl)
        SDL_DestroyWindow(host.sdl);
    if (host.x11Child && XConnection()) {
        XErrorTrap trap(XConnection());
        XDestroyWindow(XConnection(), host.x11Child);
        trap.Failed();
    }
}

void SyncHostWindow(HWND window)
{
    WindowEntry* entry = Local(window);
    auto found = Hosts().find(window);
    if (!entry || found == Hosts().end() || !found->second.sdl)
        return;
    HostWindow& host = found->second;
    SDL_Window* sdl = host.sdl;
    SDL_SetWindowTitle(sdl, entry->title.c_str());
    if (host.x11Child) {
        // An embedded child only follows its parent; it is shown or hidden.
        if (entry->visible)
            SDL_ShowWindow(sdl);
        else
            SDL_HideWindow(sdl);
        return;
    }
    SDL_SetWindowBordered(sdl, (entry->style & (WS_CAPTION | WS_THICKFRAME)) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(sdl, (entry->style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(sdl, (entry->exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
    int display = FullScreenDisplay(*entry);
    bool fullScreen = display >= 0;
    if (fullScreen != host.fullScreen) {
        if (fullScreen) {
            RECT bounds = DisplayBounds(display);
            SDL_SetWindowPosition(sdl, bounds.left, bounds.top);
            NoteOwnSize(host, bounds.right - bounds.left, bounds.bottom - bounds.top);
            // Without a window manager nobody else sizes a full-screen X11 window.
            SDL_SetWindowSize(sdl, bounds.right - bounds.left, bounds.bottom - bounds.top);
        }
        SDL_SetWindowFullscreen(sdl, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        host.fullScreen = fullScreen;
    }
    if (!fullScreen && !entry->minimised && !entry->maximised) {
        RECT client = ClientRectOnScreen(window);
        int width = std::max<int>(1, client.right - client.left);
        int height = std::max<int>(1, client.bottom - client.top);
        int currentWidth = 0, currentHeight = 0;
        SDL_GetWindowSize(sdl, &currentWidth, &currentHeight);
        if (currentWidth != width || currentHeight != height) {
            NoteOwnSize(host, width, height);
            SDL_SetWindowSize(sdl, width, height);
        }
        int x = 0, y = 0;
        SDL_GetWindowPosition(sdl, &x, &y);
        if (x != client.left || y != client.top)
            SDL_SetWindowPosition(sdl, client.left, client.top);
    }
    Uint32 flags = SDL_GetWindowFlags(sdl);
    if (entry->visible && (flags & SDL_WINDOW_HIDDEN))
        SDL_ShowWindow(sdl);
    else if (!entry->visible && !(flags & SDL_WINDOW_HIDDEN))
        SDL_HideWindow(sdl);
    if (entry->visible) {
        flags = SDL_GetWindowFlags(sdl);
        if (entry->minimised && !(flags & SDL_WINDOW_MINIMIZED))
            SDL_MinimizeWindow(sdl);
        else if (!entry->minimised && entry->maximised && !(flags & SDL_WINDOW_MAXIMIZED))
            SDL_MaximizeWindow(sdl);
        else if (!entry->minimised && !entry->maximised && (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)))
            SDL_RestoreWindow(sdl);
    }
    ApplyMinimumSize(window, host);
}

HWND WindowOfSdlWindow(uint32_t sdlWindowId)
{
    for (const auto& [window, host] : Hosts())
        if (host.sdl && SDL_GetWindowID(host.sdl) == sdlWindowId)
            return window;
    return nullptr;
}

bool IsEchoOfOwnResize(HWND window, int width, int height)
{
    auto found = Hosts().find(window);
    if (found == Hosts().end())
        return false;
    HostWindow& host = found->second;
    if (host.fullScreen || host.x11Child)
        return true;  // sized by the display or by the parent, never by the user
    auto echo = std::find(host.ownSizes.begin(), host.ownSizes.end(), std::make_pair(width, height));
    if (echo == host.ownSizes.end())
        return false;
    host.ownSizes.erase(host.ownSizes.begin(), echo + 1);
    return true;
}

bool ForeignWindowSize(HWND foreign, SIZE* size)
{
    Display* display = XConnection();
    uintptr_t number = reinterpret_cast<uintptr_t>(foreign);
    if (!display || !number || number > 0xFFFFFFFFu)
        return false;
    XErrorTrap trap(display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, static_cast<::Window>(number), &attributes) || trap.Failed())
        return false;
    *size = {attributes.width, attributes.height};
    return true;
}

void PumpForeignParents()
{
    Display* display = g_xOpened ? XConnection() : nullptr;
    if (!display)
        return;
    std::vector<HWND> orphans;
    while (XPending(display)) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == ConfigureNotify && event.xconfigure.window == DefaultRootWindow(display)) {
            g_rootWidth = event.xconfigure.width;
            g_rootHeight = event.xconfigure.height;
            continue;
        }
        for (auto& [window, host] : Hosts()) {
            if (!host.x11Child)
                continue;
            if (event.type == ConfigureNotify && event.xconfigure.window == host.x11Parent && host.followsParent) {
                int width = std::max(1, event.xconfigure.width);
                int height = std::max(1, event.xconfigure.height);
                int currentWidth = 0, currentHeight = 0;
                SDL_GetWindowSize(host.sdl, &currentWidth, &currentHeight);
                if (currentWidth != width || currentHeight != height)
                    SDL_SetWindowSize(host.sdl, width, height);
                HWND target = window;
                WindowEntry* entry = Local(target);
                int type = entry && entry->minimised ? SIZE_MINIMIZED : SIZE_RESTORED;
                ApplyWindowRect(target, {0, 0, width, height}, type, true);
                break;
            }
            if (event.type == DestroyNotify && event.xdestroywindow.window == host.x11Parent) {
                // The host program closed its window, and the server took ours with it.
                host.x11Child = 0;
                orphans.push_back(window);
                break;
            }
        }
    }
    // As with a parent destroyed on Windows: the window is destroyed, without being asked to close.
    for (HWND window : orphans)
        DestroyWindow(window);
}

void FocusHostWindow(HWND window)
{
    if (SDL_Window* sdl = SdlWindowOf(window))
        SDL_SetWindowInputFocus(sdl);
}

void PumpDisplayChanges()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || Hosts().empty())
        return;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return;
    if (IsX11Driver() && !g_rootWidth)
        if (Display* display = XConnection()) {
            ::Window root = DefaultRootWindow(display);
            XSelectInput(display, root, StructureNotifyMask);
            XWindowAttributes attributes{};
            XGetWindowAttributes(display, root, &attributes);
            g_rootWidth = attributes.width;
            g_rootHeight = attributes.height;
        }
    DesktopMode now{g_rootWidth ? g_rootWidth : mode.w, g_rootWidth ? g_rootHeight : mode.h,
                    int(SDL_BITSPERPIXEL(mode.format))};
    bool changed = g_desktopKnown && !(now == g_desktop);
    g_desktop = now;
    g_desktopKnown = true;
    if (!changed)
        return;
    for (HWND window : LocalTopLevelWindows())
        if (Local(window))
            SendMessageA(window, WM_DISPLAYCHANGE, WPARAM(now.bits), MAKELPARAM(now.width, now.height));
}

void LeaveFullScreenForBox()
{
    for (auto& [window, host] : Hosts()) {
        if (!host.sdl)
            continue;
        if (host.fullScreen) {
            SDL_SetWindowFullscreen(host.sdl, 0);
            host.fullScreen = false;
        }
        SDL_SetWindowAlwaysOnTop(host.sdl, SDL_FALSE);
    }
}
}  // namespace tw::host
