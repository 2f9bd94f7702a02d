// A wave along the main axis of a box (kelp, tails): each point is displaced along the wave-size axis
// by a sine of its phase along the main axis, weighted by its falloff across the falloff axis, and the
// part narrows a little across that axis where it swings most.
#pragma once

#include "models/PartController.h"

class BoxWaveController : public PartController {
public:
    BoxWaveParams params;
    float inverseMainLength = 0.0f;    // 0 for a main length of 0: every point then moves in phase
    float inverseFalloffWidth = 0.0f;  // 0 for a box without width across the falloff axis
    DynArray<float> phases;
    DynArray<float> falloffs;

    std::unique_ptr<PartPlayer> CreatePlayer() override;
    bool BindPointSet(PointSet* set) override;
    // Scales the box, main length and wave size with the change of the point set's frame 0.
    bool Rebind() override;
    void SetDefaultParams() override { params = BoxWaveParams(); }
    void Setup() override;
    // The falloff weight of a point (1: full amplitude).
    float Falloff(const D3DXVECTOR3& p) const;

protected:
    void* Params() override { return &params; }
    size_t ParamsSize() const override { return sizeof params; }
    bool ParamsValid() const override;
};

class BoxWavePlayer : public PartPlayer {
public:
    using PartPlayer::PartPlayer;
    void Apply(float dt, const VertexSpan& vertices) override;
};
