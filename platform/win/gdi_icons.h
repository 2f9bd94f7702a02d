// The images of icons and cursors, as GDI bitmaps.
#pragma once

#include "platform/win/types.h"

struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};

// New bitmaps of the image that the caller deletes. The system arrow is the one image the layer holds:
// a monochrome 32 x 32 cursor (its 1-bit mask bitmap holds the AND mask above the XOR image, and it has
// no colour bitmap), hot spot at its tip. FALSE for every other handle.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
