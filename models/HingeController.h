// A fin beating about a hinge: each point turns about the hinge axis through the hinge point by an
// angle between the down and up angles, blended along the part, pulsing once per beat; normals lean
// towards the beat's side as it swings.
#pragma once

#include "models/PartController.h"

class HingeController : public PartController {
public:
    HingeParams params;
    UINT normalOffset = 0;            // of the normal in the users' vertices; 0: no normals written
    DynArray<D3DXVECTOR3> restNormals;  // one per vertex of the point set, from the model
    float period = 0.0f;              // seconds of one beat
    float sign = 0.0f;                // +pi/180 or -pi/180: degrees to radians towards the fin's side
    DynArray<float> along;            // t of each point along the hinge axis, 0..1
    DynArray<float> offsets;          // phase offset of each point

    std::unique_ptr<PartPlayer> CreatePlayer() override;
    void AttachToModel(MeshFrame* root) override;
    // The first bind (flag bit 0 clear) takes the point set's box and, as the hinge point, the point of
    // frame 0 nearest to the plane x = 0.
    bool BindPointSet(PointSet* set) override;
    bool Rebind() override;
    void SetDefaultParams() override { params = HingeParams(); }
    void Setup() override;

protected:
    void* Params() override { return &params; }
    size_t ParamsSize() const override { return sizeof params; }
    bool ParamsValid() const override;
};

class HingePlayer : public PartPlayer {
public:
    // Stop blending, set by the creatures' fin operations: a negative stop value holds the fin at a
    // pose; the counter blends towards it.
    float stopValue = 1.0f;
    float stopCounter = 0.0f;
    DynArray<float> held;     // per point: the pose a stopped fin holds
    DynArray<float> weights;  // per point: the pulse of the last Apply, after stop blending

    using PartPlayer::PartPlayer;
    void Apply(float dt, const VertexSpan& vertices) override;
    // The pulse of point i at the current phase: 1 at the middle of each beat, 0 at its ends.
    float Pulse(UINT point) const;
};
