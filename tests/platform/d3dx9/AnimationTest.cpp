/*
 * Exercises keyframed animation sets and the controller that mixes them, against values worked out
 * by hand. Keys are registered on a set in ticks, the controller's tracks sample their sets in
 * seconds, and AdvanceTime writes the mixed pose to the matrices registered as outputs under the
 * same name. The set holders own one reference each and expect it to be the last one when they go,
 * so a controller has to be released before the sets it plays.
 */
#include "platform/d3dx9/d3dx9.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// D3DXQuaternionRotationAxis returns the pointer it was given, so the dereference copies the local
// q out before it goes out of scope.
D3DXQUATERNION AboutY(float angle)
{
    D3DXQUATERNION q;
    D3DXVECTOR3 axis(0, 1, 0);
    return *D3DXQuaternionRotationAxis(&q, &axis, angle);
}

D3DXQUATERNION AboutZ(float angle)
{
    D3DXQUATERNION q;
    D3DXVECTOR3 axis(0, 0, 1);
    return *D3DXQuaternionRotationAxis(&q, &axis, angle);
}

// D3DX multiplies row vectors from the left, so this product scales a point first, then turns it,
// then moves it. The result is the reference for the blended output matrices.
D3DXMATRIX Srt(const D3DXVECTOR3& s, const D3DXQUATERNION& r, const D3DXVECTOR3& t)
{
    D3DXMATRIX scaling, rotation, translation;
    D3DXMatrixScaling(&scaling, s.x, s.y, s.z);
    D3DXMatrixRotationQuaternion(&rotation, &r);
    D3DXMatrixTranslation(&translation, t.x, t.y, t.z);
    return scaling * rotation * translation;
}

// Owns a keyframed set for the test's duration.
struct SetHolder {
    // Starts as null, so the destructor skips the release if creation never filled it.
    ID3DXKeyframedAnimationSet* set = nullptr;
    // ASSERT macros need a function that returns void, so a failed creation is only recorded here
    // and the test goes on with a null set.
    SetHolder(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback, UINT animations)
    {
        EXPECT_EQ(D3DXCreateKeyframedAnimationSet(name, ticksPerSecond, playback, animations, 0, nullptr, &set), D3D_OK);
    }
    ~SetHolder()
    {
        // Release returns the count that remains; 0 shows that each controller and clone has given
        // back what it held.
        if (set) {
            EXPECT_EQ(set->Release(), 0u);
        }
    }
    // A copy would release the same reference a second time.
    SetHolder(const SetHolder&) = delete;
    SetHolder& operator=(const SetHolder&) = delete;
};

// One still pose for the output named name.
void AddStill(ID3DXKeyframedAnimationSet* set, const char* name, const D3DXQUATERNION& r, const D3DXVECTOR3& t)
{
    // Equal values at ticks 0 and 10 keep the pose the same at any position, while the set still
    // gets a real period: one second at 10 ticks a second.
    const D3DXKEY_QUATERNION rotations[] = {{0, r}, {10, r}};
    const D3DXKEY_VECTOR3 translations[] = {{0, t}, {10, t}};
    // A failed ASSERT leaves only this helper; the calling SetUp carries on with the failure
    // recorded.
    ASSERT_EQ(set->RegisterAnimationSRTKeys(name, 0, 2, 2, nullptr, rotations, translations, nullptr), D3D_OK);
}

// "Walk" at 10 ticks a second: "Bone" scales x from 1 to 3, turns a quarter about y and moves 10 along x
// over its one-second period; "Late" moves up from tick 2 to tick 6 and has no other keys.
class WalkSet : public ::testing::Test {
protected:
    // SetUp uses up both places, which the refusal of a third animation depends on.
    SetHolder walk{"Walk", 10, D3DXPLAY_LOOP, 2};

