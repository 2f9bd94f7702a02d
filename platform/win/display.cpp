/*
 * Answers monitor and display-mode queries from SDL's displays, turning position and size into
 * left, top, right and bottom. DisplayBounds is the base: the virtual screen and the search in
 * MonitorFromRect are built on it, and MonitorFromWindow passes its window's rectangle to that
 * search. Handles and device names first become a display index, with -1 for one that does not
 * exist. When video can't start, one fixed display takes the place of SDL's.
 */
#include "platform/win/display.h"

#include "platform/win/errors.h"
#include "platform/win/host_geometry.h"
#include "platform/win/host_sdl_window.h"
#include "platform/win/host_window.h"
#include "platform/win/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {
// EnumDisplaySettingsA uses right and bottom as the width and height, so the origin must stay at
// 0, 0.
constexpr RECT kFallbackDisplay{0, 0, 800, 600};

HMONITOR MonitorOf(int display) { return tw::host::MonitorOfDisplay(display); }

// The count is read on each call, so the handle of a display that has since gone gives -1.
int DisplayOf(HMONITOR monitor)
{
    int display = tw::host::DisplayOfMonitor(monitor);
    return display < tw::host::DisplayCount() ? display : -1;
}

LONG Overlap(const RECT& a, const RECT& b)
{
    // Both sides are tested below before they are multiplied, because two negative ones would give
    // a positive area.
    LONG width = std::min(a.right, b.right) - std::max(a.left, b.left);
    LONG height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

// The gap on an axis is 0 where the rectangles overlap on it. One that ends at x 790, beside one
// that starts at 800 on the same rows, gives 10 * 10 = 100.
LONG DistanceSquared(const RECT& a, const RECT& b)
{
    LONG dx = std::max<LONG>({0, b.left - a.right, a.left - b.right});
    LONG dy = std::max<LONG>({0, b.top - a.bottom, a.top - b.bottom});
    return dx * dx + dy * dy;
}

// The display named "\\.\DISPLAYn", or the primary one for a null name; -1 for anything else.
int DisplayNamed(LPCSTR name)
{
    if (!name)
        return 0;
    const char* prefix = "\\\\.\\DISPLAY";
    size_t length = std::strlen(prefix);
    if (strncasecmp(name, prefix, length) != 0)
        return -1;
    char* end = nullptr;
    long number = std::strtol(name + length, &end, 10);
    // Refuses a name without digits, with text after them or with a number out of range; display 2
    // becomes index 1.
    if (end == name + length || *end || number < 1 || number > tw::host::DisplayCount())
        return -1;
    return int(number - 1);
}

void Fill(LPDEVMODEA mode, const SDL_DisplayMode& sdl)
{
    mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode->dmBitsPerPel = 32;
    mode->dmPelsWidth = DWORD(sdl.w);
    mode->dmPelsHeight = DWORD(sdl.h);
    // SDL gives a rate of 0 when it doesn't know it; that is reported as 60.
    mode->dmDisplayFrequency = DWORD(sdl.refresh_rate > 0 ? sdl.refresh_rate : 60);
}
}  // namespace

namespace tw::host {
int DisplayCount()
{
    if (!EnsureVideo())
        return 1;
    // SDL's count can be 0 or a negative error, but callers rely on display 0 being there.
    return std::max(1, SDL_GetNumVideoDisplays());
}

RECT DisplayBounds(int display)
{
    SDL_Rect bounds{};
    if (!EnsureVideo() || SDL_GetDisplayBounds(display, &bounds) != 0) {
        // An unknown display takes the rectangle of display 0; the fixed one is used when that
        // can't be had either.
        if (display == 0 || SDL_GetDisplayBounds(0, &bounds) != 0)
            return kFallbackDisplay;
    }
    return {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
}

RECT VirtualScreenBounds()
{
    // Displays left of or above the primary make the corner negative: one at x -1920 beside a
    // primary 1920 wide gives -1920 to 1920.
    RECT all = DisplayBounds(0);
    for (int display = 1; display < DisplayCount(); ++display) {
        RECT bounds = DisplayBounds(display);
        all = {std::min(all.left, bounds.left), std::min(all.top, bounds.top), std::max(all.right, bounds.right),
               std::max(all.bottom, bounds.bottom)};
    }
    return all;
}
}  // namespace tw::host

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags)
{
    if (!rect)
        return nullptr;
    int best = -1;
    LONG bestOverlap = 0;
    for (int display = 0; display < tw::host::DisplayCount(); ++display) {
        LONG overlap = Overlap(*rect, tw::host::DisplayBounds(display));
        // On a tie the lower index stays. A rectangle that overlaps nothing leaves best at -1, and
        // the flags decide.
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = display;
        }
    }
    if (best >= 0)
        return MonitorOf(best);
    if (flags == MONITOR_DEFAULTTOPRIMARY)
        return MonitorOf(0);
    if (flags == MONITOR_DEFAULTTONEAREST) {
        LONG nearest = 0;
        best = 0;
        for (int display = 0; display < tw::host::DisplayCount(); ++display) {
            LONG distance = DistanceSquared(*rect, tw::host::DisplayBounds(display));
            // The first display sets the starting distance, so nearest needs no large initial
            // value.
            if (display == 0 || distance < nearest) {
                nearest = distance;
                best = display;
            }
        }
        return MonitorOf(best);
    }
    return nullptr;
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags)
{
    RECT rect{};
    // Without a rectangle there is nothing to measure, so asking for the nearest monitor also
    // gives the primary.
    if (!GetWindowRect(window, &rect))
        return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorOf(0);
    return MonitorFromRect(&rect, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info)
{
    int display = DisplayOf(monitor);
    // The caller must set cbSize first; a larger record is accepted, but only the MONITORINFO
    // fields are filled.
    if (display < 0 || !info || info->cbSize < sizeof(MONITORINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->rcMonitor = tw::host::DisplayBounds(display);
    SDL_Rect usable{};
    if (tw::host::EnsureVideo() && SDL_GetDisplayUsableBounds(display, &usable) == 0)
        info->rcWork = {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    else
        info->rcWork = info->rcMonitor;
    info->dwFlags = display == 0 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

BOOL EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNumber, LPDEVMODEA mode)
{
    int display = DisplayNamed(deviceName);
    if (!mode || mode->dmSize != sizeof(DEVMODEA) || display < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SDL_DisplayMode sdl{};
    if (!tw::host::EnsureVideo()) {
        // Without video there is a single mode, number 0, so a walk upwards from 0 ends at 1.
        if (modeNumber != ENUM_CURRENT_SETTINGS && modeNumber != ENUM_REGISTRY_SETTINGS && modeNumber != 0)
            return FALSE;
        sdl.w = kFallbackDisplay.right;
        sdl.h = kFallbackDisplay.bottom;
        Fill(mode, sdl);
        return TRUE;
    }
    // A mode number at or past SDL's count returns FALSE, which ends a caller's walk; a negative
    // error count is treated as 0 modes.
    if (modeNumber == ENUM_CURRENT_SETTINGS || modeNumber == ENUM_REGISTRY_SETTINGS) {
        if (SDL_GetDesktopDisplayMode(display, &sdl) != 0)
            return FALSE;
    } else if (modeNumber >= DWORD(std::max(0, SDL_GetNumDisplayModes(display))) ||
               SDL_GetDisplayMode(display, int(modeNumber), &sdl) != 0) {
        return FALSE;
    }
    Fill(mode, sdl);
    return TRUE;
}
