/*
 * Simulates a swimming body as a chain of five nodes and turns it into blend matrices for the
 * mesh. Each update gathers wave, turn, pitch and thrust forces on the front nodes, integrates
 * from head to tail, then lays a spline through the nodes and places the bones along it. The body
 * must be built before attributes or motion are bound, since both use its length and building
 * resets the nodes. SetTimeStep feeds a step and damping shared by every spine, so it has to run
 * before the updates of a frame.
 */
#include "aquarium/BodySpine.h"

#include "aquarium/FishAttributes.h"
#include "core/MatrixHelpers.h"
#include "models/VertexElements.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/win/crt.h"
#include "render/FrameTimer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

float g_SpineTimeStep = 0.f;
float g_SpineDamping = 1.f;

namespace {

// The links of the body from head to tail, as shares of its length; the last one is the tail tip.
constexpr float kLinkShares[BodySpine::kNodeCount] = {0.35f, 0.3f, 0.175f, 0.175f, 0.f};
constexpr float kTwoPi = 6.2831853f;

float RandomUnit() { return float(rand()) / 32767.f; }

// The species' values when the spine has none: it neither swims nor waves.
const FishAttributeBlock kStill = {};

// A null timer counts as stopped, so a spine can work without a turn or burst timer.
bool Running(const MotionTimer* timer) { return timer && timer->Running(); }

// Elapsed grows by dt, not beyond the duration.
void Advance(MotionTimer& timer, double dt) { timer.elapsed = std::min(timer.elapsed + dt, timer.duration); }

// Eases between 0 and 1 with flat ends: 0.5 stays 0.5 and 0.75 becomes 0.84375.
float Smooth(float x) { return x * x * (3.f - 2.f * x); }

// A joint of the chain bends at most 60 degrees, so that however hard the head turns the body curls
// and never folds back on itself: link keeps its length and is turned back toward behind (a unit
// vector) where it strays further.
void BendAtMost(D3DXVECTOR3& link, const D3DXVECTOR3& behind)
{
    constexpr float kCos = 0.5f, kSin = 0.8660254f;
    const float length = D3DXVec3Length(&link);
    if (!(length > 1e-6f))
        return;
    const float along = D3DXVec3Dot(&link, &behind) / length;
    if (along >= kCos)
        return;
    // Removing the part along behind leaves only the sideways direction, so the link is turned
    // within the plane it already bends in.
    D3DXVECTOR3 side = link / length - behind * along;
    const float sideLength = D3DXVec3Length(&side);
    // Straight ahead gives no side to bend to: any side will do.
    if (sideLength < 1e-4f) {
        const D3DXVECTOR3 up(0.f, 1.f, 0.f);
        D3DXVec3Cross(&side, &up, &behind);
        if (D3DXVec3Length(&side) < 1e-4f)
            side = D3DXVECTOR3(1.f, 0.f, 0.f);
    }
    D3DXVec3Normalize(&side, &side);
    link = (behind * kCos + side * kSin) * length;
}

D3DXMATRIX Translation(float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

}  // namespace

SpineSegment::SpineSegment() { D3DXMatrixIdentity(&frame); }

void SpineSegment::ScaleVelocities(float factor)
{
    for (SpineSegment* node = this; node; node = node->next)
        node->velocity *= factor;
}

void BodySpine::SetTimeStep(float dt)
{
    // A zero, negative or NaN step becomes 0, and a long frame counts as 0.04, which keeps the
    // springs from overshooting after a stall.
    g_SpineTimeStep = dt > 0.f ? std::min(dt, 0.04f) : 0.f;
    // Raising to the power of the step makes the damping independent of how time is cut up: 0.04
    // leaves about 0.44 of the velocity, the same as two steps of 0.02.
    g_SpineDamping = std::pow(1e-9f, g_SpineTimeStep);
}

BodySpine::BodySpine()
{
    D3DXMatrixIdentity(&placement);
    LinkNodes();
}

void BodySpine::LinkNodes()
{
    // The links point into this spine's own array. Any copy of nodes from elsewhere brings foreign
    // pointers with it and must be followed by this call.
    for (int i = 0; i < kNodeCount; ++i)
        nodes[i].next = i + 1 < kNodeCount ? &nodes[i + 1] : nullptr;
}

void BodySpine::BuildSegments(const AxisBox& box, int segmentCount)
{
    bodyLength = std::max(box.max.z - box.min.z, kShortestBody);
    // std::max hands a NaN first argument through, so bad bounds are caught here and not by the
    // minimum above.
    if (!std::isfinite(bodyLength))
        bodyLength = kShortestBody;
    // Every piece needs its own matrix in the palette, so a count that would give more pieces than
    // the palette holds is lowered until they fit.
    int n = segmentCount > 0 ? segmentCount : 8;
    float linkStart[kNodeCount] = {};
    for (;; --n) {
        const float piece = bodyLength / float(n + 1);
        bones.RemoveAll();
        float z = box.max.z;
        for (int link = 0; link < kNodeCount; ++link) {
            const float length = bodyLength * kLinkShares[link];
            // With n = 8 the links get 3, 2, 1 and 1 pieces, and the zero-length tail tip gets one
            // more, 8 bones in all. A link shorter than one piece still gets a bone.
            const int pieces = length > 0.f ? std::max(1, int(length / piece)) : 1;
            const float pieceLength = length / float(pieces);
            linkStart[link] = z;
            for (int k = 0; k < pieces; ++k) {
                bones.Add(SpineBone{z, pieceLength, Translation(0.f, 0.f, z)});
                z -= pieceLength;
            }
        }
        if (bones.count <= kMaxBones || n <= 1)
            break;
    }
    blendMatrices.RemoveAll();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (int i = 0; i < bones.count; ++i)
        blendMatrices.Add(identity);
    for (int j = 0; j < kNodeCount; ++j) {
        SpineSegment& node = nodes[j];
        node = SpineSegment();
        // Each node rests one link behind the node before it: node 1 lies 0.35 of the body length
        // behind the head.
        node.restLength = j == 0 ? 0.f : linkStart[j - 1] - linkStart[j];
    }
    LinkNodes();
}

void BodySpine::BuildFromMesh(const AxisBox& box, int segmentCount)
{
    BuildSegments(box, segmentCount);
    spineScale = 120.f * bodyLength;
    // The path needs its size before UpdateSegments, because SetPoint ignores indices beyond the
    // count.
    path.SetPointCount(kNodeCount);
    UpdateSegments();
}

void BodySpine::CopyFrom(const BodySpine& other)
{
    // Only the shape and the node states are copied; attributes and motion of this spine stay as
    // they are.
    bones = other.bones;
    blendMatrices = other.blendMatrices;
    bodyLength = other.bodyLength;
    for (int i = 0; i < kNodeCount; ++i)
        nodes[i] = other.nodes[i];
    LinkNodes();
    spineScale = 120.f * bodyLength;
    path.SetPointCount(kNodeCount);
    UpdateSegments();
}

void BodySpine::SetAttributes(const FishAttributeBlock* block)
{
    // The block is kept by pointer and read again in every update, so it must outlive its use
    // here.
    attributes = block;
    if (!block)
        return;
    // A negative frequency swims as its size: the wave runs one way only.
    const float frequency = std::fabs(block->fNormalFreq);
    float stiffness = 2.f * std::sqrt(bodyLength) * std::sqrt(frequency) * block->fElasticity;
    for (SpineSegment& node : nodes) {
        node.stiffness = stiffness;
        // The springs soften toward the tail: the fifth node gets about 0.81 of the head's value.
        stiffness *= 0.95f;
    }
    waveFrequency = frequency;
    pivotFraction = block->fPivotFraction;
    dragFactor = block->fDragFactor;
}

void BodySpine::BindMotion(CreatureMotion* record)
{
    motion = record;
    // Taken once at binding, so a body rebuilt to another length has to be bound again.
    if (motion)
        motion->unitLength = bodyLength;
}

void BodySpine::Reset(const D3DXMATRIX& matrix)
{
    for (SpineSegment& node : nodes) {
        node.velocity = D3DXVECTOR3(0.f, 0.f, 0.f);
        node.force = D3DXVECTOR3(0.f, 0.f, 0.f);
    }
    PlaceAt(matrix, true);
}

void BodySpine::PlaceAt(const D3DXMATRIX& matrix, bool rebuild)
{
    D3DXMATRIX head = matrix;
    // The matrix describes the pivot, while the chain starts at the head: length 2 and a fraction
    // of 0.4 put the head 0.8 further forward. PlaceOwner undoes this shift.
    const float ahead = bodyLength * pivotFraction;
    head._41 += matrix._31 * ahead;
    head._42 += matrix._32 * ahead;
    head._43 += matrix._33 * ahead;
    DragByHead(head, rebuild);
    // The pieces follow at once, so that a body placed and drawn before its first update shows there.
    if (path.PointCount() == kNodeCount)
        UpdateSegments();
}

void BodySpine::DragByHead(const D3DXMATRIX& head, bool rebuild)
{
    if (rebuild) {
        nodes[0].frame = head;
        // Lays the nodes out in a straight line behind the head, each at its rest length, and
        // drops any earlier bend.
        for (int j = 1; j < kNodeCount; ++j)
            nodes[j].frame = Translation(0.f, 0.f, -nodes[j].restLength) * nodes[j - 1].frame;
        return;
    }
    const D3DXVECTOR3 d = D3DXVECTOR3(head._41, head._42, head._43) - nodes[0].Position();
    const float d2 = D3DXVec3LengthSq(&d);
    // Below this movement the direction of d is too uncertain to divide by, and only the head
    // frame is replaced.
    if (d2 > 0.00001f) {
        const D3DXVECTOR3 forward = nodes[0].Forward();
        const float ahead = D3DXVec3Dot(&d, &forward) / std::sqrt(d2);
        // The body moves by a share of the head's own movement (not by a fixed distance per call).
        const float h = std::max(0.f, ahead) * (1.f - g_SpineTimeStep) * dragFactor;
        for (int j = 1; j < kNodeCount; ++j)
            nodes[j].SetPosition(nodes[j].Position() + d * h);
    }
    nodes[0].frame = head;
}

int BodySpine::StartTurn(float angle, float duration, bool random)
{
    if (random)
        duration *= RandomUnit() * 0.5f;
    // The negated test also catches NaN, and the floor keeps the rate from growing without bound.
    if (!(duration >= 0.1f))
        duration = 0.1f;
    const float rate = angle / duration;
    if (!std::isfinite(rate))
        return 0;
    // A weak turn, or one asked for during a running turn, becomes a brief nudge: angle 0.1 over
    // 0.5 is a rate of 0.2, under the limit. Random turns skip this test and restart the timer.
    // The result is 1 only for a full turn.
    if (!random && (Running(turnTimer) || std::fabs(rate) <= 0.3f)) {
        turnNudge = rate * (0.05f + 0.03f * RandomUnit()) * spineScale;
        return 0;
    }
    if (turnTimer) {
        turnTimer->elapsed = 0.0;
        turnTimer->duration = duration;
    }
    turnImpulse = rate * (0.1f + 0.15f * RandomUnit()) * spineScale;
    return 1;
}

void BodySpine::StartPitch(float angle, float duration)
{
    if (!(duration > 0.f) || !std::isfinite(angle))
        return;
    const float limit = (attributes ? attributes : &kStill)->fPitchLimit;
    const float fy = nodes[0].frame._32;
    // A head already beyond the limit starts no further pitch that way (a negative angle raises it).
    if ((fy > limit && angle < 0.f) || (fy < -limit && angle > 0.f))
        return;
    pitchTimer.elapsed = 0.0;
    pitchTimer.duration = duration;
    const float speed = std::clamp(D3DXVec3Length(&nodes[0].velocity) / bodyLength, 0.1f, 2.f);
    // The minus sign makes a negative angle give a positive strength, which PitchForce applies
    // along the head's up direction.
    const float target = angle * (spineScale / duration) * -0.2f * speed;
    // Blending with the former strength avoids a jerk when requests change: a frame of 0.02 takes
    // a tenth of the new target.
    const float share = std::clamp(5.f * float(g_FrameTimer.frameTime), 0.f, 1.f);
    pitchStrength = share * target + (1.f - share) * pitchStrength;
}

void BodySpine::SwimWave(float dt)
{
    const FishAttributeBlock& a = attributes ? *attributes : kStill;
    const float frequency = std::fabs(a.fNormalFreq);
    const float s = motion->speed;
    if (Running(burstTimer)) {
        // Averaging with the last value halves the gap on each call, so the wave grows into the
        // burst instead of jumping.
        waveAmplitude = (std::max(0.2f * a.fNormalWaveSize, 0.05f) + waveAmplitude) / 2.f;
        waveFrequency = (2.f * frequency + waveFrequency) / 2.f;
    } else {
        // The shortfall between the asked speed and the head's own, in body lengths, decides
        // whether the fish beats or glides.
        const float f = s - D3DXVec3Length(&nodes[0].velocity) / bodyLength;
        if (f <= 0.f) {
            // Faster than the motion asks: glide.
            nodes[0].velocity *= 1.f - std::clamp(float(g_FrameTimer.frameTime), 0.f, 1.f);
            waveAmplitude = 0.f;
            waveFrequency = 0.f;
        } else {
            const float share = a.fNormalSpeed > 0.f ? std::min(s / a.fNormalSpeed, 1.f) : 1.f;
            const float h = std::min(f + 1.f, 3.f);
            // A shortfall of 0.44 gives h = 1.44 and a root of 1.2; with a wave size of 0.5 and a
            // former amplitude of 0.2 the result is 0.4.
            waveAmplitude = (std::max(std::sqrt(h) * a.fNormalWaveSize, 0.05f) + waveAmplitude) / 2.f;
            waveFrequency = (std::pow(h, 0.25f) + share * frequency) / 2.f;
        }
    }
    wavePhase += dt * waveFrequency;
    // Only the fraction of the phase matters to the sine, and keeping it small preserves float
    // precision over a long run.
    wavePhase -= std::floor(wavePhase);
    if (!std::isfinite(wavePhase))
        wavePhase = 0.f;
    const float w = std::sin(kTwoPi * wavePhase) * spineScale * waveAmplitude * waveFrequency * 0.2f;
    const D3DXVECTOR3 right = nodes[0].Right();
    // Neighbouring nodes are pushed to opposite sides, hardest at the third, so the body waves
    // while the head barely sways.
    nodes[0].force += right * (0.01f * w);
    nodes[1].force -= right * w;
    nodes[2].force += right * (2.f * w);
}

void BodySpine::TurnForces(float dt)
{
    const D3DXVECTOR3 right = nodes[0].Right();
    if (Running(turnTimer)) {
        Advance(*turnTimer, dt);
        // The push lasts for the first 35% of the turn. The remaining time lets the body swing
        // out, while the running timer still holds back new steering turns.
        if (turnTimer->elapsed / turnTimer->duration < 0.35) {
            const float i = turnImpulse;
            nodes[0].force += right * (0.8f * i);
            nodes[1].force += right * (-6.2f * i);
            nodes[2].force += right * (0.1f * i);
        }
    } else if (turnNudge != 0.f) {
        const float g = turnNudge;
        // The nudge fades to a tenth on each call, whatever the frame time.
        turnNudge = 0.1f * g;
        nodes[0].force += right * g;
        nodes[1].force += right * (-4.2f * g);
        nodes[2].force += right * (-0.01f * g);
    }
}

void BodySpine::PitchForce(float dt)
{
    if (!pitchTimer.Running())
        return;
    Advance(pitchTimer, dt);
    const float fy = nodes[0].frame._32;
    if ((fy > 0.5f && pitchStrength > 0.f) || (fy < -0.5f && pitchStrength < 0.f))
        return;
    // The squared fade starts strong and ends softly: halfway through, a quarter of the strength
    // is left.
    const float q = 1.f - float(pitchTimer.elapsed / pitchTimer.duration);
    nodes[0].force += nodes[0].Up() * (pitchStrength * q * q);
}

void BodySpine::IntegrateChain(float dt)
{
    const float g = g_SpineTimeStep;
    SpineSegment& head = nodes[0];
    const D3DXVECTOR3 a = head.force * head.forceFactor;
    head.force = D3DXVECTOR3(0.f, 0.f, 0.f);
    head.velocity += a * g;
    // The head moves by the velocity already updated above, plus a further acceleration term.
    head.SetPosition(head.Position() + head.velocity * g + a * (g * g));
    head.velocity *= std::max(0.f, 1.f - 0.5f * dt);
    // Vertical speed dies much faster than the rest, so a fish levels off soon. At dt = 0.04 the
    // factors are 0.98 and then 0.6; the floor of 0 keeps a long frame from reversing the motion.
    head.velocity.y *= std::max(0.f, 1.f - 10.f * dt);

    for (int j = 1; j < kNodeCount; ++j) {
        SpineSegment& node = nodes[j];
        const SpineSegment& previous = nodes[j - 1];
        const D3DXVECTOR3 before = previous.Position();
        // The order from head to tail matters: the spring pulls toward a point behind the previous
        // node, which has already moved in this step.
        const D3DXVECTOR3 anchor = before - previous.Forward() * node.restLength;
        node.force += (anchor - node.Position()) * node.stiffness;
        const D3DXVECTOR3 acceleration = node.force * node.forceFactor;
        D3DXVECTOR3 position = node.Position() + node.velocity * g;
        node.velocity = (node.velocity + acceleration * g) * g_SpineDamping;
        node.force = D3DXVECTOR3(0.f, 0.f, 0.f);
        D3DXVECTOR3 d = position - before;
        // The bend is limited before the frame and length are set, so both follow the corrected
        // link.
        BendAtMost(d, -previous.Forward());
        position = before + d;
        const float d2 = D3DXVec3LengthSq(&d);
        if (d2 > 0.00001f) {
            const float length = std::sqrt(d2);
            MatrixSetBasis(node.frame, -d / length, previous.Up());
            // The link may stretch or shrink only by the step's share: at g = 0.04 a rest length
            // of 1 stays within 0.96 to 1.04.
            const float longest = (1.f + g) * node.restLength, shortest = (1.f - g) * node.restLength;
            if (length > longest)
                position = before + d * (longest / length);
            else if (length < shortest)
                position = before + d * (shortest / length);
        }
        node.SetPosition(position);
    }
}

void BodySpine::KeepInWater()
{
    for (SpineSegment& node : nodes) {
        D3DXVECTOR3 p = node.Position();
        for (int axis = 0; axis < 3; ++axis) {
            if (p[axis] < water.min[axis]) {
                p[axis] = water.min[axis];
                // Only the velocity leading out of the box is removed, so a node at the wall can
                // still swim back in.
                node.velocity[axis] = std::max(node.velocity[axis], 0.f);
            } else if (p[axis] > water.max[axis]) {
                p[axis] = water.max[axis];
                node.velocity[axis] = std::min(node.velocity[axis], 0.f);
            }
        }
        node.SetPosition(p);
    }
}

void BodySpine::Update(float dt)
{
    if (!motion || bones.count == 0)
        return;
    if (!(dt > 0.f))
        dt = 0.f;
    const FishAttributeBlock& a = attributes ? *attributes : kStill;
    motion->Integrate(dt);
    float yaw = 0.f, rate = 0.f;
    // The variable rate receives what StartTurn and StartPitch take as their duration.
    if (!Running(turnTimer) && motion->TurnFromSteering(yaw, rate))
        StartTurn(yaw, rate, false);
    float pitch = 0.f;
    if (motion->PitchFromSteering(pitch, rate))
        StartPitch(pitch, rate);

    const float s = motion->speed;
    SwimWave(dt);
    TurnForces(dt);
    PitchForce(dt);
    if (!Running(burstTimer)) {
        nodes[0].force += nodes[0].Forward() * (s * a.fNormalSpeed * bodyLength);
    } else {
        Advance(*burstTimer, dt);
        // During a burst the whole chain shifts by the same offset, which moves the body without
        // bending it, and the normal thrust is left out.
        for (SpineSegment& node : nodes)
            node.SetPosition(node.Position() + motion->turnState);
    }
    IntegrateChain(dt);
    if (keepInWater)
        KeepInWater();
    UpdateSegments();

    // Read only after UpdateSegments, which re-aims the head along the finished curve; the
    // velocity then agrees with the heading drawn.
    motion->velocity = nodes[0].Forward() * s;
    PlaceOwner();
}

void BodySpine::PlaceOwner()
{
    placement = nodes[0].frame;
    const float behind = bodyLength * pivotFraction;
    placement._41 -= placement._31 * behind;
    placement._42 -= placement._32 * behind;
    placement._43 -= placement._33 * behind;
}

void BodySpine::Restore(const SpineSegment (&saved)[kNodeCount])
{
    for (int i = 0; i < kNodeCount; ++i) {
        nodes[i] = saved[i];
        nodes[i].velocity = D3DXVECTOR3(0.f, 0.f, 0.f);
    }
    // The saved nodes still carry links into the array they were copied from.
    LinkNodes();
    UpdateSegments();
    PlaceOwner();
}

void BodySpine::StopVelocityInto(const D3DXVECTOR3& outward)
{
    // Needs a unit vector: velocity (-2, 0, 1) against outward (1, 0, 0) gives -2 and leaves (0,
    // 0, 1). Movement away from the surface is untouched.
    const float into = D3DXVec3Dot(&nodes[0].velocity, &outward);
    if (into < 0.f)
        nodes[0].velocity -= outward * into;
}

void BodySpine::UpdateSegments()
{
    for (int i = 0; i < kNodeCount; ++i) {
        // The path runs from tail to head, so t = 1 is the head and walks toward the tail use
        // negative distances.
        const D3DXVECTOR3 p = nodes[kNodeCount - 1 - i].Position();
        path.SetPoint(i, p.x, p.y, p.z);
    }
    BuildSegmentMatrices();
}

void BodySpine::BuildSegmentMatrices()
{
    if (bones.count == 0)
        return;
    MatrixSetBasis(nodes[0].frame, path.Evaluate(1.f) - path.Evaluate(0.95f), D3DXVECTOR3(0.f, 1.f, 0.f));
    const float s = motion ? motion->scale : 1.f;
    D3DXMATRIX b = nodes[0].frame;
    D3DXVECTOR3 q = nodes[0].Position();
    float t = 1.f;
    // Vertex v of piece i goes to q + s ((v - (0, 0, bind z)) turned by the piece's rotation).
    const auto place = [&](int i) {
        b._41 = q.x, b._42 = q.y, b._43 = q.z;
        SpineBone& bone = bones[uint32_t(i)];
        bone.frame = b;
        D3DXMATRIX& m = blendMatrices[uint32_t(i)];
        m = b;
        // Scale goes into the blend matrix alone; bone.frame keeps its unscaled rotation.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                m.m[row][col] *= s;
        m._41 = q.x - s * bone.bindZ * b._31;
        m._42 = q.y - s * bone.bindZ * b._32;
        m._43 = q.z - s * bone.bindZ * b._33;
    };
    // The pieces lie along the path at their scaled lengths, so that a smaller fish keeps its shape,
    // shrunk toward the head.
    for (int i = 0; i + 1 < bones.count; ++i) {
        const float reached = path.AdvanceByLength(-s * bones[uint32_t(i)].length, t);
        // When the curve ends before the scaled pieces do, the rest gather at the tail point.
        t = reached < 0.f ? 0.f : reached;
        const D3DXVECTOR3 p = path.Evaluate(t);
        // Handing on the previous piece's up vector keeps the body from twisting between pieces.
        MatrixSetBasis(b, q - p, D3DXVECTOR3(b._21, b._22, b._23));
        place(i);
        q = p;
    }
    // The tail tip has no length to take a direction from, so it keeps the rotation of the piece
    // before it.
    place(bones.count - 1);
}

SpineWeight BodySpine::WeightAt(float z, float tolerance) const
{
    if (bones.count == 0)
        return {0, 0, 1.f};
    int i = 0;
    while (i + 1 < bones.count && bones[uint32_t(i + 1)].bindZ - z > tolerance)
        ++i;
    // The position inside the vertex's own piece: 0 at its head end, 1 at its tail end.
    const SpineBone& bone = bones[uint32_t(i)];
    const float e = bone.length > 0.f ? std::clamp((bone.bindZ - z) / bone.length, 0.f, 1.f) : 0.5f;
    // At a seam both pieces weigh half, and in the middle of a piece its own weight is 1, so the
    // skin bends without a step. At e = 0.25 the own weight is 0.84 and the piece ahead gets the
    // rest.
    if (e < 0.5f && i > 0)
        return {uint8_t(i), uint8_t(i - 1), Smooth(e + 0.5f)};
    // The bound leaves the zero-length tail tip out of the blending.
    if (e > 0.5f && i + 2 < bones.count)
        return {uint8_t(i), uint8_t(i + 1), Smooth(1.5f - e)};
    return {uint8_t(i), 0, 1.f};
}

D3DXVECTOR3 BodySpine::PointOnBody(const D3DXVECTOR3& modelPoint) const
{
    if (bones.count == 0)
        return D3DXVECTOR3(placement._41, placement._42, placement._43);
    // Uses the same weighting as the mesh vertices, so the point follows the bent skin.
    const SpineWeight w = WeightAt(modelPoint.z, 0.0001f);
    D3DXVECTOR3 a, b;
    D3DXVec3TransformCoord(&a, &modelPoint, &blendMatrices[w.bone]);
    D3DXVec3TransformCoord(&b, &modelPoint, &blendMatrices[w.other]);
    return a * w.weight + b * (1.f - w.weight);
}

void BodySpine::WriteVertexWeights(BYTE* vertices, UINT count, const D3DVERTEXELEMENT9* declaration,
                                   float tolerance) const
{
    if (!vertices || !declaration)
        return;
    const UINT stride = D3DXGetDeclVertexSize(declaration, 0);
    const D3DVERTEXELEMENT9* position = FindDeclElement(declaration, D3DDECLUSAGE_POSITION);
    const D3DVERTEXELEMENT9* weight = FindDeclElement(declaration, D3DDECLUSAGE_BLENDWEIGHT);
    const D3DVERTEXELEMENT9* indices = FindDeclElement(declaration, D3DDECLUSAGE_BLENDINDICES);
    if (!position || stride == 0)
        return;
    for (UINT v = 0; v < count; ++v) {
        BYTE* vertex = vertices + size_t(v) * stride;
        float z;
        // The z of the position is its third float, hence the 8 bytes.
        std::memcpy(&z, vertex + position->Offset + 8, 4);
        const SpineWeight w = WeightAt(z, tolerance);
        if (weight)
            std::memcpy(vertex + weight->Offset, &w.weight, 4);
        if (indices) {
            // The own bone goes in the lowest byte and its partner in the next: bones 5 and 4 pack
            // to 0x0405.
            const uint32_t packed = uint32_t(w.bone) | uint32_t(w.other) << 8;
            std::memcpy(vertex + indices->Offset, &packed, 4);
        }
    }
}

bool BodySpine::WriteVertexWeights(IDirect3DVertexBuffer9* buffer, UINT count, const D3DVERTEXELEMENT9* declaration,
                                   float tolerance) const
{
    if (!buffer || !declaration)
        return false;
    const UINT stride = D3DXGetDeclVertexSize(declaration, 0);
    D3DVERTEXBUFFER_DESC desc{};
    if (stride == 0 || FAILED(buffer->GetDesc(&desc)))
        return false;
    // Limits the writing to whole vertices the buffer holds: 1000 bytes at a stride of 32 allow
    // 31.
    count = std::min<UINT>(count, desc.Size / stride);
    void* data = nullptr;
    if (FAILED(buffer->Lock(0, 0, &data, 0)))
        return false;
    WriteVertexWeights(static_cast<BYTE*>(data), count, declaration, tolerance);
    buffer->Unlock();
    return true;
}
