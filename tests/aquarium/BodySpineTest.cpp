// The body spine: how a model is cut into pieces and nodes, the vertex weights, the time step, turns,
// the swim wave and a long cruise of the simulated body.
#include "aquarium/BodySpine.h"
#include "aquarium/FishAttributes.h"
#include "platform/win/crt.h"
#include "render/FrameTimer.h"
#include "tests/aquarium/TestFish.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

// The box is centred on z = 0 with the nose at +length / 2, so a length of 0.9 puts the nose at
// 0.45 and piece borders count down from there.
AxisBox BoxOfLength(float length) { return AxisBox{{-0.1f, -0.15f, -length / 2}, {0.1f, 0.15f, length / 2}}; }

// A spine wired as a fish wires it: its own motion record, timers and attributes.
struct SpineRig {
    // The spine and the motion record keep the addresses of the rig's own members, so a rig must
    // stay where it was built: a copy would still point into the first one. Everything is wired
    // before Reset lays the body out.
    explicit SpineRig(float length = 1.f, int segments = 8, FishAttributeBlock block = tw::test::TestFishAttributes()) : attributes(block)
    {
        spine.BuildFromMesh(BoxOfLength(length), segments);
        spine.BindMotion(&motion);
        spine.turnTimer = &turn;
        spine.burstTimer = &burst;
        spine.SetAttributes(&attributes);
        D3DXMatrixIdentity(&world);
        motion.world = &world;
        motion.bodyLength = length;
        spine.Reset(world);
    }

    // One frame of cruising: the steering of the frame, then the body.
    void Frame(float dt, const D3DXVECTOR3& sideways, float cruise)
    {
        // The time step is static and shared by all spines, so it is set before the body moves;
        // otherwise the frame would run on the value an earlier call left behind.
        BodySpine::SetTimeStep(dt);
        g_FrameTimer.frameTime = dt;
        motion.steering = D3DXVECTOR3(0.f, 0.f, 0.f);
        motion.magnitude = 0.f;
        if (D3DXVec3LengthSq(&sideways) > 0.f)
            motion.AddSteering(sideways);
        motion.Accelerate(cruise);
        spine.Update(dt);
        // motion.world points at this matrix, so copying the placement back lets the next frame's
        // steering start from where the body now is.
        world = spine.placement;
    }

    FishAttributeBlock attributes;
    BodySpine spine;
    CreatureMotion motion;
    MotionTimer turn, burst;
    D3DXMATRIX world;
};

bool Finite(const D3DXMATRIX& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite((&m._11)[i]))
            return false;
    return true;
}

D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

// The weight of every bone for a vertex at z.
std::vector<float> BoneWeights(const BodySpine& spine, float z)
{
    std::vector<float> weights(size_t(spine.bones.count), 0.f);
    const SpineWeight w = spine.WeightAt(z, 0.0001f);
    // Adding instead of assigning keeps the sum right when both indices name the same bone, as at
    // the nose, where both are 0 and 1 + 0 gives 1. One entry per bone also lets two samples be
    // compared when the pair of bones changes between them.
    weights[w.bone] += w.weight;
    weights[w.other] += 1.f - w.weight;
    return weights;
}

}  // namespace

