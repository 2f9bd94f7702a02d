// A surface that takes the caustics with values of its own: while it draws, its two water-shadow
// values replace the pattern's scale and strength (the first two components of g_vWaterSParam). The
// caustics fall on what faces up, so a subset that faces no way up (a pane of glass, the backdrop)
// draws without the pattern, whose sampling would only be multiplied by zero.
#pragma once

#include "aquarium/SceneObject.h"

#include <vector>

class WaterShadowObject : public SceneObject {
public:
    WaterShadowObject(MeshFrame* model, const D3DXMATRIX* world);

    void UpdateDerived() override;
    int DrawSubsetIfVisible(UINT subset) override;
    void DrawSubsetTextured(UINT subset) override;
    void DrawSubsets(bool alphaPass) override;
    using SceneObject::DrawSubsets;
    void DrawWireframe() override {}
    void DrawWirePass() override {}
    // The object's part, then a block of the two values.
    bool Save(DataStream& out) const override;
    bool Load(DataStream& in, uint8_t version) override;
    bool AcceptsPass(int pass) const override { return pass == 0; }

    float waterShadow[2] = {0.f, 0.f};

private:
    bool SubsetFacesUp(UINT subset);

    std::vector<bool> facesUp_;  // per subset, found at the first draw after the world matrix is set
};
