// A surface that takes the caustics with values of its own: while it draws, its two water-shadow
// values replace the pattern's scale and strength (the first two components of g_vWaterSParam).
#pragma once

#include "aquarium/SceneObject.h"

class WaterShadowObject : public SceneObject {
public:
    WaterShadowObject(MeshFrame* model, const D3DXMATRIX* world);

    int DrawSubsetIfVisible(UINT subset) override;
    void DrawSubsets(bool alphaPass) override;
    using SceneObject::DrawSubsets;
    void DrawWireframe() override {}
    void DrawWirePass() override {}
    // The object's part, then a block of the two values.
    bool Save(DataStream& out) const override;
    bool Load(DataStream& in, uint8_t version) override;
    bool AcceptsPass(int pass) const override { return pass == 0; }

    float waterShadow[2] = {0.f, 0.f};
};
