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
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_OVERLAPPEDWINDOW 0x00CF0000u
#define WS_EX_TOPMOST 0x00000008u

// Class styles.
#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#define CS_DBLCLKS 0x0008u

#define CW_USEDEFAULT ((int)0x80000000)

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
// WM_CLOSE destroys the window; Alt+F4 (WM_SYSKEYDOWN) sends SC_CLOSE to the top-level window, and SC_CLOSE
// sends WM_CLOSE; everything else answers 0.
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
// A disabled window (WS_DISABLED) gets no mouse or key messages. Returns whether it was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
// Only this process's top-level windows can be activated: one becomes the foreground window; the result
// is the previous one, or null (also for another program's window, which is left alone).
HWND SetActiveWindow(HWND window);
// Asks the host for the keyboard focus for the window (an embedded one too); the WM_SETFOCUS and
// WM_KILLFOCUS follow from the host's focus events. Returns the window that had the focus, else null.
HWND SetFocus(HWND window);
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);

// Geometry. A top-level window's rectangle is in screen coordinates and includes its frame; the frame is
// the layer's own (a thick frame 4 pixels, a thin one 1, a caption 20, a menu bar 20; the desktop's window
// manager draws the real one around the client area). The client area is exactly the SDL window's
// drawable area: high-DPI scaling is off. Changes are synchronous: GetClientRect answers the new size at
// once and WM_SIZE is sent before SetWindowPos or SetWindowLongA returns.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)(intptr_t)-1)
#define HWND_NOTOPMOST ((HWND)(intptr_t)-2)

#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define SWP_NOOWNERZORDER 0x0200u

#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GCL_HCURSOR (-12)

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL GetWindowRect(HWND window, LPRECT rect);
// Also answers for another program's window given by its X11 number (a preview or desktop host).
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL ScreenToClient(HWND window, LPPOINT point);
// A style change keeps the window rectangle and recomputes the client area from the new frame.
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);
LONG_PTR GetWindowLongPtrA(HWND window, int index);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
// GCL_HCURSOR only: the class cursor of a window of this process (cursor handles fit 32 bits here).
DWORD GetClassLongA(HWND window, int index);
// WM_DISPLAYCHANGE (bits per pixel, MAKELPARAM(width, height)) is sent to the top-level windows when the
// primary display's size or depth changes (compared as the loop pumps: SDL reports no such event).
// The desktop: a window number of its own whose client area is the primary display.
HWND GetDesktopWindow();
BOOL IsWindowVisible(HWND window);
BOOL IsZoomed(HWND window);
