// Frames of a point set played from the rest frame out to the farthest and back (a clam opening, a
// mouth), holding at the rest frame and at the farthest; or, for parts the creatures blend themselves
// (the mouth), a weight between two frames.
#pragma once

#include "models/PartController.h"

class MorphController : public PartController {
public:
    MorphParams params;

    std::unique_ptr<PartPlayer> CreatePlayer() override;
    void SetDefaultParams() override { params = MorphParams(); }

protected:
    void* Params() override { return &params; }
    size_t ParamsSize() const override { return sizeof params; }
    bool ParamsValid() const override { return AllFinite(&params.sequenceTime, 5); }
};

class MorphPlayer : public PartPlayer {
public:
    DynArray<uint32_t> sequence;  // point-set frames
    uint32_t step = 0;
    float time = 0.0f;
    float hold = 0.0f;
    float speed = 1.0f;
    float stepTime = 0.0f;  // 0: idle
    bool between = false;   // blending two frames by weight
    float weight = 0.0f;
    float targetWeight = 0.0f;
    float rate = 0.0f;

    using PartPlayer::PartPlayer;
    // The sequence out to frame 1 (through every frame with kEveryFrame), or with kRandomStart a
    // random frame.
    void Start() override;
    void Apply(float dt, const VertexSpan& vertices) override;
    void ChooseSequence(uint32_t frame);
    // Blends frames a and b by a weight that SetTargetWeight moves; false (idle) when either is missing.
    bool PlayBetween(uint32_t a, uint32_t b);
    // The weight moves to w (0..1) at speed per sequence time; speed 0 sets it at once.
    void SetTargetWeight(float w, float moveSpeed);

private:
    const MorphController& Controller() const { return *static_cast<const MorphController*>(controller); }
    UINT FrameCount() const;
    // Adds frame j: out to it and back, around the sequence's middle.
    void AddFrame(uint32_t j);
    void DrawHoldAndSpeed();
};
