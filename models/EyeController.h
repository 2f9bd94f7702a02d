// A pair of eyes turning together to random gazes: the points with x < 0 turn about the centre of
// that eye, the others about theirs, mirrored.
#pragma once

#include "models/PartController.h"

class EyeController : public PartController {
public:
    EyeParams params;

    std::unique_ptr<PartPlayer> CreatePlayer() override;
    // The first bind (flag bit 0 clear) takes the centres of frame 0's points on each side; an eye
    // without points keeps its centre (and has nothing to turn).
    bool BindPointSet(PointSet* set) override;
    void SetDefaultParams() override { params = EyeParams(); }

protected:
    void* Params() override { return &params; }
    size_t ParamsSize() const override { return sizeof params; }
    bool ParamsValid() const override
    {
        return AllFinite(&params.largestYaw, 4) && AllFinite(params.leftCentre, 3) && AllFinite(params.rightCentre, 3);
    }
};

class EyePlayer : public PartPlayer {
public:
    float targetYaw = 0.0f, targetRoll = 0.0f;
    float yaw = 0.0f, roll = 0.0f;  // the current look
    float gaze = 0.0f;              // seconds left before turning to the target

    using PartPlayer::PartPlayer;
    // The next target, within the largest yaw and roll, and how long to wait for it.
    void Start() override;
    void Apply(float dt, const VertexSpan& vertices) override;
};
