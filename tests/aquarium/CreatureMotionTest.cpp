// The motion record: the steering sum with its vertical hold and cap, the speed limit, integration,
// and the turns and pitches read from the steering in the owner's axes; and the needs over time.
#include "aquarium/CreatureMotion.h"
#include "aquarium/CreatureNeeds.h"

#include "platform/win/crt.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tw::test {
namespace {

TEST(CreatureMotionTest, SteeringSumHoldsItsVerticalPartAndIsCappedAtTheMaxForce)
{
    struct Case {
        D3DXVECTOR3 start, force;
        D3DXVECTOR3 steering;
        float magnitude;
    };
    const Case cases[] = {
        // Straight up: y held at half of 3, then all scaled by 1.2 / 3.
        {{0, 0, 0}, {0, 3, 0}, {0, 0.6f, 0}, 1.2f},
        // Below the cap: y held at half of 0.5, nothing scaled, the magnitude is the length before the hold.
        {{0, 0, 0}, {0.3f, 0.4f, 0}, {0.3f, 0.25f, 0}, 0.5f},
        {{0, 0, 0}, {0, -0.4f, 0.3f}, {0, -0.25f, 0.3f}, 0.5f},
        // Sums across calls: (0.5, 0, 0) + (0, 0, 1.2) has length 1.3 and is scaled to 1.2.
        {{0.5f, 0, 0}, {0, 0, 1.2f}, {0.5f * 1.2f / 1.3f, 0, 1.2f * 1.2f / 1.3f}, 1.2f},
        // Opposite forces cancel.
        {{0.4f, 0, 0}, {-0.4f, 0, 0}, {0, 0, 0}, 0.f},
        // A force that is not finite adds nothing.
        {{0.2f, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0, 0}, {0.2f, 0, 0}, 0.2f},
        {{0.2f, 0, 0}, {0, std::numeric_limits<float>::infinity(), 0}, {0.2f, 0, 0}, 0.2f},
    };
    for (const Case& c : cases) {
        CreatureMotion m;
        m.AddSteering(c.start);
        const float magnitude = m.AddSteering(c.force);
        EXPECT_TRUE(Near(m.steering, c.steering)) << c.force.x << " " << c.force.y << " " << c.force.z;
        EXPECT_NEAR(magnitude, c.magnitude, 1e-5f);
        EXPECT_EQ(m.magnitude, magnitude);
        EXPECT_EQ(m.IsSaturated(), c.magnitude >= 1.2f);
    }
}

TEST(CreatureMotionTest, SpeedLimitAndClampKeepTheSpeedWithinTheMaxForce)
{
    struct Case {
        bool clampOnly;
        float speed, limit;
        float wantSpeed, velocityScale;
    };
    const Case cases[] = {
        {false, 0.5f, 2.0f, 1.2f, 1.f},   // raised to the cap, velocity unchanged
        {false, 0.5f, 0.25f, 0.25f, 0.5f},  // lowered: velocity halved
        {false, 0.5f, -1.f, 0.f, 0.f},
        {false, 0.f, 0.f, 0.f, 1.f},      // from rest nothing divides by the speed
        {false, 0.5f, std::numeric_limits<float>::quiet_NaN(), 0.f, 0.f},
        {true, 0.5f, 0.25f, 0.25f, 1.f},  // the clamp leaves the velocity
        {true, 0.5f, 5.f, 1.2f, 1.f},
        {true, 0.5f, -5.f, 0.f, 1.f},
    };
    for (const Case& c : cases) {
        CreatureMotion m;
        m.speed = c.speed;
        m.velocity = D3DXVECTOR3(0.3f, 0.f, 0.4f);
        if (c.clampOnly)
            m.ClampSpeed(c.limit);
        else
            m.SetSpeedLimit(c.limit);
        EXPECT_FLOAT_EQ(m.speed, c.wantSpeed) << c.speed << " -> " << c.limit;
        EXPECT_TRUE(Near(m.velocity, D3DXVECTOR3(0.3f, 0.f, 0.4f) * c.velocityScale));
    }
}

TEST(CreatureMotionTest, IntegrationTakesTheSteeringIntoTheVelocity)
{
    CreatureMotion m;
    m.velocity = D3DXVECTOR3(0.f, 0.f, 0.5f);
    m.speed = 0.5f;
    m.AddSteering(D3DXVECTOR3(0.f, 0.f, 1.f));
    m.Integrate(0.1f);
    EXPECT_TRUE(Near(m.velocity, D3DXVECTOR3(0.f, 0.f, 0.6f)));
    EXPECT_FLOAT_EQ(m.speed, 0.6f);

    // Braking against the velocity lowers the limit first, scaling the velocity down with it.
    CreatureMotion brake;
    brake.velocity = D3DXVECTOR3(0.f, 0.f, 1.f);
    brake.speed = 1.f;
    brake.AddSteering(D3DXVECTOR3(0.f, 0.f, -0.5f));
    brake.Integrate(0.1f);
    EXPECT_TRUE(Near(brake.velocity, D3DXVECTOR3(0.f, 0.f, 0.45f)));
    EXPECT_FLOAT_EQ(brake.speed, 0.45f);
}

// An owner facing +z, or turned right a quarter to face +x: right, up, forward rows of its matrix.
D3DXMATRIX Owner(bool facingX)
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    if (facingX) {
        m._11 = 0, m._13 = -1;
        m._31 = 1, m._33 = 0;
    }
    return m;
}

