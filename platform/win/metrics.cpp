/*
 * Answers metric queries from three sources: SDL's desktop mode for the primary screen,
 * FrameInsets for window frame sizes, and the host geometry for the area covering the displays.
 */
#include "platform/win/metrics.h"

#include "platform/win/display.h"
#include "platform/win/host_geometry.h"
#include "platform/win/window.h"

#include <SDL.h>

namespace {
// The primary display's desktop mode; false without a display.
bool PrimaryMode(SDL_DisplayMode* mode)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    return SDL_GetDesktopDisplayMode(0, mode) == 0;
}

// The top inset holds border and caption together; taking off the bottom inset, which is border
// alone, leaves the caption.
LONG CaptionHeight()
{
    RECT insets = tw::host::FrameInsets(WS_CAPTION, 0, false);
    return insets.top - insets.bottom;
}
}  // namespace

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CYFULLSCREEN: {
        SDL_DisplayMode mode;
        if (!PrimaryMode(&mode))
            return 0;
        // Only the height loses the caption: a 1080-line mode with a 20-pixel caption gives 1060.
        if (index == SM_CYFULLSCREEN)
            return mode.h - CaptionHeight();
        return index == SM_CYSCREEN ? mode.h : mode.w;
    }
    case SM_CXBORDER:
    case SM_CYBORDER:
        return tw::host::FrameInsets(WS_BORDER, 0, false).left;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return tw::host::FrameInsets(WS_THICKFRAME, 0, false).left;
    case SM_CYCAPTION:
        return CaptionHeight();
    case SM_CYMENU:
        return tw::host::FrameInsets(WS_POPUP, 0, true).top;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXVIRTUALSCREEN: {
        // Left can be negative when a display sits left of the primary: -1920 to 1920 is 3840
        // wide.
        RECT all = tw::host::VirtualScreenBounds();
        return all.right - all.left;
    }
    case SM_CYVIRTUALSCREEN: {
        RECT all = tw::host::VirtualScreenBounds();
        return all.bottom - all.top;
    }
    case SM_CMONITORS:
        return tw::host::DisplayCount();
    default:
        return 0;
    }
}
