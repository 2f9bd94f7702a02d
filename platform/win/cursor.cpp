/*
 * Cursor calls first record what was asked in one process-wide state, then push it to SDL. Apply
 * picks the cursor to display, giving the device's cursor precedence over the current handle and
 * its show count, while ApplyClip turns the clip's screen rectangle into a mouse rectangle for
 * each local window. Before SDL's video runs, the state is still kept, and RefreshCursor pushes
 * both parts of it again.
 */
#include "platform/win/cursor.h"

#include "platform/win/host_cursor.h"
#include "platform/win/host_geometry.h"
#include "platform/win/display.h"
#include "platform/win/host_sdl_window.h"
#include "platform/win/host_window.h"
#include "platform/win/window_table.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <map>
#include <optional>

namespace {
struct CursorState {
    HCURSOR current = reinterpret_cast<HCURSOR>(uintptr_t(32512));  // IDC_ARROW
    // Hides and shows must balance: two hides give -2, and one show after them gives -1, which is
    // still hidden.
    int showCount = 0;
    SDL_Cursor* device = nullptr;
    // While set, device decides alone, and a null device hides the cursor; current and showCount
    // keep changing underneath.
    bool deviceShown = false;
    std::optional<RECT> clip;
    POINT lastPosition{0, 0};
    std::map<uintptr_t, SDL_Cursor*> system;  // made on first use, kept for the process
};

CursorState& State()
{
    static CursorState state;
    return state;
}

bool IsSystemCursor(uintptr_t id) { return id >= 32512 && id <= 32649; }

// An id in the system range without a case here, such as 32516, gets the arrow.
SDL_SystemCursor SdlKind(uintptr_t id)
{
    switch (id) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
    case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648: return SDL_SYSTEM_CURSOR_NO;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

SDL_Cursor* SystemCursor(HCURSOR cursor)
{
    uintptr_t id = reinterpret_cast<uintptr_t>(cursor);
    auto& made = State().system;
    auto found = made.find(id);
    if (found != made.end())
        return found->second;
    // A failed creation is stored as null too, so it is not tried again for that id.
    SDL_Cursor* sdl = SDL_CreateSystemCursor(SdlKind(id));
    made[id] = sdl;
    return sdl;
}

void Apply()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    CursorState& state = State();
    SDL_Cursor* shown = nullptr;
    if (state.deviceShown)
        shown = state.device;
    else if (state.showCount >= 0 && state.current)
        shown = SystemCursor(state.current);
    // Drivers without cursors (the offscreen one) make none; the state above still answers.
    if (shown)
        SDL_SetCursor(shown);
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void ApplyClip()
{
    const CursorState& state = State();
    for (HWND window : tw::host::LocalWindows()) {
        SDL_Window* sdl = tw::host::SdlWindowOf(window);
        if (!sdl)
            continue;
        if (!state.clip) {
            SDL_SetWindowMouseRect(sdl, nullptr);
            continue;
        }
        // SDL takes the mouse rectangle relative to the client area, so the clip is cut in screen
        // coordinates and then shifted by the origin. A clip from x 100 to 500 over a client area
        // from 300 to 1100 leaves 300 to 500, passed as x 0 and width 200.
        POINT origin = tw::host::ClientOrigin(window);
        SIZE size = tw::host::ClientSize(window);
        LONG left = std::max(state.clip->left, origin.x), top = std::max(state.clip->top, origin.y);
        LONG right = std::min(state.clip->right, origin.x + size.cx);
        LONG bottom = std::min(state.clip->bottom, origin.y + size.cy);
        // A clip that misses the client area, or only touches its edge, leaves this window
        // unconfined.
        if (right <= left || bottom <= top) {
            SDL_SetWindowMouseRect(sdl, nullptr);
            continue;
        }
        SDL_Rect inside{int(left - origin.x), int(top - origin.y), int(right - left), int(bottom - top)};
        SDL_SetWindowMouseRect(sdl, &inside);
    }
}
}  // namespace

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // The name is a number in pointer form and is not read as text; the handle returned is the
    // same number.
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (instance || !IsSystemCursor(id))
        return nullptr;
    return reinterpret_cast<HCURSOR>(id);
}

HCURSOR SetCursor(HCURSOR cursor)
{
    CursorState& state = State();
    HCURSOR previous = state.current;
    state.current = cursor;
    if (previous != cursor)
        Apply();
    return previous;
}

HCURSOR GetCursor() { return State().current; }

int ShowCursor(BOOL show)
{
    CursorState& state = State();
    state.showCount += show ? 1 : -1;
    Apply();
    return state.showCount;
}

BOOL ClipCursor(LPCRECT rect)
{
    CursorState& state = State();
    if (rect)
        state.clip = *rect;
    else
        state.clip.reset();
    ApplyClip();
    return TRUE;
}

BOOL GetClipCursor(LPRECT rect)
{
    if (!rect)
        return FALSE;
    // The answer is the rectangle as ClipCursor got it, not the part cut to a window.
    const CursorState& state = State();
    *rect = state.clip ? *state.clip : tw::host::VirtualScreenBounds();
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    CursorState& state = State();
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        state.lastPosition = {x, y};
    }
    *point = state.lastPosition;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    // Stored even without video, so GetCursorPos can then return the point set here.
    State().lastPosition = {x, y};
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_WarpMouseGlobal(x, y);
    return TRUE;
}

namespace tw::host {
void SetDeviceCursor(SDL_Cursor* cursor)
{
    // The pointer is kept for later Apply calls, so the cursor must live until another one
    // replaces it here.
    State().device = cursor;
    Apply();
}

void ShowDeviceCursor(bool show)
{
    State().deviceShown = show;
    Apply();
}

void RefreshCursor()
{
    Apply();
    ApplyClip();
}
}  // namespace tw::host
