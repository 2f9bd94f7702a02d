// The application's slideshow: loading photos into the planes and drawing them. Header-only until the
// slideshow is built; with no photos there is nothing to draw.
#pragma once

#include "aquarium/PhotoShow.h"
#include "platform/win/types.h"

struct PhotoSettings;

class PhotoManager : public PhotoShow {
public:
    void Init(HWND, const char*, PhotoSettings*) {}
    // Full-screen photos behind the scene.
    void DrawScreenPhotos() {}
    // The photo interval, once a second.
    void Tick() {}
    // The current photo into the settings.
    void StoreState() {}
    void RestoreDeviceObjects() {}
    void InvalidateDeviceObjects() {}
    void DeleteDeviceObjects() {}
};
