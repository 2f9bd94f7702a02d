// SDL's events made into window messages.
#include "platform/win/host_events.h"

#include "platform/win/clock.h"
#include "platform/win/cursor.h"
#include "platform/win/host_clock.h"
#include "platform/win/host_geometry.h"
#include "platform/win/host_sdl_window.h"
#include "platform/win/keys.h"
#include "platform/win/window_table.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

namespace {
using tw::host::WindowEntry;

constexpr int64_t kResizeQuietNs = 150 * 1000000;  // a user resize ends after this long without a change

Uint32 g_wakeEvent = 0;
std::atomic<std::thread::id> g_loopThread;  // the thread that pumps: its own posts need no wake-up
DWORD g_lastKeyDown = 0;  // serial of the last key-down, which SDL's text events belong to

// The time is in nanoseconds of CurrentClock, the same clock that EndQuietResizes and
// HostEventDeadline compare it with.
struct Sizing {
    int64_t lastChange = 0;
};
// An entry stands for a WM_ENTERSIZEMOVE whose WM_EXITSIZEMOVE is still to come. If the window
// goes away in between, PumpHostEvents drops the entry without a message.
std::map<HWND, Sizing> g_sizing;  // windows in a user resize

// The result of the first call holds for the process, so a failed start is not tried again. If
// SDL's events already run, only the wake event is registered.
bool EnsureEvents()
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        started = SDL_WasInit(SDL_INIT_EVENTS) || SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
        if (started)
            g_wakeEvent = SDL_RegisterEvents(1);
    });
    return started;
}

// Null for an unknown window or one of another process. It is also asked again after SendMessageA,
// because the handler may have destroyed the window.
WindowEntry* Local(HWND window)
{
    WindowEntry* entry = tw::host::FindWindowEntry(window);
    return entry && !entry->remote ? entry : nullptr;
}

MSG Make(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return tw::host::MakeMessage(window, message, wparam, lparam);
}

// A window that takes mouse and key messages: one of this process, not disabled.
bool TakesInput(HWND window)
{
    WindowEntry* entry = Local(window);
    return entry && !(entry->style & WS_DISABLED);
}

// Reads the state that OnKey and OnButton record, so they must update it first: a left press then
// carries MK_LBUTTON and its release does not.
WPARAM MouseKeys()
{
    WPARAM keys = 0;
    if (tw::host::KeyDown(VK_LBUTTON))
        keys |= MK_LBUTTON;
    if (tw::host::KeyDown(VK_RBUTTON))
        keys |= MK_RBUTTON;
    if (tw::host::KeyDown(VK_MBUTTON))
        keys |= MK_MBUTTON;
    if (tw::host::KeyDown(VK_SHIFT))
        keys |= MK_SHIFT;
    if (tw::host::KeyDown(VK_CONTROL))
        keys |= MK_CONTROL;
    return keys;
}

// The first top-level window of this process: the one a request to quit goes to.
HWND MainWindow()
{
    std::vector<HWND> windows = tw::host::LocalTopLevelWindows();
    return windows.empty() ? nullptr : windows.front();
}

// Works from the key's symbol, so the keyboard layout decides, not the key's position. The
// extended flag tells apart keys that share a code, such as keypad Enter and the main one. The
// result is 0 for a key without a match, which OnKey then ignores.
int VirtualKey(const SDL_Keysym& key, bool* extended)
{
    *extended = false;
    SDL_Keycode code = key.sym;
    // SDL's letter codes are lower case and the virtual keys upper case: SDLK_c gives 'A' + 2,
    // which is 'C'.
    if (code >= SDLK_a && code <= SDLK_z)
        return 'A' + (code - SDLK_a);
    if (code >= SDLK_0 && code <= SDLK_9)
        return '0' + (code - SDLK_0);
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return VK_F1 + (code - SDLK_F1);
    // SDL numbers keypad 0 after keypad 9, so it is outside this run and has its own case below.
    // Keypad 5 gives VK_NUMPAD0 + 1 + 4.
    if (code >= SDLK_KP_1 && code <= SDLK_KP_9)
        return VK_NUMPAD0 + 1 + (code - SDLK_KP_1);
    auto ext = [&](int vk) {
        *extended = true;
        return vk;
    };
    switch (code) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_KP_ENTER: return ext(VK_RETURN);
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return ext(VK_PRIOR);
    case SDLK_PAGEDOWN: return ext(VK_NEXT);
    case SDLK_END: return ext(VK_END);
    case SDLK_HOME: return ext(VK_HOME);
    case SDLK_LEFT: return ext(VK_LEFT);
    case SDLK_UP: return ext(VK_UP);
    case SDLK_RIGHT: return ext(VK_RIGHT);
    case SDLK_DOWN: return ext(VK_DOWN);
    case SDLK_INSERT: return ext(VK_INSERT);
    case SDLK_DELETE: return ext(VK_DELETE);
    case SDLK_PRINTSCREEN: return ext(VK_SNAPSHOT);
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_LSHIFT: return VK_LSHIFT;
    case SDLK_RSHIFT: return VK_RSHIFT;
    case SDLK_LCTRL: return VK_LCONTROL;
    case SDLK_RCTRL: return ext(VK_RCONTROL);
    case SDLK_LALT: return VK_LMENU;
    case SDLK_RALT: return ext(VK_RMENU);
    case SDLK_LGUI: return ext(VK_LWIN);
    case SDLK_RGUI: return ext(VK_RWIN);
    case SDLK_APPLICATION: return ext(VK_APPS);
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return ext(VK_DIVIDE);
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
    }
}

