/*
 * Stores window rectangles and derives client areas from them by taking off a frame computed from
 * the style bits. A child's rectangle is relative to its parent's client area, so screen positions
 * come from adding up the client offsets along the parents. Moves and resizes pass through
 * ApplyWindowRect, which updates the entry, then the host window, and then sends WM_SIZE if the
 * client size or size type changed. Style changes follow the same order in SetWindowLongPtrA.
 */
#include "platform/win/window.h"

#include "platform/win/display.h"
#include "platform/win/errors.h"
#include "platform/win/host_fullscreen.h"
#include "platform/win/host_geometry.h"
#include "platform/win/host_sdl_window.h"
#include "platform/win/message.h"
#include "platform/win/window_table.h"

namespace {
using tw::host::WindowEntry;

constexpr LONG kThickFrame = 4;
constexpr LONG kThinFrame = 1;
constexpr LONG kCaption = 20;
constexpr LONG kMenuBar = 20;

// The desktop's window number: above the table's handles' range start, never made by it.
HWND const kDesktop = reinterpret_cast<HWND>(uintptr_t(0xFFFFFFFF00000001ull));

WindowEntry* Local(HWND window)
{
    WindowEntry* entry = tw::host::FindWindowEntry(window);
    return entry && !entry->remote ? entry : nullptr;
}

// Proxies fail here as well, so the calls built on this refuse windows of other instances with the
// same error as an invalid handle.
WindowEntry* LocalOrFail(HWND window)
{
    WindowEntry* entry = Local(window);
    if (!entry)
        SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
    return entry;
}

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

// The result is in the same coordinates as the stored rectangle. A window smaller than its frame
// gets an empty client area rather than a negative one: height 10 with insets of 24 above and 4
// below gives top 24 and bottom 6, so bottom is raised to 24.
RECT ClientFromWindow(const WindowEntry& entry)
{
    RECT insets = tw::host::FrameInsets(entry.style, entry.exStyle, entry.menu != nullptr);
    RECT client{entry.rect.left + insets.left, entry.rect.top + insets.top, entry.rect.right - insets.right,
                entry.rect.bottom - insets.bottom};
    if (client.right < client.left)
        client.right = client.left;
    if (client.bottom < client.top)
        client.bottom = client.top;
    return client;
}

void SendSize(HWND window, int type, SIZE size)
{
    SendMessageA(window, WM_SIZE, static_cast<WPARAM>(type), MAKELPARAM(size.cx, size.cy));
}

// A window can be minimised and maximised at once, so the order of the tests matters.
int CurrentSizeType(const WindowEntry& entry)
{
    if (entry.minimised)
        return SIZE_MINIMIZED;
    return entry.maximised ? SIZE_MAXIMIZED : SIZE_RESTORED;
}
}  // namespace

