// The mouse cursor: system cursors, the cursor of the window under the mouse, its visibility count and
// its confinement. The Direct3D device's hardware cursor shares the one screen cursor with these: while
// the device shows its cursor, that one is on screen (host_cursor.h).
#pragma once

#include "platform/win/types.h"

#define IDC_ARROW ((LPCSTR)(uintptr_t)32512)
#define IDC_IBEAM ((LPCSTR)(uintptr_t)32513)
#define IDC_WAIT ((LPCSTR)(uintptr_t)32514)
#define IDC_CROSS ((LPCSTR)(uintptr_t)32515)
#define IDC_SIZENWSE ((LPCSTR)(uintptr_t)32642)
#define IDC_SIZENESW ((LPCSTR)(uintptr_t)32643)
#define IDC_SIZEWE ((LPCSTR)(uintptr_t)32644)
#define IDC_SIZENS ((LPCSTR)(uintptr_t)32645)
#define IDC_SIZEALL ((LPCSTR)(uintptr_t)32646)
#define IDC_NO ((LPCSTR)(uintptr_t)32648)
#define IDC_HAND ((LPCSTR)(uintptr_t)32649)

// Only system cursors (a null module and one of the ids above); others answer null.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// Null hides the cursor over the window; returns the previous cursor. The first cursor is the arrow.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The cursor shows while the count is 0 or more; returns the new count.
int ShowCursor(BOOL show);
// Keeps the mouse inside the rectangle (screen coordinates) within the window that it overlaps most;
// null frees it.
BOOL ClipCursor(LPCRECT rect);
BOOL GetClipCursor(LPRECT rect);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
