// Windows, their classes and the window queries. A window handle names either a window of this process
// or a window published by another running instance (see instances.h); the queries answer for both.
#pragma once

#include "platform/win/types.h"

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_USER 0x0400
#define WM_APP 0x8000

// Window styles.
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

// Classes are kept by name (case ignored); the atom is non-zero on success.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
// A parent with WS_CHILD makes a child window; without it the parent is the owner. A parent that is not
// a window of this process (a preview or desktop host's window number) is kept as it is.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY, then destroys the window's children and owned windows. Only for this process's windows.
BOOL DestroyWindow(HWND window);
// WM_CLOSE destroys the window; everything else answers 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// To a window of another instance: returns after that instance's window procedure handled the message,
// or 0 after a few seconds without an answer (this instance answers no requests meanwhile, so two
// instances sending to each other at once wait out the timeout). Only messages that carry plain values
// cross (WM_NULL, WM_CLOSE and WM_USER upwards); others answer 0.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Top-level windows are this process's windows, then those of the other instances (by process id), each in
// the order they were created. A window whose parent belongs to another program counts as top-level for
// EnumWindows, since that program's own windows cannot be walked; FindWindowExA with no parent skips it.
HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);
BOOL EnumWindows(WNDENUMPROC callback, LPARAM lparam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lparam);
int GetClassNameA(HWND window, LPSTR buffer, int size);
int GetWindowTextA(HWND window, LPSTR buffer, int size);
BOOL SetWindowTextA(HWND window, LPCSTR text);
// The parent of a child window, the owner of a WS_POPUP window, else null.
HWND GetParent(HWND window);
BOOL IsIconic(HWND window);
BOOL IsWindow(HWND window);
// The owned window that was active last, else the window itself.
HWND GetLastActivePopup(HWND window);
BOOL BringWindowToTop(HWND window);
BOOL SetForegroundWindow(HWND window);
// The window of this process that was last made the foreground window; null when another program's is.
HWND GetForegroundWindow();
// Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);
