// Displays: the screen metrics, monitors and display modes. Monitors are SDL's displays; a monitor
// handle is the display's index plus one. Without a video driver the primary display is 800 x 600.
#pragma once

#include "platform/win/metrics.h"
#include "platform/win/types.h"


#define MONITOR_DEFAULTTONULL 0x00000000u
#define MONITOR_DEFAULTTOPRIMARY 0x00000001u
#define MONITOR_DEFAULTTONEAREST 0x00000002u
#define MONITORINFOF_PRIMARY 0x00000001u

struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
typedef MONITORINFO* LPMONITORINFO;

// The monitor that the rectangle overlaps most.
HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags);
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info);

#define ENUM_CURRENT_SETTINGS ((DWORD)-1)
#define ENUM_REGISTRY_SETTINGS ((DWORD)-2)
#define DM_BITSPERPEL 0x00040000u
#define DM_PELSWIDTH 0x00080000u
#define DM_PELSHEIGHT 0x00100000u
#define DM_DISPLAYFREQUENCY 0x00400000u

// Only the fields the system reads; dmSize must be the record's size.
struct DEVMODEA {
    WORD dmSize;
    DWORD dmFields;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFrequency;
};
typedef DEVMODEA* LPDEVMODEA;

// A null device name is the primary display, "\\.\DISPLAYn" display n (from 1). ENUM_CURRENT_SETTINGS and
// ENUM_REGISTRY_SETTINGS give the desktop's mode; other numbers walk the display's modes, 32 bits each.
BOOL EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNumber, LPDEVMODEA mode);

namespace tw::host {
// A display's rectangle on the virtual screen (display 0 when the index is out of range).
RECT DisplayBounds(int display);
// The rectangle around every display.
RECT VirtualScreenBounds();
int DisplayCount();
}  // namespace tw::host
