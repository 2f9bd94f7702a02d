/*
 * Plays point-set frames into a locked vertex buffer in one of two modes. ChooseSequence, usually
 * through Start, builds a list of frames out and back that Apply steps through with holds;
 * PlayBetween sets up two frames whose blend weight SetTargetWeight then moves. Both modes share
 * the sequence and stepTime, and a stepTime of 0 means idle, in which Apply writes nothing.
 */
#include "models/MorphController.h"

#include "models/PointSet.h"
#include "platform/win/crt.h"

#include <cmath>

std::unique_ptr<PartPlayer> MorphController::CreatePlayer() { return std::make_unique<MorphPlayer>(this); }

UINT MorphPlayer::FrameCount() const { return Controller().pointSet ? Controller().pointSet->FrameCount() : 0; }

void MorphPlayer::Start()
{
    const MorphParams& p = Controller().params;
    if (!(p.flags & MorphParams::kRandomStart)) {
        ChooseSequence(1);
        return;
    }
    const UINT n = FrameCount();
    const auto draw = [n] { return uint32_t(std::floor(float(rand()) / 32767.f * float(n + 1))); };
    const uint32_t first = draw();
    ChooseSequence(first > 1 ? 1 : draw());
}

// Keeps the sequence symmetric and its length odd, so count / 2 is always the farthest frame.
// Adding 1, 2 and 3 gives 0 1 0, then 0 1 2 1 0, then 0 1 2 3 2 1 0. Frame 0, numbers past the end
// and missing frames are ignored.
void MorphPlayer::AddFrame(uint32_t j)
{
    if (j == 0 || j >= FrameCount() || !Controller().pointSet->Frame(j))
        return;
    if (sequence.count == 0) {
        const uint32_t outAndBack[3] = {0, j, 0};
        sequence.InsertAt(0, outAndBack, 3);
        return;
    }
    const uint32_t h = uint32_t(sequence.count) / 2;
    const uint32_t pair[2] = {j, sequence[h]};
    sequence.InsertAt(h + 1, pair, 2);
}

void MorphPlayer::DrawHoldAndSpeed()
{
    const MorphParams& p = Controller().params;
    hold = RandomBetween(p.holdMin, p.holdMax);
    speed = RandomBetween(p.speedMin, p.speedMax);
}

void MorphPlayer::ChooseSequence(uint32_t frame)
{
    const MorphParams& p = Controller().params;
    between = false;
    sequence.RemoveAll();
    AddFrame(frame);
    if (frame == 1 && (p.flags & MorphParams::kEveryFrame) && FrameCount() > 2)
        for (uint32_t j = 2; j < FrameCount(); ++j)
            AddFrame(j);
    step = 0;
    time = 0;
    DrawHoldAndSpeed();
    // sequenceTime covers the whole way out and back at speed 1, without the holds: 2 over the 5
    // entries 0 1 2 1 0 gives 0.5 a step. An empty sequence leaves the player idle.
    stepTime = sequence.count > 1 ? p.sequenceTime / float(sequence.count - 1) : 0.0f;
}

bool MorphPlayer::PlayBetween(uint32_t a, uint32_t b)
{
    between = true;
    sequence.RemoveAll();
    sequence.Add(a);
    sequence.Add(b);
    const PointSet* set = Controller().pointSet;
    if (set && set->Frame(a) && set->Frame(b)) {
        // Playing starts fully at frame a and stays there until SetTargetWeight is called.
        weight = targetWeight = 0;
        stepTime = Controller().params.sequenceTime;
        return true;
    }
    stepTime = 0;
    return false;
}

void MorphPlayer::SetTargetWeight(float w, float moveSpeed)
{
    // Idle; this also keeps the division below from having a zero divisor.
    if (stepTime == 0)
        return;
    targetWeight = std::fmin(std::fmax(w, 0.0f), 1.0f);
    // With a stepTime of 2 and a moveSpeed of 1 the rate is 0.5, so going from 0 to 1 takes 2 time
    // units.
    rate = moveSpeed / stepTime;
    if (moveSpeed == 0)
        weight = targetWeight;
}

void MorphPlayer::Apply(float dt, const VertexSpan& vertices)
{
    if (stepTime == 0)
        return;
    const PointSet* set = Controller().pointSet;
    if (between) {
        const float move = dt * rate;
        // The clamp to the target from either side prevents overshooting and swinging about it.
        weight = weight < targetWeight ? std::fmin(weight + move, targetWeight) : std::fmax(weight - move, targetWeight);
        set->WriteBlend(vertices.data, vertices.size, sequence[0], sequence[1], weight);
        return;
    }
    // Nothing is written during a hold, so the vertices keep the frame written last.
    if (hold > 0) {
        hold -= dt;
        return;
    }
    time += dt * speed;
    const uint32_t last = uint32_t(sequence.count) - 1;
    if (time > stepTime) {
        ++step;
        // The remainder carries into the next step to keep the pace even.
        time -= stepTime;
        if (step >= last) {
            controller->WriteFirstFrame(vertices);
            if (Controller().params.flags & MorphParams::kRepeat)
                Start();
            else
                stepTime = 0;
            return;
        }
        // At the farthest frame the remainder is dropped, and a new hold and speed are drawn for
        // the way back.
        if (step == uint32_t(sequence.count) / 2) {
            time = 0;
            DrawHoldAndSpeed();
            controller->WriteFrame(vertices, sequence[step]);
            return;
        }
    }
    // One call crosses at most one step. With a stepTime of 0.5 and 1.2 elapsed, 0.7 remains, and
    // the limit stops the blend at the next frame instead of running past it.
    const float h = std::fmin(time / stepTime, 1.0f);
    const float e = (Controller().params.flags & MorphParams::kEase) ? std::sin(h * float(M_PI) / 2) : h;
    set->WriteBlend(vertices.data, vertices.size, sequence[step], sequence[step + 1], e);
}