TEST(CreatureMotionTest, YawFollowsTheSteeringInTheOwnersAxes)
{
    struct Case {
        bool facingX;
        D3DXVECTOR3 steering;
        bool turns;
        float angle;
    };
    const Case cases[] = {
        // Straight ahead: a right-hand part of 0 gives no side.
        {false, {0, 0, 1}, false, 0.f},
        // Straight up or down: no horizontal part.
        {false, {0, 0.5f, 0}, false, 0.f},
        {false, {0.005f, 0.5f, 0.005f}, false, 0.f},
        // To the right and ahead at 45 degrees: b = 0.5, angle acos(0.999 cos 45).
        {false, {0.5f, 0, 0.5f}, true, 0.5f * std::acos(0.999f * std::sqrt(0.5f))},
        {false, {-0.5f, 0, 0.5f}, true, -0.5f * std::acos(0.999f * std::sqrt(0.5f))},
        // Straight to the right: a right angle.
        {false, {1, 0, 0}, true, std::acos(0.f)},
        // Backwards leaning left: at least as hard as it points back, to the left.
        {false, {-0.2f, 0, -1.f}, true, -1.f * std::acos(-0.999f * 1.f / std::sqrt(1.04f))},
        {false, {-0.8f, 0, -0.3f}, true, -0.8f * std::acos(-0.999f * 0.3f / std::sqrt(0.73f))},
        // Straight back, or back and slightly to either side: turns right by how far it points back.
        {false, {0, 0, -1}, true, std::acos(-0.999f)},
        {false, {-0.005f, 0, -1}, true, std::acos(-0.999f * 1.f / std::sqrt(1.000025f))},
        {false, {0.3f, 0, -0.6f}, true, 0.6f * std::acos(-0.999f * 0.6f / std::sqrt(0.45f))},
        // The owner's own axes count: facing +x, steering along +x is straight ahead.
        {true, {1, 0, 0}, false, 0.f},
        {true, {0, 0, -1}, true, std::acos(0.f)},
    };
    for (const Case& c : cases) {
        const D3DXMATRIX owner = Owner(c.facingX);
        CreatureMotion m;
        m.world = &owner;
        m.steering = c.steering;
        float angle = 99.f;
        ASSERT_EQ(m.YawFromSteering(angle), c.turns) << c.steering.x << " " << c.steering.z;
        if (c.turns) {
            EXPECT_NEAR(angle, c.angle, 1e-4f) << c.steering.x << " " << c.steering.z;
        }
    }
    CreatureMotion ownerless;
    ownerless.steering = D3DXVECTOR3(1, 0, 0);
    float angle = 0.f;
    EXPECT_FALSE(ownerless.YawFromSteering(angle));
}

