// A plant that sways: its vertices carry a weight, 1 at the foot falling to 0 at the tip, and the
// plant effect turns each vertex toward one sway rotation a frame by one minus its weight. Nothing
// moves on the processor: the weights are written once, the sway is one matrix per frame.
#pragma once

#include "aquarium/SceneObject.h"
#include "models/MeshMaterial.h"

class SwayingPlant : public SceneObject {
public:
    // Position with one blend weight (the sway weight), normal, one texture set; the tangent layout
    // adds a tangent and a binormal as 3-float texture sets 1 and 2.
    static constexpr DWORD kFvf = D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE3(1) |
                                  D3DFVF_TEXCOORDSIZE3(2);
    static const D3DVERTEXELEMENT9 kTangentDeclaration[];
    // Phase speed, swaying share of the height from the top, amplitude, the plant mark, then values
    // nothing reads.
    static constexpr SwayRecord kDefaultSway = {{1.f, 0.98f, 0.1f, 1.f, 1.f, 1.f, 0.1f, 10.f, 1.f, 1.f}};

    SwayingPlant(MeshFrame* model, const D3DXMATRIX* world);

    // The sway step: phase, axis and amplitude, then the sway matrix.
    void Update(float dt) override;
    int DrawSubsetIfVisible(UINT subset) override;
    void DrawSubsets(bool alphaPass) override;
    using SceneObject::DrawSubsets;
    void DrawWireframe() override;
    bool IsAnimated() const override { return true; }
    bool AcceptsPass(int pass) const override { return pass == 0 || pass == 2; }
    // Leans the sway toward a push from direction (world space): the axis turns to the horizontal at
    // right angles to it, and the amplitude factor rises to factor when that is larger.
    virtual void Push(uint32_t id, float factor, const D3DXVECTOR3& direction);

    // The sway weight of a vertex at height y of a model from minY to maxY.
    static float SwayWeight(float y, float minY, float maxY, float swayingShare);

    SwayRecord sway = kDefaultSway;
    D3DXMATRIX swayMatrix;
    uint32_t pushId = 0;
    D3DXVECTOR3 axis{0.f, 0.f, 0.f};
    D3DXVECTOR3 targetAxis{0.f, 0.f, 0.f};
    float axisBlend = 0.f;
    float amplitude = 1.f;
    float targetAmplitude = 0.f;
    float phase = 0.f;

private:
    void InitSway();
    void WriteWeights();
};