// The links from nose to tail take 0.35, 0.3, 0.175 and 0.175 of the length, and each is cut into
// equal pieces. For 0.9 and 8 segments the first link is 0.315, three pieces of 0.105; the second
// is 0.27, two of 0.135; the last two stay whole at 0.1575. A piece of length 0 closes the list at
// the tail tip. Zero segments give the same cut as 8, and 3 segments leave one piece per link.
TEST(BodySpineTest, ModelIsCutIntoPiecesAndNodes)
{
    struct Case {
        float length;
        int segments;
        std::vector<float> pieces;
        float rest[4];
    };
    const Case cases[] = {
        {0.9f, 8, {0.105f, 0.105f, 0.105f, 0.135f, 0.135f, 0.1575f, 0.1575f, 0.f}, {0.315f, 0.27f, 0.1575f, 0.1575f}},
        {0.9f, 0, {0.105f, 0.105f, 0.105f, 0.135f, 0.135f, 0.1575f, 0.1575f, 0.f}, {0.315f, 0.27f, 0.1575f, 0.1575f}},
        {2.f, 3, {0.7f, 0.6f, 0.35f, 0.35f, 0.f}, {0.7f, 0.6f, 0.35f, 0.35f}},
    };
    for (const Case& c : cases) {
        BodySpine spine;
        spine.BuildFromMesh(BoxOfLength(c.length), c.segments);
        ASSERT_EQ(spine.bones.count, int(c.pieces.size())) << c.length << " / " << c.segments;
        ASSERT_EQ(spine.blendMatrices.count, spine.bones.count);
        float z = c.length / 2;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_NEAR(spine.bones[uint32_t(i)].length, c.pieces[i], 1e-5f) << "piece " << i;
            EXPECT_NEAR(spine.bones[uint32_t(i)].bindZ, z, 1e-5f) << "piece " << i;
            z -= c.pieces[i];
        }
        EXPECT_EQ(spine.nodes[0].restLength, 0.f);
        for (int j = 1; j < BodySpine::kNodeCount; ++j)
            EXPECT_NEAR(spine.nodes[j].restLength, c.rest[j - 1], 1e-5f) << "node " << j;
        EXPECT_NEAR(spine.spineScale, 120.f * c.length, 1e-3f);
    }
}

// A large request must make the pieces coarser instead of dropping the tail, which is why their
// lengths still have to sum to the full 1. The lower bound of 16 rules out meeting the limit with
// a needlessly rough cut.
TEST(BodySpineTest, PiecesNeverOutnumberThePalette)
{
    for (int segments : {19, 25, 255}) {
        BodySpine spine;
        spine.BuildFromMesh(BoxOfLength(1.f), segments);
        EXPECT_LE(spine.bones.count, BodySpine::kMaxBones) << segments;
        EXPECT_GE(spine.bones.count, 16) << segments;
        float sum = 0.f;
        for (const SpineBone& bone : spine.bones)
            sum += bone.length;
        EXPECT_NEAR(sum, 1.f, 1e-4f);
    }
}

// With both ends at z = 0.3 the pieces and links have no length, so dividing by one would give
// NaN. Steering and a turn run for two seconds because NaN spreads from frame to frame and would
// show in the final matrices.
TEST(BodySpineTest, ZeroLengthModelStaysFinite)
{
    const AxisBox flat{{-0.1f, -0.1f, 0.3f}, {0.1f, 0.1f, 0.3f}};
    FishAttributeBlock attributes = tw::test::TestFishAttributes();
    BodySpine spine;
    CreatureMotion motion;
    MotionTimer turn, burst;
    spine.BuildFromMesh(flat, 8);
    spine.BindMotion(&motion);
    spine.turnTimer = &turn;
    spine.burstTimer = &burst;
    spine.SetAttributes(&attributes);
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    motion.world = &world;
    spine.Reset(world);
    motion.AddSteering(D3DXVECTOR3(0.5f, 0.2f, 0.4f));
    spine.StartTurn(1.f, 0.2f, true);
    for (int frame = 0; frame < 120; ++frame) {
        BodySpine::SetTimeStep(1.f / 60);
        spine.Update(1.f / 60);
        world = spine.placement;
    }
    EXPECT_TRUE(Finite(spine.placement));
    for (const D3DXMATRIX& m : spine.blendMatrices)
        EXPECT_TRUE(Finite(m));
    const SpineWeight w = spine.WeightAt(0.3f, 0.0001f);
    EXPECT_TRUE(std::isfinite(w.weight));
}

