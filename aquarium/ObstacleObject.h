// Solid decor that the creatures steer around, and markers: drawn only through their opaque
// subsets when asked, reporting no subsets and no animation, so the scene's lists never draw them.
#pragma once

#include "aquarium/SceneObject.h"

class ObstacleObject : public SceneObject {
public:
    ObstacleObject(MeshFrame* model, const D3DXMATRIX* world);

    void Draw() override;
    void DrawWireframe() override {}
    void DrawWirePass() override {}
    bool IsAnimated() const override { return false; }
    bool HasAlphaSubsets() const override { return false; }
    bool HasOpaqueSubsets() const override { return false; }
    bool AcceptsPass(int pass) const override { return pass == 0; }
};

// A place marked in the tank; the scene puts it in no list, so it is never drawn.
class MarkerObject : public ObstacleObject {
public:
    MarkerObject(MeshFrame* model, const D3DXMATRIX* world);
};