// Key messages carry the generic key: VK_SHIFT for either shift, and so on.
int GenericKey(int virtualKey)
{
    switch (virtualKey) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return virtualKey;
    }
}

void OnKey(const SDL_KeyboardEvent& event)
{
    HWND window = tw::host::WindowOfSdlWindow(event.windowID);
    bool down = event.type == SDL_KEYDOWN;
    bool extended = false;
    int specific = VirtualKey(event.keysym, &extended);
    if (!specific)
        return;
    // The key state is kept under the left or right key, while the message carries the generic
    // one.
    int key = GenericKey(specific);
    // Must be read before the state is updated: SDL reports auto-repeat as further key-downs, and
    // only the earlier state tells a repeat from a first press.
    bool wasDown = tw::host::KeyDown(specific);
    // Recorded before the window is checked, so a key released while its window is disabled does
    // not stay down.
    tw::host::SetKeyDown(specific, down);
    if (!TakesInput(window))
        return;
    bool alt = tw::host::KeyDown(VK_MENU);
    // Alt together with Ctrl is how AltGr appears on many layouts, so it counts as ordinary
    // typing. F10 and Alt itself are system keys even when pressed alone.
    bool system = (alt && !tw::host::KeyDown(VK_CONTROL)) || key == VK_F10 || key == VK_MENU;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // The low word is a repeat count of 1, bits 16 to 23 hold the low byte of SDL's scancode, 24
    // is extended, 29 Alt, 30 the previous state and 31 the release. A release sets both 30 and
    // 31, since the key was down until now. A first press with scancode 4 and no Alt gives
    // 0x00040001.
    uint32_t lparam = 1 | (uint32_t(event.keysym.scancode & 0xFF) << 16) | (extended ? 1u << 24 : 0) |
                      (alt ? 1u << 29 : 0) | (down ? (wasDown ? 1u << 30 : 0) : (3u << 30));
    DWORD serial = tw::host::QueueInput(Make(window, message, WPARAM(key), LPARAM(lparam)));
    // A release leaves the serial alone, so text that arrives after it still goes to the press.
    if (down)
        g_lastKeyDown = serial;
}

void OnButton(const SDL_MouseButtonEvent& event)
{
    HWND window = tw::host::WindowOfSdlWindow(event.windowID);
    bool down = event.type == SDL_MOUSEBUTTONDOWN;
    int key = 0;
    UINT base = 0;  // the button-down message; up is +1, double click +2
    switch (event.button) {
    case SDL_BUTTON_LEFT: key = VK_LBUTTON; base = WM_LBUTTONDOWN; break;
    case SDL_BUTTON_RIGHT: key = VK_RBUTTON; base = WM_RBUTTONDOWN; break;
    case SDL_BUTTON_MIDDLE: key = VK_MBUTTON; base = WM_MBUTTONDOWN; break;
    default: return;
    }
    // Set before MouseKeys is called, and also for a window that takes no input, so a release is
    // not missed.
    tw::host::SetKeyDown(key, down);
    // Not tested for null here: TakesInput does the same lookup and returns first when there is no
    // entry.
    WindowEntry* entry = Local(window);
    if (!TakesInput(window))
        return;
    // With CS_DBLCLKS, four quick presses give down, double click, down, double click; each
    // release is base + 1.
    UINT message = base + (down ? 0 : 1);
    // Every second click of a quick series is a double click when the class asks for them.
    if (down && event.clicks >= 2 && event.clicks % 2 == 0 && (entry->classStyle & CS_DBLCLKS))
        message = base + 2;
    tw::host::QueueInput(Make(window, message, MouseKeys(), MAKELPARAM(event.x, event.y)));
}