namespace tw::host {
// A WS_OVERLAPPEDWINDOW window with a menu has 4 on each side and 4 + 20 + 20 = 44 on top, so a
// client area of 800 x 600 needs a window of 808 x 648.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu)
{
    (void)exStyle;
    LONG side = 0;
    if (style & WS_THICKFRAME)
        side = kThickFrame;
    else if (style & (WS_BORDER | WS_DLGFRAME))
        side = kThinFrame;
    RECT insets{side, side, side, side};
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a plain border
    // alone gets no caption.
    if ((style & WS_CAPTION) == WS_CAPTION)
        insets.top += kCaption;
    if (menu && !(style & WS_CHILD))
        insets.top += kMenuBar;
    return insets;
}

SIZE ClientSize(HWND window)
{
    WindowEntry* entry = Local(window);
    if (!entry)
        return {0, 0};
    RECT client = ClientFromWindow(*entry);
    return {Width(client), Height(client)};
}

// Adds the client offsets from the window up to its top-level ancestor. A captioned, thick-framed
// window at 100, 50 has its client area at 104, 74, so a frameless child at 10, 20 in it starts at
// 114, 94. The walk stops at a parent that isn't local, and after 64 levels at the latest.
POINT ClientOrigin(HWND window)
{
    POINT origin{0, 0};
    for (int depth = 0; depth < 64; ++depth) {
        WindowEntry* entry = Local(window);
        if (!entry)
            break;
        RECT client = ClientFromWindow(*entry);
        origin.x += client.left;
        origin.y += client.top;
        if (!(entry->style & WS_CHILD) || !Local(entry->parent))
            break;
        window = entry->parent;
    }
    return origin;
}

void ApplyWindowRect(HWND window, const RECT& rect, int sizeType, bool fromUser)
{
    WindowEntry* entry = Local(window);
    if (!entry)
        return;
    // Size and type are taken before the entry changes, as they decide whether WM_SIZE is due. A
    // plain move sends none. The size type is only passed on in the message; the minimised and
    // maximised flags aren't set here.
    SIZE before = ClientSize(window);
    int typeBefore = CurrentSizeType(*entry);
    entry->rect = rect;
    // With fromUser set, the host window isn't touched and only the entry follows.
    if (!fromUser)
        SyncHostWindow(window);
    SIZE after = ClientSize(window);
    if (after.cx != before.cx || after.cy != before.cy || sizeType != typeBefore)
        SendSize(window, sizeType, after);
}
}  // namespace tw::host

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    WindowEntry* entry = LocalOrFail(window);
    if (!entry)
        return FALSE;
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST)
            entry->exStyle |= WS_EX_TOPMOST;
        else if (insertAfter == HWND_NOTOPMOST)
            entry->exStyle &= ~WS_EX_TOPMOST;
    }
    // If both flags are given, hiding wins because it is applied second.
    if (flags & SWP_SHOWWINDOW)
        entry->visible = true;
    if (flags & SWP_HIDEWINDOW)
        entry->visible = false;
    RECT rect = entry->rect;
    if (!(flags & SWP_NOMOVE)) {
        // The far edges move first, while left and top still hold the old position: left 10, right
        // 110 and x 50 give right 150, then left 50.
        rect.right += x - rect.left;
        rect.bottom += y - rect.top;
        rect.left = x;
        rect.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        // Measured from the left and top set above, so a move and a resize can be combined in one
        // call. Negative sizes count as zero.
        rect.right = rect.left + (width > 0 ? width : 0);
        rect.bottom = rect.top + (height > 0 ? height : 0);
    }
    // Called even if the rectangle is unchanged, because its sync also follows the topmost and
    // visibility changes made above.
    tw::host::ApplyWindowRect(window, rect, CurrentSizeType(*entry), false);
    return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    if (!rect)
        return FALSE;
    if (window == kDesktop) {
        *rect = tw::host::DisplayBounds(0);
        return TRUE;
    }
    WindowEntry* entry = LocalOrFail(window);
    if (!entry)
        return FALSE;
    *rect = entry->rect;
    // Brings a child's rectangle from its parent's client area to the screen. With a parent that
    // isn't local, the stored values are returned as they are.
    if ((entry->style & WS_CHILD) && Local(entry->parent)) {
        POINT origin = tw::host::ClientOrigin(entry->parent);
        rect->left += origin.x;
        rect->right += origin.x;
        rect->top += origin.y;
        rect->bottom += origin.y;
    }
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    if (!rect)
        return FALSE;
    if (window == kDesktop) {
        RECT bounds = tw::host::DisplayBounds(0);
        *rect = {0, 0, Width(bounds), Height(bounds)};
        return TRUE;
    }
    // Only a handle missing from the table is tried as a foreign window number. A proxy skips this
    // and fails below.
    if (!Local(window) && !tw::host::FindWindowEntry(window)) {
        SIZE size{};
        if (tw::host::ForeignWindowSize(window, &size)) {
            *rect = {0, 0, size.cx, size.cy};
            return TRUE;
        }
    }
    if (!LocalOrFail(window))
        return FALSE;
    SIZE size = tw::host::ClientSize(window);
    *rect = {0, 0, size.cx, size.cy};
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    // The reverse of ClientFromWindow: 0, 0, 800, 600 with WS_OVERLAPPEDWINDOW and no menu becomes
    // -4, -24, 804, 604.
    RECT insets = tw::host::FrameInsets(style, exStyle, menu);
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL ClientToScreen(HWND window, LPPOINT point)
{
    if (!point || !LocalOrFail(window))
        return FALSE;
    POINT origin = tw::host::ClientOrigin(window);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point)
{
    if (!point || !LocalOrFail(window))
        return FALSE;
    POINT origin = tw::host::ClientOrigin(window);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index)
{
    WindowEntry* entry = LocalOrFail(window);
    if (!entry)
        return 0;
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG>(entry->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(entry->exStyle);
    case GWLP_USERDATA:
        return entry->userData;
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(entry->procedure);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    WindowEntry* entry = LocalOrFail(window);
    if (!entry)
        return 0;
    // Read before the change, since it is the return value.
    LONG_PTR previous = GetWindowLongPtrA(window, index);
    switch (index) {
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        SIZE before = tw::host::ClientSize(window);
        DWORD bits = static_cast<DWORD>(value);
        if (index == GWL_STYLE) {
            entry->style = bits;
            // IsWindowVisible reads this field and not the style, so the two must change together
            // here.
            entry->visible = bits & WS_VISIBLE;
        } else {
            entry->exStyle = bits;
        }
        tw::host::SyncHostWindow(window);
        SIZE after = tw::host::ClientSize(window);
        // A new frame inside an unchanged window rectangle can alter the client size, and only
        // then is WM_SIZE sent.
        if (before.cx != after.cx || before.cy != after.cy)
            SendSize(window, CurrentSizeType(*entry), after);
        break;
    }
    case GWLP_USERDATA:
        entry->userData = value;
        break;
    case GWLP_WNDPROC:
        // Takes effect with the next message. The new procedure can call the returned old one for
        // whatever it doesn't handle itself.
        entry->procedure = reinterpret_cast<WNDPROC>(value);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return previous;
}

// The result is cut to a LONG, so pointers need GetWindowLongPtrA.
LONG GetWindowLongA(HWND window, int index) { return static_cast<LONG>(GetWindowLongPtrA(window, index)); }

DWORD GetClassLongA(HWND window, int index)
{
    WindowEntry* entry = LocalOrFail(window);
    if (!entry)
        return 0;
    if (index != GCL_HCURSOR) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(entry->classCursor));
}