    void SetUp() override
    {
        // Keys given out of order are sorted.
        const D3DXKEY_VECTOR3 scales[] = {{10, {3, 1, 1}}, {0, {1, 1, 1}}};
        const D3DXKEY_QUATERNION rotations[] = {{0, AboutY(0)}, {10, AboutY(kPi / 2)}};
        const D3DXKEY_VECTOR3 translations[] = {{0, {0, 0, 0}}, {10, {10, 0, 0}}};
        ASSERT_EQ(walk.set->RegisterAnimationSRTKeys("Bone", 2, 2, 2, scales, rotations, translations, nullptr), D3D_OK);
        const D3DXKEY_VECTOR3 up[] = {{2, {0, 1, 0}}, {6, {0, 5, 0}}};
        // A start value that cannot be a real index shows that the call wrote the result; the
        // second animation gets 1.
        DWORD index = 99;
        ASSERT_EQ(walk.set->RegisterAnimationSRTKeys("Late", 0, 0, 2, nullptr, nullptr, up, &index), D3D_OK);
        EXPECT_EQ(index, 1u);
    }
};

// Positions are seconds and keys are ticks. For "Bone", 0.25 s is tick 2.5, a quarter of the way,
// so the x scale is 1 + 0.25 * 2 = 1.5, the angle kPi / 8 and the move 2.5. For "Late", 0.4 s is
// tick 4, halfway between its keys, so y is 3. A channel without keys reads as scale 1 or no turn.
TEST_F(WalkSet, SamplesInterpolateBetweenKeysAndHoldOutsideThem)
{
    EXPECT_STREQ(walk.set->GetName(), "Walk");
    // The latest key of the whole set counts: tick 10 of "Bone" over 10 ticks a second is 1
    // second, although "Late" ends at tick 6.
    EXPECT_DOUBLE_EQ(walk.set->GetPeriod(), 1.0);
    UINT bone = 9, late = 9;
    ASSERT_EQ(walk.set->GetAnimationIndexByName("Bone", &bone), D3D_OK);
    ASSERT_EQ(walk.set->GetAnimationIndexByName("Late", &late), D3D_OK);
    // The failing lookup is handed the live bone index, which the cases below go on using.
    EXPECT_EQ(walk.set->GetAnimationIndexByName("bone", &bone), D3DERR_NOTFOUND) << "names match exactly";

    struct Case {
        double position;
        UINT animation;
        D3DXVECTOR3 scale;
        float angleY;
        D3DXVECTOR3 translation;
    };
    const Case cases[] = {
        {0.0, bone, {1, 1, 1}, 0, {0, 0, 0}},
        {0.25, bone, {1.5f, 1, 1}, kPi / 8, {2.5f, 0, 0}},
        {1.0, bone, {3, 1, 1}, kPi / 2, {10, 0, 0}},
        {0.1, late, {1, 1, 1}, 0, {0, 1, 0}},  // before the first key: held
        {0.4, late, {1, 1, 1}, 0, {0, 3, 0}},
        {0.8, late, {1, 1, 1}, 0, {0, 5, 0}},  // after the last key: held
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "animation " << c.animation << " at " << c.position);
        D3DXVECTOR3 s, t;
        D3DXQUATERNION r;
        ASSERT_EQ(walk.set->GetSRT(c.position, c.animation, &s, &r, &t), D3D_OK);
        EXPECT_TRUE(Near(s, c.scale));
        EXPECT_TRUE(Near(r, AboutY(c.angleY)));
        EXPECT_TRUE(Near(t, c.translation));
    }
    // GetScaleKeys takes no buffer size, so the count is asserted before the array is filled.
    // Times come back in ticks and in order, although SetUp gave tick 10 first.
    D3DXKEY_VECTOR3 stored[2];
    ASSERT_EQ(walk.set->GetNumScaleKeys(bone), 2u);
    ASSERT_EQ(walk.set->GetScaleKeys(bone, stored), D3D_OK);
    EXPECT_EQ(stored[0].Time, 0.f);
    EXPECT_EQ(stored[1].Time, 10.f);
}