void OnWindowEvent(const SDL_WindowEvent& event)
{
    HWND window = tw::host::WindowOfSdlWindow(event.windowID);
    WindowEntry* entry = Local(window);
    if (!entry)
        return;
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        tw::host::QueueInput(Make(window, WM_CLOSE, 0, 0));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        // The stored rectangle is left alone while minimised, so it still has the size to return
        // to.
        if (entry->minimised)
            break;
        // SDL also reports sizes that the program set itself. Those match the current client size
        // or are recognised as echoes, and must not start a user resize.
        SIZE now = tw::host::ClientSize(window);
        if ((now.cx == event.data1 && now.cy == event.data2) ||
            tw::host::IsEchoOfOwnResize(window, event.data1, event.data2))
            break;
        auto sizing = g_sizing.find(window);
        if (sizing == g_sizing.end()) {
            // The entry is made before the message is sent, so a size event that arrives while the
            // handler runs finds it and does not send WM_ENTERSIZEMOVE twice.
            g_sizing[window].lastChange = tw::host::CurrentClock().Now();
            SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
            // The handler may have destroyed the window, so the earlier pointer can't be used any
            // more.
            entry = Local(window);
            if (!entry)
                break;
        } else {
            sizing->second.lastChange = tw::host::CurrentClock().Now();
        }
        // SDL gives the client size, while the entry's rectangle includes the frame. With insets
        // of 4 left, right and below and 24 above, a client area of 640 x 480 makes a window of
        // 648 x 508; its top left corner stays.
        RECT insets = tw::host::FrameInsets(entry->style, entry->exStyle, entry->menu != nullptr);
        RECT rect = entry->rect;
        rect.right = rect.left + insets.left + event.data1 + insets.right;
        rect.bottom = rect.top + insets.top + event.data2 + insets.bottom;
        tw::host::ApplyWindowRect(window, rect, entry->maximised ? SIZE_MAXIMIZED : SIZE_RESTORED, true);
        break;
    }
    case SDL_WINDOWEVENT_MOVED: {
        if ((entry->style & WS_CHILD) || entry->minimised)
            break;
        // SDL gives the position of the client area, so the frame's left and top insets are taken
        // off to get the window's corner. Width and height are carried over unchanged.
        RECT insets = tw::host::FrameInsets(entry->style, entry->exStyle, entry->menu != nullptr);
        LONG width = entry->rect.right - entry->rect.left;
        LONG height = entry->rect.bottom - entry->rect.top;
        entry->rect.left = event.data1 - insets.left;
        entry->rect.top = event.data2 - insets.top;
        entry->rect.right = entry->rect.left + width;
        entry->rect.bottom = entry->rect.top + height;
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!entry->minimised) {
            // The maximised flag is kept, so that a later restore knows which state to return to.
            entry->minimised = true;
            SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (!entry->maximised || entry->minimised) {
            bool wasMaximised = entry->maximised;
            entry->minimised = false;
            entry->maximised = true;
            // Saved only when coming from the normal state. A window that was maximised before it
            // was minimised already has its normal rectangle here, and saving again would lose it.
            if (!wasMaximised)
                entry->restoredRect = entry->rect;
            SIZE size = tw::host::ClientSize(window);
            SendMessageA(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(size.cx, size.cy));
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (entry->minimised || entry->maximised) {
            // Chosen before the flags change. A window both minimised and maximised comes back
            // maximised; one that is only maximised takes back its saved rectangle and becomes
            // normal.
            int type = entry->minimised && entry->maximised ? SIZE_MAXIMIZED : SIZE_RESTORED;
            if (!entry->minimised && entry->maximised) {
                entry->maximised = false;
                entry->rect = entry->restoredRect;
            }
            entry->minimised = false;
            SIZE size = tw::host::ClientSize(window);
            SendMessageA(window, WM_SIZE, WPARAM(type), MAKELPARAM(size.cx, size.cy));
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // The application is told first, then the window, then the focus. Each handler may destroy
        // the window, so it is looked up again before the next message.
        tw::host::NoteFocus(window, true);
        SetForegroundWindow(window);
        SendMessageA(window, WM_ACTIVATEAPP, TRUE, 0);
        if (Local(window))
            SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
        if (Local(window))
            SendMessageA(window, WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        tw::host::NoteFocus(window, false);
        SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
        if (Local(window))
            SendMessageA(window, WM_ACTIVATEAPP, FALSE, 0);
        if (Local(window))
            SendMessageA(window, WM_KILLFOCUS, 0, 0);
        break;
    default:
        break;
    }
}

void Translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        // The window manager's quit, or SIGINT / SIGTERM: the main window is asked to close.
        if (HWND main = MainWindow())
            tw::host::QueueInput(Make(main, WM_CLOSE, 0, 0));
        else
            PostQuitMessage(0);
        break;
    case SDL_WINDOWEVENT:
        OnWindowEvent(event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        OnKey(event.key);
        break;
    case SDL_TEXTINPUT:
        // A serial of 0 means that no key-down has been queued yet, and the text is dropped.
        if (g_lastKeyDown)
            tw::host::AttachText(g_lastKeyDown, event.text.text);
        break;
    case SDL_MOUSEMOTION:
        if (HWND window = tw::host::WindowOfSdlWindow(event.motion.windowID); TakesInput(window))
            tw::host::QueueInput(Make(window, WM_MOUSEMOVE, MouseKeys(), MAKELPARAM(event.motion.x, event.motion.y)));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        OnButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
        if (HWND window = tw::host::WindowOfSdlWindow(event.wheel.windowID); TakesInput(window)) {
            float steps = event.wheel.preciseY;
            // A flipped wheel reports the opposite sign, so it is turned back to the usual
            // direction first.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                steps = -steps;
            // Fine wheels send parts of a step: 0.5 gives 60 with a WHEEL_DELTA of 120, while
            // 0.004 rounds to 0 and sends nothing.
            int delta = int(std::lround(steps * WHEEL_DELTA));
            if (!delta)
                break;
            // The wheel's position is in screen coordinates.
            POINT origin = tw::host::ClientOrigin(window);
            LPARAM where = MAKELPARAM(origin.x + event.wheel.mouseX, origin.y + event.wheel.mouseY);
            tw::host::QueueInput(Make(window, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeys(), delta), where));
        }
        break;
    default:
        break;
    }
}