TEST(CreatureMotionTest, TurnsAndPitchesAreSlowerForWeakSteering)
{
    const D3DXMATRIX owner = Owner(false);
    CreatureMotion m;
    m.world = &owner;
    m.AddSteering(D3DXVECTOR3(0.3f, 0.f, 0.4f));  // magnitude 0.5
    float yaw = 0.f, rate = 0.f;
    ASSERT_TRUE(m.TurnFromSteering(yaw, rate));
    EXPECT_NEAR(yaw, 0.12f * 0.3f * std::acos(0.999f * 0.8f), 1e-5f);
    EXPECT_NEAR(rate, 0.7f * 0.4f + 0.5f, 1e-5f);

    float pitch = 0.f;
    EXPECT_FALSE(m.PitchFromSteering(pitch, rate));
    m.AddSteering(D3DXVECTOR3(0.f, 0.2f, 0.f));
    ASSERT_TRUE(m.PitchFromSteering(pitch, rate));
    EXPECT_NEAR(pitch, -0.02f, 1e-6f);
    EXPECT_NEAR(rate, 1.2f - m.magnitude + 0.2f, 1e-6f);

    // Saturated steering turns at the fastest rate.
    CreatureMotion hard;
    hard.world = &owner;
    hard.AddSteering(D3DXVECTOR3(5.f, 0.f, 0.f));
    ASSERT_TRUE(hard.TurnFromSteering(yaw, rate));
    EXPECT_FLOAT_EQ(rate, 0.5f);
}

TEST(CreatureMotionTest, AccelerationPushesOnlyWhenShortOfTheTargetSpeed)
{
    const D3DXMATRIX owner = Owner(true);
    CreatureMotion m;
    m.world = &owner;
    m.speed = 0.3f;
    EXPECT_TRUE(m.Accelerate(0.4f));
    EXPECT_TRUE(Near(m.steering, D3DXVECTOR3(0.4f, 0.f, 0.f)));
    // Speed and steering together now exceed it.
    EXPECT_FALSE(m.Accelerate(0.4f));
    EXPECT_TRUE(Near(m.steering, D3DXVECTOR3(0.4f, 0.f, 0.f)));

    m.velocity = D3DXVECTOR3(1, 2, 3);
    m.turnState = D3DXVECTOR3(1, 1, 1);
    m.Reset();
    EXPECT_EQ(m.speed, 0.f);
    EXPECT_EQ(m.magnitude, 0.f);
    EXPECT_TRUE(Near(m.steering + m.velocity + m.turnState, D3DXVECTOR3(0, 0, 0), 0.f));
}

TEST(CreatureNeedsTest, StartValuesKeepTheirSpreads)
{
    srand(7);
    for (int i = 0; i < 2000; ++i) {
        CreatureNeeds n;
        n.Init();
        EXPECT_FLOAT_EQ(n.hunger, 0.8f);
        EXPECT_FLOAT_EQ(n.hungerRate, 0.2f);
        EXPECT_FLOAT_EQ(n.roamRate, 0.2f);
        ASSERT_GE(n.mood, -1.f);
        ASSERT_LE(n.mood, 1.f);
        ASSERT_GE(n.roamUrge, 0.3f - 1e-6f);
        ASSERT_LE(n.roamUrge, 1.3f + 1e-6f);
        ASSERT_GE(n.temper, 0.1f - 1e-6f);
        ASSERT_LE(n.temper, 0.9f + 1e-6f);
    }
}

TEST(CreatureNeedsTest, HungerAndRoamingGrowAndAHungryCreatureSours)
{
    srand(3);
    for (int i = 0; i < 200; ++i) {
        CreatureNeeds n;
        n.Init();
        n.temper = 0.5f;
        n.hunger = 0.6f;
        const float mood = n.mood, roam = n.roamUrge;
        n.Tick(1.5f);
        EXPECT_NEAR(n.hunger, 0.9f, 1e-6f);
        EXPECT_NEAR(n.roamUrge, roam + 0.3f, 1e-6f);
        // Hungry after this tick: the mood falls by 0.01 to 0.02 at temper 0.5.
        ASSERT_LE(mood - n.mood, 0.02f + 1e-6f);
        ASSERT_GE(mood - n.mood, 0.01f - 1e-6f);
    }
    // Without a hunger rate the mood stays; bad times change nothing.
    CreatureNeeds still;
    still.Init();
    still.hungerRate = 0.f;
    still.hunger = 2.f;
    const CreatureNeeds before = still;
    still.Tick(1.f);
    EXPECT_EQ(still.mood, before.mood);
    for (float t : {0.f, -1.f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        CreatureNeeds n = before;
        n.Tick(t);
        EXPECT_EQ(n.hunger, before.hunger);
        EXPECT_EQ(n.roamUrge, before.roamUrge);
        EXPECT_EQ(n.mood, before.mood);
    }
}

}  // namespace
}  // namespace tw::test
