// Menus and icons of windows. The program has neither menu nor icon resources on this platform: the
// window manager shows its own decorations, so the loaders answer null and windows carry no menu.
#pragma once

#include "platform/win/types.h"

// Null with ERROR_RESOURCE_NAME_NOT_FOUND.
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HMENU GetMenu(HWND window);
// A window's menu bar is part of its frame: the client area shrinks or grows with it (WM_SIZE is sent).
BOOL SetMenu(HWND window, HMENU menu);
// FALSE for a null menu.
BOOL DestroyMenu(HMENU menu);