// Ends the user resizes that have been quiet long enough.
void EndQuietResizes()
{
    int64_t now = tw::host::CurrentClock().Now();
    for (auto it = g_sizing.begin(); it != g_sizing.end();) {
        // A last change 100 ms ago keeps the resize open; at 150 ms it ends.
        if (now - it->second.lastChange < kResizeQuietNs) {
            ++it;
            continue;
        }
        HWND window = it->first;
        // Removed before the message is sent, so a size change during the handler starts a new
        // resize.
        it = g_sizing.erase(it);
        if (Local(window))
            SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
    }
}
}  // namespace

namespace tw::host {
void PumpHostEvents()
{
    if (!EnsureEvents())
        return;
    // Whichever thread pumped last counts as the loop thread for WakeHostWait and OnLoopThread.
    g_loopThread = std::this_thread::get_id();
    SDL_Event event;
    // The queue is emptied completely; a wake event has done its work by ending the wait, so it is
    // not translated.
    while (SDL_PollEvent(&event))
        if (event.type != g_wakeEvent)
            Translate(event);
    // Entries of destroyed windows go first, so they can't keep HostEventDeadline returning a
    // time.
    std::erase_if(g_sizing, [](const auto& item) { return !Local(item.first); });
    EndQuietResizes();
    PumpForeignParents();
    PumpDisplayChanges();
}

void WaitHostEvents(int milliseconds)
{
    if (!EnsureEvents()) {
        // The time still passes on the clock, so a loop that waits here does not spin when SDL's
        // events can't start.
        CurrentClock().Pass(int64_t(milliseconds) * 1000000);
        return;
    }
    // With a null event SDL leaves what it finds in the queue, for the next PumpHostEvents to
    // take.
    SDL_WaitEventTimeout(nullptr, milliseconds);
}

void WakeHostWait()
{
    // Nothing is pushed when the loop thread itself posts, since it can't be waiting at that
    // moment, or before the wake event is registered.
    if (!SDL_WasInit(SDL_INIT_EVENTS) || !g_wakeEvent || std::this_thread::get_id() == g_loopThread.load())
        return;
    SDL_Event event{};
    event.type = g_wakeEvent;
    SDL_PushEvent(&event);
}

bool OnLoopThread()
{
    // Until the first pump no loop thread is known, and whichever thread asks gets true.
    std::thread::id loop = g_loopThread.load();
    return loop == std::thread::id() || loop == std::this_thread::get_id();
}

int HostEventDeadline()
{
    // With no resize open there is nothing timed to do, and -1 says so.
    if (g_sizing.empty())
        return -1;
    int64_t now = CurrentClock().Now();
    int64_t earliest = INT64_MAX;
    for (const auto& [window, sizing] : g_sizing)
        earliest = std::min(earliest, sizing.lastChange + kResizeQuietNs);
    // Rounded up to whole milliseconds, so a wait does not end just before the resize is due: 49.5
    // ms left gives 50. A time already past gives 0.
    return int(std::max<int64_t>(0, (earliest - now + 999999) / 1000000));
}
}  // namespace tw::host