// The expected damping is 10^(-9 x step): 0.02 gives 10^-0.18 = 0.66069, and 0.04 gives 0.43652,
// the square of it, so two short steps damp as much as one long step. It follows the capped step,
// not the 0.1 passed in. Negative and NaN steps become 0, with a damping factor of 1 that changes
// nothing.
TEST(BodySpineTest, TimeStepIsCappedAndDampingFollowsIt)
{
    struct Case {
        float dt, step, damping;
    };
    const Case cases[] = {
        {0.1f, 0.04f, 0.43652f},
        {0.02f, 0.02f, 0.66069f},
        {0.f, 0.f, 1.f},
        {-0.5f, 0.f, 1.f},
        {std::nanf(""), 0.f, 1.f},
    };
    for (const Case& c : cases) {
        BodySpine::SetTimeStep(c.dt);
        EXPECT_FLOAT_EQ(g_SpineTimeStep, c.step) << c.dt;
        EXPECT_NEAR(g_SpineDamping, c.damping, 1e-4f) << c.dt;
    }
}

TEST(BodySpineTest, WeightsSumToOneAndRunSmoothlyAlongTheBody)
{
    // Pieces of 0.105, 0.135 and 0.1575: the weights must not jump where the piece length changes.
    BodySpine spine;
    spine.BuildFromMesh(BoxOfLength(0.9f), 8);
    std::vector<float> previous = BoneWeights(spine, 0.45f);
    // 0.9 / 9000 puts the samples 1e-4 apart. With the shortest piece of 0.105 the steepest change
    // is 1.5 x 1e-4 / 0.105 = 0.0014, so the limit of 0.0025 leaves room for rounding and still
    // catches a jump.
    const int steps = 9000;
    for (int k = 1; k <= steps; ++k) {
        const float z = 0.45f - 0.9f * float(k) / float(steps);
        const std::vector<float> weights = BoneWeights(spine, z);
        float sum = 0.f;
        for (size_t b = 0; b < weights.size(); ++b) {
            EXPECT_GE(weights[b], 0.f);
            EXPECT_LE(weights[b], 1.f);
            // A step of 1e-4 moves a weight by at most 1.5 x step / shortest piece.
            EXPECT_LT(std::fabs(weights[b] - previous[b]), 0.0025f) << "bone " << b << " at z " << z;
            sum += weights[b];
        }
        EXPECT_NEAR(sum, 1.f, 1e-6f);
        previous = weights;
    }
}

// A vertex at the middle of a piece belongs to it alone; from there the weight falls to 0.5 at the
// border along S(x) = 3x^2 - 2x^3. At z = 0.1 the border at 0.135 is 0.035 away, 0.259 of the
// piece, and S(0.759) = 0.854. Distance is measured in the piece's own length, yet both sides
// reach 0.5 at the border, so the weights meet even where the lengths differ.
TEST(BodySpineTest, WeightsAtBordersAndMiddles)
{
    BodySpine spine;
    spine.BuildFromMesh(BoxOfLength(0.9f), 8);
    struct Case {
        float z;
        uint8_t bone, other;
        float weight;
    };
    // Borders at 0.345, 0.24, 0.135, 0.0 (0.105 then 0.135 pieces), -0.135, -0.2925.
    const Case cases[] = {
        {0.45f, 0, 0, 1.f},            // the nose
        {0.3975f, 0, 0, 1.f},          // the middle of the first piece
        {0.345f, 0, 1, 0.5f},          // the border of pieces 0 and 1
        {0.0675f, 3, 0, 1.f},          // the middle of the first 0.135 piece
        {0.135f, 2, 3, 0.5f},          // the border where the length changes
        {0.1f, 3, 2, 0.85404f},        // inside the 0.135 piece, near its head end: S(0.259 + 0.5)
        {-0.2925f, 5, 6, 0.5f},        // the last border
        {-0.45f, 6, 0, 1.f},           // the tail tip: the last real piece alone
        {-0.6f, 7, 0, 1.f},            // beyond the tail: the tip
    };
    for (const Case& c : cases) {
        const SpineWeight w = spine.WeightAt(c.z, 0.0001f);
        EXPECT_EQ(w.bone, c.bone) << c.z;
        EXPECT_NEAR(w.weight, c.weight, 1e-4f) << c.z;
        if (c.weight < 1.f) {
            EXPECT_EQ(w.other, c.other) << c.z;
        }
    }
}

