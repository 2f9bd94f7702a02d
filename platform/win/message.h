// The message queue and loop, posted and sent messages, timers. One queue per process, read on the
// window's thread: posted messages and input (SDL events turned into window messages, see events.cpp)
// come back first in, first out; WM_QUIT comes once the queue is empty; WM_TIMER is made only when
// nothing else waits. PostMessageA may be called from any thread and wakes a blocked wait.
#pragma once

#include "platform/win/types.h"
#include "platform/win/window.h"

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    DWORD lPrivate;  // the layer's own: ties a key-down to the characters that TranslateMessage makes
};
typedef MSG* LPMSG;

typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u

#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_GETMINMAXINFO 0x0024
#define WM_INPUTLANGCHANGE 0x0051
#define WM_CONTEXTMENU 0x007B
#define WM_DISPLAYCHANGE 0x007E
#define WM_NCHITTEST 0x0084
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_IME_STARTCOMPOSITION 0x010D
#define WM_IME_ENDCOMPOSITION 0x010E
#define WM_IME_COMPOSITION 0x010F
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_CTLCOLORBTN 0x0135
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_POWERBROADCAST 0x0218
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_IME_SETCONTEXT 0x0281
#define WM_IME_NOTIFY 0x0282

// WM_SIZE types.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
// WM_ACTIVATE states.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
// Hit-test codes.
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
// Mouse-message key flags.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define WHEEL_DELTA 120
#define GET_WHEEL_DELTA_WPARAM(w) ((short)HIWORD(w))
// WM_SYSCOMMAND commands.
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_SCREENSAVE 0xF140
#define SC_MONITORPOWER 0xF170
// WM_POWERBROADCAST events. PBT_APMSUSPEND reaches the top-level windows only through
// tw::test::SimulateSuspend: the session's sleep signal comes over D-Bus, which the layer does not use.
#define PBT_APMQUERYSUSPEND 0x0000
#define PBT_APMSUSPEND 0x0004
#define PBT_APMRESUMESUSPEND 0x0007

// A null window takes messages of every window and the thread's own; both bounds 0 take every number.
BOOL PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT remove);
// Blocks until a message comes; FALSE for WM_QUIT, -1 for a null record.
BOOL GetMessageA(LPMSG message, HWND window, UINT first, UINT last);
// Returns once a message can be taken: at once when one waits, else when input or a post arrives or a
// timer falls due.
BOOL WaitMessage();
// A key-down makes WM_CHAR (WM_SYSCHAR with Alt) messages, one per byte of the UTF-8 text the key typed,
// put first in the queue; Enter, Backspace, Tab, Escape and Ctrl with a letter make their control codes.
BOOL TranslateMessage(const MSG* message);
// Calls the window's procedure; a WM_TIMER of a timer with a procedure calls that procedure instead.
LRESULT DispatchMessageA(const MSG* message);
// A null window posts to the thread. Fails for windows of other processes and unknown handles. Safe from
// any thread: the window is looked up under the window table's lock.
BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exitCode);

// The deadline is kept by the loop: when it has passed and nothing else waits, one WM_TIMER is made and
// the next deadline is counted from then, so ticks missed while busy merge into one. With a window the
// id is the caller's (setting it again replaces the timer); without one a new id is returned.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);