TEST_F(WalkSet, RegistrationRefusesWhatTheSetCannotTake)
{
    // A valid list of one key, as its success under the name "A" shows, so the refusals that use
    // it must come from the count, the name or the duplicate.
    const D3DXKEY_VECTOR3 still[] = {{0, {0, 0, 0}}};
    EXPECT_EQ(walk.set->RegisterAnimationSRTKeys("Third", 0, 0, 1, nullptr, nullptr, still, nullptr),
              D3DERR_INVALIDCALL)
        << "the set was made for two animations";
    // With four places, no refusal on this set can come from lack of room.
    SetHolder roomy("Roomy", 10, D3DXPLAY_ONCE, 4);
    const D3DXKEY_VECTOR3 notANumber[] = {{NAN, {0, 0, 0}}};
    EXPECT_EQ(roomy.set->RegisterAnimationSRTKeys("A", 0, 0, 1, nullptr, nullptr, notANumber, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(roomy.set->RegisterAnimationSRTKeys("A", 0, 0, 1, nullptr, nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL)
        << "a key count without keys";
    EXPECT_EQ(roomy.set->RegisterAnimationSRTKeys("", 0, 0, 1, nullptr, nullptr, still, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(roomy.set->RegisterAnimationSRTKeys("A", 0, 0, 1, nullptr, nullptr, still, nullptr), D3D_OK);
    EXPECT_EQ(roomy.set->RegisterAnimationSRTKeys("A", 0, 0, 1, nullptr, nullptr, still, nullptr), D3DERR_INVALIDCALL)
        << "a name already in the set";
    // Four refusals and one success leave one animation, so a refused call must not use up a
    // place.
    EXPECT_EQ(roomy.set->GetNumAnimations(), 1u);

    // Three bad arguments in turn: no ticks per second, a playback type past D3DXPLAY_PINGPONG,
    // which is 2, and no name. The output pointer must still be null after them.
    ID3DXKeyframedAnimationSet* none = nullptr;
    EXPECT_EQ(D3DXCreateKeyframedAnimationSet("Z", 0, D3DXPLAY_LOOP, 1, 0, nullptr, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateKeyframedAnimationSet("Z", 30, D3DXPLAYBACK_TYPE(3), 1, 0, nullptr, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateKeyframedAnimationSet(nullptr, 30, D3DXPLAY_LOOP, 1, 0, nullptr, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(none, nullptr);
}

// The set lasts 20 / 10 = 2 seconds. Looping takes 5.0 to 5 - 2 * 2 = 1.0 and -0.5 to 1.5; playing
// once clamps to the range 0 to 2. Ping-pong repeats every 4 seconds, so 2.5 is on the way back at
// 4 - 2.5 = 1.5, 4.5 starts a new round at 0.5, and -0.5 mirrors to 0.5.
TEST(AnimationSet, PeriodicPositionWrapsClampsOrReflects)
{
    struct Case {
        D3DXPLAYBACK_TYPE playback;
        double position;
        double periodic;
    };
    const Case cases[] = {
        {D3DXPLAY_LOOP, 0.5, 0.5},     {D3DXPLAY_LOOP, 2.5, 0.5},     {D3DXPLAY_LOOP, 5.0, 1.0},
        {D3DXPLAY_LOOP, -0.5, 1.5},    {D3DXPLAY_ONCE, 0.5, 0.5},     {D3DXPLAY_ONCE, 2.5, 2.0},
        {D3DXPLAY_ONCE, -0.5, 0.0},    {D3DXPLAY_PINGPONG, 0.5, 0.5}, {D3DXPLAY_PINGPONG, 2.5, 1.5},
        {D3DXPLAY_PINGPONG, 3.5, 0.5}, {D3DXPLAY_PINGPONG, 4.5, 0.5}, {D3DXPLAY_PINGPONG, -0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "playback " << c.playback << " at " << c.position);
        // The playback type is given at creation, so each case makes its own set.
        SetHolder holder("Two", 10, c.playback, 1);
        const D3DXKEY_VECTOR3 keys[] = {{0, {0, 0, 0}}, {20, {1, 0, 0}}};
        ASSERT_EQ(holder.set->RegisterAnimationSRTKeys("A", 0, 0, 2, nullptr, nullptr, keys, nullptr), D3D_OK);
        EXPECT_DOUBLE_EQ(holder.set->GetPeriod(), 2.0);
        EXPECT_NEAR(holder.set->GetPeriodicPosition(c.position), c.periodic, 1e-12);
    }
    // Without keys the period is 0, where a plain modulo would give NaN; the position has to come
    // out as 0 instead.
    SetHolder empty("Empty", 10, D3DXPLAY_LOOP, 1);
    EXPECT_EQ(empty.set->GetPeriod(), 0.0);
    EXPECT_EQ(empty.set->GetPeriodicPosition(3.0), 0.0);
}

// A controller with two still sets on "Bone": A at (2, 0, 0) unturned, B at (0, 4, 0) turned a quarter
// about z.
class ControllerTest : public ::testing::Test {
protected:
    // As members, both sets are destroyed after TearDown has released the controller, so their
    // destructors can expect a count of 0.
    SetHolder a{"A", 10, D3DXPLAY_LOOP, 1};
    SetHolder b{"B", 10, D3DXPLAY_LOOP, 1};
    ID3DXAnimationController* controller = nullptr;
    // The controller writes through the registered address on AdvanceTime, so this matrix has to
    // live as long as the controller.
    D3DXMATRIX bone;

    void SetUp() override
    {
        AddStill(a.set, "Bone", AboutZ(0), {2, 0, 0});
        AddStill(b.set, "Bone", AboutZ(kPi / 2), {0, 4, 0});
        // The limits are, in order, 4 outputs, 2 sets, 2 tracks and 8 events;
        // LimitsOfOutputsSetsTracksAndEvents counts on these numbers.
        ASSERT_EQ(D3DXCreateAnimationController(4, 2, 2, 8, &controller), D3D_OK);
        ASSERT_EQ(controller->RegisterAnimationSet(a.set), D3D_OK);
        ASSERT_EQ(controller->RegisterAnimationSet(b.set), D3D_OK);
        ASSERT_EQ(controller->RegisterAnimationOutput("Bone", &bone, nullptr, nullptr, nullptr), D3D_OK);
        // Tracks start disabled, so each test has to enable those it wants to hear from after the
        // sets are assigned.
        controller->SetTrackAnimationSet(0, a.set);
        controller->SetTrackAnimationSet(1, b.set);
    }

    void TearDown() override
    {
        if (controller) {
            EXPECT_EQ(controller->Release(), 0u);
        }
    }

    D3DXTRACK_DESC Desc(UINT track)
    {
        // Zeroed so that a failed call still returns defined values next to the recorded failure.
        D3DXTRACK_DESC desc{};
        EXPECT_EQ(controller->GetTrackDesc(track, &desc), D3D_OK);
        return desc;
    }

    // The crossfade the system's player keys: track 0 slows, fades and is disabled over a second while
    // track 1 speeds up to 1 and fades in.
    void KeyCrossfade(ID3DXAnimationController* c)
    {
        // A ramp starts from the value the track has when the event begins. Track 1 is therefore
        // put at speed and weight 0, while track 0 keeps its starting values of 1.
        c->SetTrackEnable(0, TRUE);
        c->SetTrackEnable(1, TRUE);
        c->SetTrackSpeed(1, 0);
        c->SetTrackWeight(1, 0);
        // The arguments are track, target value, start time and, for the ramps, duration and
        // transition. A handle of 0 would mean that the event was not queued.
        EXPECT_NE(c->KeyTrackEnable(0, FALSE, 1.0), 0u);
        EXPECT_NE(c->KeyTrackSpeed(0, 0, 0, 1.0, D3DXTRANSITION_LINEAR), 0u);
        EXPECT_NE(c->KeyTrackWeight(0, 0, 0, 1.0, D3DXTRANSITION_LINEAR), 0u);
        EXPECT_NE(c->KeyTrackSpeed(1, 1, 0, 1.0, D3DXTRANSITION_LINEAR), 0u);
        EXPECT_NE(c->KeyTrackWeight(1, 1, 0, 1.0, D3DXTRANSITION_LINEAR), 0u);
    }
};

TEST_F(ControllerTest, OutputsReceiveScalingRotationTranslationByName)
{
    SetHolder turn("Turn", 10, D3DXPLAY_LOOP, 1);
    const D3DXKEY_VECTOR3 scales[] = {{0, {2, 1, 1}}};
    const D3DXKEY_QUATERNION rotations[] = {{0, AboutY(kPi / 2)}};
    const D3DXKEY_VECTOR3 translations[] = {{0, {1, 2, 3}}};
    ASSERT_EQ(turn.set->RegisterAnimationSRTKeys("Bone", 1, 1, 1, scales, rotations, translations, nullptr), D3D_OK);
    // The set goes straight onto a track without RegisterAnimationSet and is still played. The
    // controller has to be released before turn is destroyed.
    ID3DXAnimationController* c = nullptr;
    ASSERT_EQ(D3DXCreateAnimationController(3, 1, 1, 1, &c), D3D_OK);
    D3DXMATRIX matrix, idle, moved;
    D3DXVECTOR3 s, t;
    D3DXQUATERNION r;
    D3DXMatrixIdentity(&idle);
    // This makes idle differ from the identity, so a default pose written to it would show.
    idle._42 = 7;
    const D3DXMATRIX idleBefore = idle;
    ASSERT_EQ(c->RegisterAnimationOutput("Bone", &matrix, &s, &r, &t), D3D_OK);
    ASSERT_EQ(c->RegisterAnimationOutput("Idle", &idle, nullptr, nullptr, nullptr), D3D_OK);
    c->SetTrackAnimationSet(0, turn.set);
    c->SetTrackEnable(0, TRUE);
    // An advance of 0 moves no track but still samples the sets and writes the outputs.
    ASSERT_EQ(c->AdvanceTime(0, nullptr), D3D_OK);
    // Scaling (2, 1, 1), then a quarter turn about y (x goes to -z), then the move: by hand.
    EXPECT_TRUE(Near(matrix, D3DXMATRIX(0, 0, -2, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 3, 1)));
    EXPECT_TRUE(Near(s, D3DXVECTOR3(2, 1, 1)));
    EXPECT_TRUE(Near(r, AboutY(kPi / 2)));
    EXPECT_TRUE(Near(t, D3DXVECTOR3(1, 2, 3)));
    EXPECT_EQ(idle, idleBefore) << "no set animates it";

    // Registering the name again moves the output to the new matrix.
    const D3DXMATRIX written = matrix;
    // Putting a known value in the old target makes a later write to it visible.
    matrix = idleBefore;
    ASSERT_EQ(c->RegisterAnimationOutput("Bone", &moved, nullptr, nullptr, nullptr), D3D_OK);
    // Each channel has a single key, so the pose at 0.1 s equals the earlier one and can be
    // compared with it.
    ASSERT_EQ(c->AdvanceTime(0.1, nullptr), D3D_OK);
    EXPECT_TRUE(Near(moved, written));
    EXPECT_EQ(matrix, idleBefore);
    // An output needs at least one target to write to.
    EXPECT_EQ(c->RegisterAnimationOutput("Bone", nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(c->Release(), 0u);
}

TEST_F(ControllerTest, CrossfadeMovesPositionsByTheIntegralOfTheSpeed)
{
    KeyCrossfade(controller);
    // Cloned before the first advance, so both controllers hold the same queued events and start
    // the crossfade from time 0.
    ID3DXAnimationController* stepped = nullptr;
    ASSERT_EQ(controller->CloneAnimationController(4, 2, 2, 8, &stepped), D3D_OK);

    // By hand: track 1's speed is t, so its position is t^2 / 2; track 0's is t - t^2 / 2; after the
    // fade track 0 rests disabled and track 1 runs at speed 1.
    struct Case {
        double time;
        double position0, position1;
        float weight0, weight1, speed0;
        BOOL enable0;
    };
    // At 0.5, track 0 stands at 0.5 - 0.125 = 0.375 and track 1 at 0.125. From 1.0 on track 0
    // stays at 0.5, while track 1 gains another 0.5 in the next half second and reaches 1.0.
    const Case cases[] = {
        {0.5, 0.375, 0.125, 0.5f, 0.5f, 0.5f, TRUE},
        {0.8, 0.48, 0.32, 0.2f, 0.8f, 0.2f, TRUE},
        {1.0, 0.5, 0.5, 0.0f, 1.0f, 0.0f, FALSE},
        {1.5, 0.5, 1.0, 0.0f, 1.0f, 0.0f, FALSE},
    };
    double now = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.time);
        // One controller in a single step, its clone in steps of 0.05: the same positions.
        ASSERT_EQ(controller->AdvanceTime(c.time - now, nullptr), D3D_OK);
        // The last step is cut short to land on c.time. The margin of 1e-9 keeps rounding in the
        // summed steps from adding one more tiny step.
        while (stepped->GetTime() < c.time - 1e-9)
            stepped->AdvanceTime(std::min(0.05, c.time - stepped->GetTime()), nullptr);
        now = c.time;
        EXPECT_DOUBLE_EQ(controller->GetTime(), c.time);
        for (ID3DXAnimationController* each : {controller, stepped}) {
            D3DXTRACK_DESC d0{}, d1{};
            each->GetTrackDesc(0, &d0);
            each->GetTrackDesc(1, &d1);
            // Speeds are floats.
            EXPECT_NEAR(d0.Position, c.position0, 1e-6);
            EXPECT_NEAR(d1.Position, c.position1, 1e-6);
            EXPECT_NEAR(d0.Weight, c.weight0, 1e-6);
            EXPECT_NEAR(d1.Weight, c.weight1, 1e-6);
            EXPECT_NEAR(d0.Speed, c.speed0, 1e-6);
            EXPECT_EQ(d0.Enable, c.enable0);
        }
    }
    EXPECT_EQ(stepped->Release(), 0u);
}

TEST_F(ControllerTest, PosesMixByWeightWithinAPriorityAndByTheBlendAcrossThem)
{
    struct Case {
        const char* what;
        float weight0, weight1;
        BOOL enable1;
        D3DXPRIORITY_TYPE priority1;
        float blend;
        D3DXVECTOR3 translation;
        float angleZ;
    };
    // Track 0 plays A at x = 2 and track 1 plays B at y = 4. Weights 0.25 and 0.75 give x = 0.5, y
    // = 3 and three quarters of B's turn; 2 and 2 are divided by their sum, so each counts half.
    // With B at high priority, a blend of 0.25 gives x = 0.75 * 2 = 1.5 and y = 0.25 * 4 = 1. If
    // the low priority has no weight, the blend is not applied.
    const Case cases[] = {
        {"one track", 1, 1, FALSE, D3DXPRIORITY_LOW, 0, {2, 0, 0}, 0},
        {"a weight of 0 gives nothing", 1, 0, TRUE, D3DXPRIORITY_LOW, 0, {2, 0, 0}, 0},
        {"the weighted mean", 0.25f, 0.75f, TRUE, D3DXPRIORITY_LOW, 0, {0.5f, 3, 0}, 3 * kPi / 8},
        {"weights need not add up to 1", 2, 2, TRUE, D3DXPRIORITY_LOW, 0, {1, 2, 0}, kPi / 4},
        {"a quarter of the high priority", 1, 1, TRUE, D3DXPRIORITY_HIGH, 0.25f, {1.5f, 1, 0}, kPi / 8},
        {"the high priority alone still counts", 0, 1, TRUE, D3DXPRIORITY_HIGH, 0.25f, {0, 4, 0}, kPi / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Track settings outlast a case, so the values that vary are set afresh each time.
        controller->SetTrackEnable(0, TRUE);
        controller->SetTrackWeight(0, c.weight0);
        controller->SetTrackEnable(1, c.enable1);
        controller->SetTrackWeight(1, c.weight1);
        controller->SetTrackPriority(1, c.priority1);
        controller->SetPriorityBlend(c.blend);
        ASSERT_EQ(controller->AdvanceTime(0, nullptr), D3D_OK);
        // Neither set has scale keys, so the expected scale is 1 throughout.
        EXPECT_TRUE(Near(bone, Srt({1, 1, 1}, AboutZ(c.angleZ), c.translation), 1e-5f));
    }
    D3DXMATRIX before = bone;
    // Weight 0 on one track and the other disabled leave nothing to mix; the previous pose has to
    // stay rather than give way to an identity.
    controller->SetTrackWeight(0, 0);
    controller->SetTrackEnable(1, FALSE);
    controller->AdvanceTime(0, nullptr);
    EXPECT_EQ(bone, before) << "with no pose the output is left as it was";
}

// Speed 2 over 0.75 s gives position 1.5, which the reset keeps. Another 0.9 s gives 1.5 + 1.8 =
// 3.3. Of the last 0.2 s only the 0.1 s before the event at 1.0 counts, so the track stops at 3.5.
// Track positions run on past the one-second period without wrapping.
TEST_F(ControllerTest, ResetTimeRestartsTheClockAndKeepsPositionsAndEvents)
{
    controller->SetTrackEnable(0, TRUE);
    controller->SetTrackSpeed(0, 2);
    controller->AdvanceTime(0.75, nullptr);
    EXPECT_NE(controller->KeyTrackEnable(0, FALSE, 1.0), 0u);
    ASSERT_EQ(controller->ResetTime(), D3D_OK);
    EXPECT_EQ(controller->GetTime(), 0.0);
    EXPECT_DOUBLE_EQ(Desc(0).Position, 1.5);
    controller->AdvanceTime(0.9, nullptr);
    EXPECT_TRUE(Desc(0).Enable) << "the event keyed for 1.0 waits for 1.0 on the new clock";
    EXPECT_DOUBLE_EQ(Desc(0).Position, 3.3);
    controller->AdvanceTime(0.2, nullptr);
    EXPECT_FALSE(Desc(0).Enable);
    EXPECT_DOUBLE_EQ(Desc(0).Position, 3.5) << "the track moved only until it was disabled";
}

TEST_F(ControllerTest, CloneSharesTheSetsAndCopiesTracksButNotOutputs)
{
    controller->SetTrackEnable(0, TRUE);
    // After 0.5 s at speed 2 the position is 0.3 + 1.0 = 1.3, and the weight is halfway on its
    // ramp from 1 to 0.5. The clone is thus taken in the middle of an event.
    controller->SetTrackPosition(0, 0.3);
    controller->SetTrackSpeed(0, 2);
    EXPECT_NE(controller->KeyTrackWeight(0, 0.5f, 0, 1, D3DXTRANSITION_LINEAR), 0u);
    controller->AdvanceTime(0.5, nullptr);
    ID3DXAnimationController* clone = nullptr;
    ASSERT_EQ(controller->CloneAnimationController(4, 2, 2, 8, &clone), D3D_OK);
    ASSERT_EQ(clone->GetNumAnimationSets(), 2u);
    ID3DXAnimationSet* first = nullptr;
    ASSERT_EQ(clone->GetAnimationSet(0, &first), D3D_OK);
    EXPECT_EQ(first, static_cast<ID3DXAnimationSet*>(a.set)) << "the same set, not a copy";
    // GetAnimationSet hands out a reference; kept, it would leave a's final count above 0.
    first->Release();
    EXPECT_DOUBLE_EQ(clone->GetTime(), 0.5);
    D3DXTRACK_DESC d{};
    clone->GetTrackDesc(0, &d);
    EXPECT_DOUBLE_EQ(d.Position, Desc(0).Position);
    EXPECT_EQ(d.Enable, TRUE);
    clone->AdvanceTime(0.5, nullptr);
    controller->AdvanceTime(0.5, nullptr);
    clone->GetTrackDesc(0, &d);
    EXPECT_NEAR(d.Weight, 0.5f, 1e-6) << "the weight event went on in the clone";

    D3DXMATRIX before;
    D3DXMatrixIdentity(&before);
    // A known value in the first controller's target would reveal a write by the clone.
    bone = before;
    D3DXMATRIX own;
    // The clone starts without outputs, so it needs a registration of its own before its pose can
    // be seen.
    ASSERT_EQ(clone->RegisterAnimationOutput("Bone", &own, nullptr, nullptr, nullptr), D3D_OK);
    clone->AdvanceTime(0, nullptr);
    EXPECT_EQ(bone, before) << "the clone writes only its own outputs";
    EXPECT_TRUE(Near(own, Srt({1, 1, 1}, AboutZ(0), {2, 0, 0})));
    EXPECT_EQ(clone->Release(), 0u);

    // The two registered sets do not fit a limit of one. The failing call also has to clear the
    // pointer, which still held the address of the released clone.
    EXPECT_EQ(controller->CloneAnimationController(4, 1, 2, 8, &clone), D3DERR_INVALIDCALL) << "room for one set";
    EXPECT_EQ(clone, nullptr);
}

TEST_F(ControllerTest, LimitsOfOutputsSetsTracksAndEvents)
{
    D3DXMATRIX m[4];
    // "Bone" from SetUp already takes one of the four places, so these three fill the rest.
    for (int i = 0; i < 3; ++i) {
        char name[] = {char('a' + i), 0};
        EXPECT_EQ(controller->RegisterAnimationOutput(name, &m[i], nullptr, nullptr, nullptr), D3D_OK);
    }
    EXPECT_EQ(controller->RegisterAnimationOutput("d", &m[3], nullptr, nullptr, nullptr), D3DERR_INVALIDCALL)
        << "a fifth output";
    EXPECT_EQ(controller->RegisterAnimationOutput("a", &m[3], nullptr, nullptr, nullptr), D3D_OK)
        << "a name already registered takes its new target";
    EXPECT_EQ(controller->RegisterAnimationSet(a.set), D3DERR_INVALIDCALL) << "registered already";
    SetHolder third("C", 10, D3DXPLAY_LOOP, 1);
    EXPECT_EQ(controller->RegisterAnimationSet(third.set), D3DERR_INVALIDCALL) << "a third set";
    // Valid tracks are 0 and 1, so 2 is the first one out of range. The setters answer with an
    // error code, the Key functions with a handle of 0.
    EXPECT_EQ(controller->SetTrackSpeed(2, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(controller->KeyTrackSpeed(2, 1, 0, 1, D3DXTRANSITION_LINEAR), 0u);
    EXPECT_EQ(controller->KeyTrackSpeed(0, 1, 0, -1, D3DXTRANSITION_LINEAR), 0u) << "a negative duration";

    std::vector<D3DXEVENTHANDLE> handles;
    // Eight ramps from 0.5 to 1.0 fill the event limit exactly.
    for (int i = 0; i < 8; ++i)
        handles.push_back(controller->KeyTrackWeight(0, 1, 0.5, 0.5, D3DXTRANSITION_LINEAR));
    for (D3DXEVENTHANDLE h : handles)
        EXPECT_NE(h, 0u);
    EXPECT_EQ(controller->KeyTrackEnable(1, TRUE, 0), 0u) << "a ninth event";
    // The ramps end at 0.5 + 0.5 = 1.0, so this advance just finishes them all.
    controller->AdvanceTime(1.0, nullptr);
    EXPECT_NE(controller->KeyTrackEnable(1, TRUE, 0), 0u) << "finished events free their places";
    // The new event's time of 0 already lies behind the clock, so it has to be removed before the
    // next advance.
    ASSERT_EQ(controller->UnkeyAllTrackEvents(1), D3D_OK);
    controller->AdvanceTime(1.0, nullptr);
    EXPECT_FALSE(Desc(1).Enable) << "the unkeyed event never ran";
}

}  // namespace