// A vertex takes 40 bytes, with the weight at 12 and the index bytes from 16. WriteVertexWeights
// is given no stride, so it has to get that from the declaration along with the offsets.
TEST(BodySpineTest, WeightsAreWrittenIntoTheFishLayout)
{
    const D3DVERTEXELEMENT9 layout[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
        {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
        {0, 20, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 32, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    BodySpine spine;
    spine.BuildFromMesh(BoxOfLength(0.9f), 8);
    const float zs[] = {0.3975f, 0.135f, -0.2925f};
    // The 0xEE fill marks bytes that were not written, so a write that runs past the indices shows
    // in the first byte of the normal.
    std::vector<uint8_t> bytes(40 * 3, 0xEE);
    for (int v = 0; v < 3; ++v)
        std::memcpy(&bytes[size_t(v) * 40 + 8], &zs[v], 4);
    spine.WriteVertexWeights(bytes.data(), 3, layout, 0.0001f);
    for (int v = 0; v < 3; ++v) {
        const SpineWeight expected = spine.WeightAt(zs[v], 0.0001f);
        float weight;
        std::memcpy(&weight, &bytes[size_t(v) * 40 + 12], 4);
        EXPECT_FLOAT_EQ(weight, expected.weight);
        EXPECT_EQ(bytes[size_t(v) * 40 + 16], expected.bone);
        EXPECT_EQ(bytes[size_t(v) * 40 + 17], expected.other);
        EXPECT_EQ(bytes[size_t(v) * 40 + 20], 0xEE) << "the normal is untouched";
    }
}

// Blends the two bone transforms by weight and compares the result with the rigid placement,
// scaled about the nose. At scale 0.8 a vertex at z = 0.2 lies 0.25 behind the nose in the model
// and must land 0.2 behind it.
TEST(BodySpineTest, StraightBodyMapsTheModelOntoItsPlacement)
{
    for (float scale : {1.f, 0.8f}) {
        SpineRig rig(0.9f);
        rig.motion.scale = scale;
        D3DXMATRIX turn, move, placement;
        D3DXMatrixRotationY(&turn, 0.7f);
        D3DXMatrixTranslation(&move, 1.f, 2.f, 3.f);
        // D3DX works with row vectors, so this product turns first and then moves; the other order
        // would swing the translation around the origin as well.
        placement = turn * move;
        rig.spine.Reset(placement);
        // Anchored at the nose: a vertex z behind the nose lies scale x z behind it.
        const D3DXVECTOR3 nose = Transform(D3DXVECTOR3(0.f, 0.f, 0.45f), placement);
        for (float z : {0.4f, 0.2f, 0.f, -0.1f, -0.3f, -0.44f}) {
            const D3DXVECTOR3 v(0.05f, -0.1f, z);
            const SpineWeight w = rig.spine.WeightAt(z, 0.0001f);
            const D3DXVECTOR3 a = Transform(v, rig.spine.blendMatrices[w.bone]);
            const D3DXVECTOR3 b = Transform(v, rig.spine.blendMatrices[w.other]);
            const D3DXVECTOR3 blended = a * w.weight + b * (1.f - w.weight);
            const D3DXVECTOR3 expected = nose + (Transform(v, placement) - nose) * scale;
            // The walk along the path places the pieces to within a few thousandths of their length.
            EXPECT_NEAR(blended.x, expected.x, 0.004f) << scale << " z " << z;
            EXPECT_NEAR(blended.y, expected.y, 0.004f) << scale << " z " << z;
            EXPECT_NEAR(blended.z, expected.z, 0.004f) << scale << " z " << z;
        }
    }
}

TEST(BodySpineTest, TurnsStartOrOnlyNudge)
{
    struct Case {
        float angle, duration;
        bool random, turning;
        int started;
        double timerLow, timerHigh;
    };
    const Case cases[] = {
        {0.4f, 0.05f, false, false, 1, 0.1, 0.1},   // too short: 0.1 s
        {0.02f, 0.1f, false, false, 0, 0, 0},       // rate 0.2: a nudge
        {1.f, 0.2f, false, true, 0, 0, 0},          // a turn runs: a nudge
        {0.02f, 0.1f, true, true, 1, 0.1, 0.1},     // random: never a nudge
        {1.f, 0.5f, true, false, 1, 0.1, 0.25},     // random shortens the duration
    };
    for (const Case& c : cases) {
        SpineRig rig;
        if (c.turning)
            rig.turn = MotionTimer{0.0, 5.0};
        rig.spine.turnNudge = 0.f;
        const int started = rig.spine.StartTurn(c.angle, c.duration, c.random);
        EXPECT_EQ(started, c.started) << c.angle << " / " << c.duration;
        if (started) {
            EXPECT_EQ(rig.turn.elapsed, 0.0);
            EXPECT_GE(rig.turn.duration, c.timerLow - 1e-6);
            EXPECT_LE(rig.turn.duration, c.timerHigh + 1e-6);
            EXPECT_GT(rig.spine.turnImpulse * c.angle, 0.f);
        } else {
            EXPECT_GT(rig.spine.turnNudge * c.angle, 0.f);
        }
    }
}

// The nudge loses nine tenths on each Update, so after three frames a thousandth of it is left. A
// starting value of 0 would pass the comparison without showing anything.
TEST(BodySpineTest, NudgeFadesToATenthEachFrame)
{
    SpineRig rig;
    rig.spine.StartTurn(0.02f, 0.1f, false);
    float nudge = rig.spine.turnNudge;
    ASSERT_NE(nudge, 0.f);
    // No steering: nothing starts a new nudge.
    for (int frame = 0; frame < 3; ++frame) {
        BodySpine::SetTimeStep(1.f / 60);
        rig.spine.Update(1.f / 60);
        EXPECT_FLOAT_EQ(rig.spine.turnNudge, 0.1f * nudge);
        nudge = rig.spine.turnNudge;
    }
}

// The phase moves by frequency x time and keeps the part below 1: 0.99 + 1 x 0.05 = 1.04 becomes
// 0.04. The 0.05 is the dt given to Update; the shared step is capped at 0.04 and would give 0.03,
// outside the tolerance.
TEST(BodySpineTest, WavePhaseWraps)
{
    // While a burst runs the frequency holds at twice the species': 1 cycle per second here.
    for (float frequency : {0.5f, -0.5f}) {
        FishAttributeBlock a = tw::test::TestFishAttributes();
        a.fNormalFreq = frequency;
        SpineRig rig(1.f, 8, a);
        rig.burst = MotionTimer{0.0, 10.0};
        rig.spine.waveFrequency = 1.f;
        rig.spine.wavePhase = 0.99f;
        BodySpine::SetTimeStep(0.05f);
        rig.spine.Update(0.05f);
        EXPECT_NEAR(rig.spine.wavePhase, 0.04f, 1e-5f) << frequency;
        EXPECT_GT(rig.spine.nodes[0].stiffness, 0.f) << "a negative frequency stiffens like a positive one";
    }
}

// The points lie 0.25 apart on a straight line of length 1, so z equals the distance walked. Going
// back 0.3 from the end must arrive at 0.7. The parameter itself is not compared, as it need not
// grow evenly with length.
TEST(BodySpineTest, PathWalksAlongItsLength)
{
    BSplinePath path;
    path.SetPointCount(5);
    for (int i = 0; i < 5; ++i)
        path.SetPoint(i, 0.f, 0.f, float(i) * 0.25f);
    EXPECT_NEAR(path.Evaluate(0.f).z, 0.f, 1e-6f);
    EXPECT_NEAR(path.Evaluate(1.f).z, 1.f, 1e-6f);
    const float t = path.AdvanceByLength(-0.3f, 1.f);
    ASSERT_GT(t, 0.f);
    EXPECT_NEAR(path.Evaluate(t).z, 0.7f, 1e-3f);
    // A walk that runs off the start returns -1, outside the parameter range of 0 to 1, so a
    // caller has to test for it before evaluating.
    EXPECT_EQ(path.AdvanceByLength(-1000.f, 1.f), -1.f);
    EXPECT_EQ(path.AdvanceByLength(0.f, 0.6f), 0.6f);
}

// The head takes the full movement and node 2 only a share: at a step of 0.02 it follows by 0.05 x
// drag x 0.98. At the identity pose the body faces +z, so raising _43 moves the head straight
// ahead and lowering it moves it backwards.
TEST(BodySpineTest, DraggingMovesTheBodyByAShareOfTheHeadsMovement)
{
    SpineRig rig;
    const float drag = rig.spine.dragFactor;
    ASSERT_GT(drag, 0.f);
    BodySpine::SetTimeStep(0.02f);
    const D3DXVECTOR3 before = rig.spine.nodes[2].Position();
    D3DXMATRIX head = rig.spine.nodes[0].frame;
    head._43 += 0.05f;
    rig.spine.DragByHead(head, false);
    EXPECT_NEAR(rig.spine.nodes[2].Position().z - before.z, 0.05f * drag * 0.98f, 1e-6f);
    EXPECT_NEAR(rig.spine.nodes[0].Position().z, head._43, 1e-6f);
    // Backwards drags nothing.
    const D3DXVECTOR3 after = rig.spine.nodes[2].Position();
    head._43 -= 0.2f;
    rig.spine.DragByHead(head, false);
    EXPECT_NEAR(rig.spine.nodes[2].Position().z, after.z, 1e-6f);
}

// _32 is the y part of the forward axis, and a rotation of -0.9 about x makes it sin 0.9 = 0.783,
// beyond the limit. A negative angle raises the nose, so StartPitch refuses it there and takes the
// positive one. The refused call comes first, because an accepted one leaves the timer running and
// would hide the refusal.
TEST(BodySpineTest, HeadBeyondThePitchLimitPitchesOnlyBack)
{
    SpineRig rig;
    D3DXMATRIX up;
    D3DXMatrixRotationX(&up, -0.9f);  // nose well above the limit of 0.6
    rig.spine.Reset(up);
    ASSERT_GT(rig.spine.nodes[0].frame._32, 0.6f);
    g_FrameTimer.frameTime = 0.02;
    rig.spine.StartPitch(-0.1f, 0.5f);
    EXPECT_FALSE(rig.spine.pitchTimer.Running()) << "no further up";
    rig.spine.StartPitch(0.1f, 0.5f);
    EXPECT_TRUE(rig.spine.pitchTimer.Running());
    EXPECT_LT(rig.spine.pitchStrength, 0.f) << "pushes the nose down";
}

// Shape is checked after every frame so that the first bad one is named, and the fixed seed
// repeats the same turns on each run.
TEST(BodySpineTest, MinuteOfCruisingWithTurnsStaysInShape)
{
    srand(7);
    SpineRig rig;
    const float dt = 1.f / 60;
    float largestSwing = 0.f;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        D3DXVECTOR3 sideways(0.f, 0.f, 0.f);
        if (frame % 600 > 420)  // every ten seconds a stretch of steering to one side
            sideways = D3DXVECTOR3(rig.world._11, rig.world._12, rig.world._13) * 0.6f;
        // With rand() between 0 and 32767 the factor before pi / 16 runs from 0 to 2, so the angle
        // lies between 0 and pi / 8, all to one side.
        if (frame % 180 == 90)
            rig.spine.StartTurn((1.f + float(rand() - rand()) / 32767.f) * kPi / 16, 0.2f, false);
        rig.Frame(dt, sideways, 0.4f);

        ASSERT_TRUE(Finite(rig.spine.placement)) << "frame " << frame;
        for (const D3DXMATRIX& m : rig.spine.blendMatrices)
            ASSERT_TRUE(Finite(m)) << "frame " << frame;
        for (int j = 1; j < BodySpine::kNodeCount; ++j) {
            const D3DXVECTOR3 link = rig.spine.nodes[j - 1].Position() - rig.spine.nodes[j].Position();
            const float length = D3DXVec3Length(&link);
            EXPECT_NEAR(length, rig.spine.nodes[j].restLength, 0.04f * rig.spine.nodes[j].restLength) << frame;
            // A positive dot product means that two neighbouring links point less than 90 degrees
            // apart. The first link has none ahead of it to compare with.
            if (j >= 2) {
                const D3DXVECTOR3 ahead =
                    rig.spine.nodes[j - 2].Position() - rig.spine.nodes[j - 1].Position();
                ASSERT_GT(D3DXVec3Dot(&ahead, &link), 0.f) << "link " << j << " folds back at frame " << frame;
            }
        }
        const D3DXVECTOR3 tail = rig.spine.Tail().Position() - rig.spine.Head().Position();
        const D3DXVECTOR3 right = rig.spine.Head().Right();
        largestSwing = std::max(largestSwing, std::fabs(D3DXVec3Dot(&tail, &right)));
    }
    EXPECT_LT(largestSwing, 0.8f) << "the tail swings within most of the body length";
    EXPECT_GT(largestSwing, 0.1f) << "the tail swings at all";
    const D3DXVECTOR3 travelled(rig.world._41, rig.world._42, rig.world._43);
    EXPECT_GT(D3DXVec3Length(&travelled), 2.f) << "the fish swam";
}

// Five seconds of straight cruising let the wave build up before anything is measured. Each beat
// then crosses the axis twice, so 1 to 3 beats a second over two seconds make 4 to 12 crossings.
TEST(BodySpineTest, SwimWaveBeatsTheTailWhileCruising)
{
    SpineRig rig;
    const float dt = 1.f / 60;
    for (int frame = 0; frame < 300; ++frame)
        rig.Frame(dt, D3DXVECTOR3(0.f, 0.f, 0.f), 0.4f);
    // Over the next two seconds the tail crosses the head's axis to both sides, at 1 to 3 beats a
    // second, while the head keeps its line far better than the tail.
    float lowest = 1e9f, highest = -1e9f, headLowest = 1e9f, headHighest = -1e9f;
    int crossings = 0;
    float previous = 0.f;
    for (int frame = 0; frame < 120; ++frame) {
        rig.Frame(dt, D3DXVECTOR3(0.f, 0.f, 0.f), 0.4f);
        const D3DXVECTOR3 tail = rig.spine.Tail().Position() - rig.spine.Head().Position();
        const D3DXVECTOR3 back = rig.spine.nodes[1].Position() - rig.spine.Head().Position();
        const D3DXVECTOR3 right = rig.spine.Head().Right();
        // Dividing by the distance gives the sine of the angle off the head's axis, so the tail
        // and node 1 can be compared although they lie at different distances.
        const float side = D3DXVec3Dot(&tail, &right) / D3DXVec3Length(&tail);
        const float headSide = D3DXVec3Dot(&back, &right) / D3DXVec3Length(&back);
        lowest = std::min(lowest, side), highest = std::max(highest, side);
        headLowest = std::min(headLowest, headSide), headHighest = std::max(headHighest, headSide);
        crossings += frame > 0 && (side > 0.f) != (previous > 0.f);
        previous = side;
    }
    EXPECT_LT(lowest, -0.03f);
    EXPECT_GT(highest, 0.03f);
    EXPECT_GE(crossings, 4);
    EXPECT_LE(crossings, 12);
    EXPECT_LT(headHighest - headLowest, highest - lowest);
}