LONG SetWindowLongA(HWND window, int index, LONG value)
{
    LONG_PTR wide = value;
    // Style bits go through DWORD so that WS_POPUP, the top bit, isn't sign-extended: 0x80000000
    // stays that and doesn't become 0xFFFFFFFF80000000. Other values keep their sign.
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        wide = static_cast<LONG_PTR>(static_cast<DWORD>(value));
    return static_cast<LONG>(SetWindowLongPtrA(window, index, wide));
}

HWND GetDesktopWindow() { return kDesktop; }

BOOL IsWindowVisible(HWND window)
{
    WindowEntry* entry = Local(window);
    // The window's own flag; a hidden parent doesn't change the answer, and proxies give FALSE.
    return entry && entry->visible ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window)
{
    WindowEntry* entry = Local(window);
    return entry && entry->maximised ? TRUE : FALSE;
}

namespace tw::host {
// Covers the whole display, not just its work area. Topmost and visible are set first so that the
// sync inside ApplyWindowRect finds them. The old rectangle isn't saved here, so a caller that
// wants it back must keep it.
void EnterDeviceFullScreen(HWND window, int display)
{
    WindowEntry* entry = Local(window);
    if (!entry)
        return;
    entry->exStyle |= WS_EX_TOPMOST;
    entry->visible = true;
    ApplyWindowRect(window, DisplayBounds(display), CurrentSizeType(*entry), false);
}
}  // namespace tw::host
