// The photo slideshow as the scene's picture objects and the application reach it. Header-only until
// the slideshow itself is built: it holds no photos yet, so none is ever shown.
#pragma once

#include "core/AxisBox.h"

class MeshFrame;
class PhotoShow;

// The one slideshow; set by its constructor.
inline PhotoShow* g_PhotoShow = nullptr;

class PhotoShow {
public:
    PhotoShow() { g_PhotoShow = this; }
    virtual ~PhotoShow()
    {
        if (g_PhotoShow == this)
            g_PhotoShow = nullptr;
    }
    PhotoShow(const PhotoShow&) = delete;
    PhotoShow& operator=(const PhotoShow&) = delete;

    // The tank's picture model, whose corners the photos are drawn on; null when the tank has none.
    void SetFrameModel(MeshFrame* model) { frameModel = model; }
    // Whether the current plane holds a photo that is drawn in place of the picture model.
    bool ShowsPictureInScene() const { return false; }
    // The photo planes on the picture model; drawing belongs to the application's slideshow.
    virtual void DrawPhotoPlanes() {}
    void SetTankBounds(const AxisBox& box) { tankBox = box; }
    void FrameMove(float, float) {}

    MeshFrame* frameModel = nullptr;
    AxisBox tankBox{};
};
