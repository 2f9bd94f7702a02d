// How a free tidewren swims: it turns towards its steering at a rate that eases in and stays within
// its bounds, eases the turn off when none is asked for, drifts forward at its species' speed and
// leans as it goes, and the glass and the rocks stop it; anchored, it straightens and leans back a
// little, never further.
#include "aquarium/Tidewren.h"

#include "aquarium/ObstacleList.h"
#include "tests/aquarium/TestCreature.h"
#include "tests/aquarium/TidewrenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tw::test {
namespace {

class TidewrenSwimTest : public TidewrenFixture {
protected:
    void TearDown() override
    {
        manager_->obstacles.DeleteAll();
        rock_.reset();
        TidewrenFixture::TearDown();
    }

    // The tank's one rock: a cube from 1.5 to 2.5 on x and z, and from 2.5 to 3.5 on y.
    void AddCubeRock()
    {
        rock_ = MakeBodyModel(1.f, 1.f, 1.f);
        ASSERT_TRUE(rock_);
        D3DXMATRIX at;
        D3DXMatrixTranslation(&at, 2.f, 3.f, 2.f);
        SceneObject object(rock_.get(), &at, false);
        DynArray<SceneObject*> obstacles;
        obstacles.Add(&object);
        manager_->obstacles.Rebuild(obstacles);
    }

    // A tidewren whose state adds no force of its own: the test steers it.
    Tidewren* Steered(const D3DXVECTOR3& position = D3DXVECTOR3(0.f, 3.f, 1.f), float yaw = 0.f)
    {
        Tidewren* tidewren = Add(1, position, yaw);
        StateArgument still;
        still.point = tidewren->Position();
        tidewren->SetState(TidewrenState::GoToPoint, still);
        return tidewren;
    }

    // One frame with the steering given in the body's own axes (right, up, forward).
    static void Step(Tidewren* tidewren, const D3DXVECTOR3& local)
    {
        const D3DXMATRIX& w = tidewren->world;
        tidewren->motion.steering = D3DXVECTOR3(w._11, w._12, w._13) * local.x + D3DXVECTOR3(w._21, w._22, w._23) * local.y +
                                    D3DXVECTOR3(w._31, w._32, w._33) * local.z;
        tidewren->motion.magnitude = D3DXVec3Length(&tidewren->motion.steering);
        tidewren->Update(kStep);
    }

    std::unique_ptr<MeshFrame> rock_;
};

TEST_F(TidewrenSwimTest, TurnsEaseInTowardsTheSteeringStayWithinTheirRateAndEaseOffWhenNoneIsAsked)
{
    Tidewren* tidewren = Steered();
    // Steering to the right, kept on that side as the body turns.
    float lastRate = 0.f, peak = 0.f;
    for (int frame = 0; frame < int(6.f / kStep); ++frame) {
        Step(tidewren, D3DXVECTOR3(0.8f, 0.f, 0.f));
        ASSERT_GE(tidewren->yawRate, lastRate) << "the turn builds up while it is asked for";
        ASSERT_LE(tidewren->yawRate, 0.2f);
        lastRate = tidewren->yawRate;
        peak = std::max(peak, tidewren->yawRate);
    }
    EXPECT_FLOAT_EQ(peak, 0.2f);
    EXPECT_GT(tidewren->Forward().x, 0.5f) << "it turned to its right";

    // No turn asked for: the turn eases off and stops, and the heading settles.
    for (int frame = 0; frame < int(10.f / kStep); ++frame)
        Step(tidewren, D3DXVECTOR3(0.f, 0.f, 0.f));
    EXPECT_EQ(tidewren->yawRate, 0.f);
    const D3DXVECTOR3 heading = tidewren->Forward();
    for (int frame = 0; frame < int(2.f / kStep); ++frame)
        Step(tidewren, D3DXVECTOR3(0.f, 0.f, 0.f));
    EXPECT_NEAR(tidewren->Forward().x, heading.x, 1e-5f);
    EXPECT_NEAR(tidewren->Forward().z, heading.z, 1e-5f);

    // Asked the other way, the turn first eases off, then builds up to the left.
    float low = 0.f;
    for (int frame = 0; frame < int(12.f / kStep); ++frame) {
        Step(tidewren, D3DXVECTOR3(-0.8f, 0.f, 0.f));
        low = std::min(low, tidewren->yawRate);
        ASSERT_GE(tidewren->yawRate, -0.2f);
    }
    EXPECT_FLOAT_EQ(low, -0.2f);
}

TEST_F(TidewrenSwimTest, ItDriftsForwardAtItsSpeciesSpeedAndLeansAsItSwims)
{
    Tidewren* tidewren = Steered();
    const D3DXVECTOR3 start = tidewren->Position();
    tidewren->tiltLimit = 0.5f;
    for (int frame = 0; frame < int(8.f / kStep); ++frame)
        Step(tidewren, D3DXVECTOR3(0.f, 0.f, 1.2f));
    // Full speed: the body's length times the species' speed each second, forward along +z.
    const float speed = tidewren->motion.speed * attributes_.block.fNormalSpeed * tidewren->motion.bodyLength;
    const D3DXVECTOR3 before = tidewren->Position();
    Step(tidewren, D3DXVECTOR3(0.f, 0.f, 1.2f));
    EXPECT_NEAR((tidewren->Position().z - before.z) / kStep, speed, 0.05f * speed);
    EXPECT_NEAR(tidewren->Position().x, start.x, 1e-4f);
    EXPECT_GT(tidewren->tilt, 0.02f) << "a first-kind tidewren leans forward as it swims";
    EXPECT_LE(tidewren->tilt, tidewren->tiltLimit);

    // Anchored, it straightens up and leans back, at most 0.1.
    tidewren->dockStage = 2;
    for (int frame = 0; frame < int(20.f / kStep); ++frame) {
        tidewren->Update(kStep);
        ASSERT_GE(tidewren->tilt, -0.1f);
    }
    EXPECT_FLOAT_EQ(tidewren->tilt, -0.1f);
}

TEST_F(TidewrenSwimTest, TheGlassAndTheRocksStopItsDrift)
{
    // Straight at the front glass, at full speed.
    Tidewren* tidewren = Steered(D3DXVECTOR3(0.f, 3.f, 1.f), 3.1415927f);
    // The middle keeps the body's half depth from the glass, give or take what the pose moves it by in
    // a frame.
    const float front = manager_->tankBox.min.z;
    for (int frame = 0; frame < int(15.f / kStep); ++frame) {
        Step(tidewren, D3DXVECTOR3(0.f, 0.f, 1.2f));
        ASSERT_GE(tidewren->bodyCentre.z, front + tidewren->collisionBox.half.z - 0.02f) << "frame " << frame;
    }
    EXPECT_LT(tidewren->bodyCentre.z, front + tidewren->collisionBox.half.z + 0.02f) << "it pressed against it";
    EXPECT_GE(tidewren->drift.z, 0.f);
    manager_->RemoveCreature(tidewren);

    // Straight at a rock standing in the water ahead.
    AddCubeRock();
    ASSERT_TRUE(manager_->obstacles.Contains(D3DXVECTOR3(2.f, 3.f, 2.f)));
    tidewren = Steered(D3DXVECTOR3(0.f, 3.f, 2.f), 1.5707963f);
    bool reached = false;
    for (int frame = 0; frame < int(20.f / kStep); ++frame) {
        Step(tidewren, D3DXVECTOR3(0.f, 0.f, 1.2f));
        ASSERT_LT(tidewren->bodyCentre.x, 1.5f + 0.02f) << "frame " << frame;
        reached |= tidewren->bodyCentre.x > 1.3f;
    }
    EXPECT_TRUE(reached) << "it swam up to the rock";
    EXPECT_LT(tidewren->Forward().x, 0.9f) << "held by the rock, it turned away from it";
    manager_->RemoveCreature(tidewren);
}

TEST_F(TidewrenSwimTest, ItSlidesAlongARockAndWhatBringsItsMiddleIntoOneMovesItOut)
{
    AddCubeRock();
    const float top = 3.5f;

    // A tidewren placed with its middle at the point.
    const auto withMiddleAt = [this](const D3DXVECTOR3& middle, float yaw) {
        Tidewren* probe = Steered(D3DXVECTOR3(-2.f, 3.f, 1.f), yaw);
        const D3DXVECTOR3 offset = probe->bodyCentre - probe->Position();
        manager_->RemoveCreature(probe);
        return Steered(middle - offset, yaw);
    };

    // Sinking onto the rock's top as it swims over it: it comes down onto the rock, never into it,
    // and goes on along the top.
    Tidewren* tidewren = withMiddleAt(D3DXVECTOR3(2.f, top + 0.15f, 1.7f), 0.f);
    ASSERT_NEAR(tidewren->bodyCentre.y, top + 0.15f, 1e-4f);
    const float startZ = tidewren->bodyCentre.z;
    float lowest = 99.f;
    for (int frame = 0; frame < int(10.f / kStep) && tidewren->bodyCentre.z < 2.4f; ++frame) {
        Step(tidewren, D3DXVECTOR3(0.f, -1.f, 0.6f));
        ASSERT_GT(tidewren->bodyCentre.y, top) << "frame " << frame;
        lowest = std::min(lowest, tidewren->bodyCentre.y);
    }
    EXPECT_LT(lowest, top + 0.04f) << "it came down onto the rock";
    EXPECT_GT(tidewren->bodyCentre.z - startZ, 0.1f) << "it slid along the top";
    manager_->RemoveCreature(tidewren);

    // A middle that something else put into the rock, a little or far, is out of it after one frame.
    for (const float depth : {0.01f, 0.2f}) {
        tidewren = withMiddleAt(D3DXVECTOR3(1.5f + depth, 3.f, 2.f), -1.5707963f);
        ASSERT_TRUE(manager_->obstacles.Contains(tidewren->bodyCentre));
        Step(tidewren, D3DXVECTOR3(0.f, 0.f, 0.f));
        EXPECT_FALSE(manager_->obstacles.Contains(tidewren->bodyCentre)) << depth;
        EXPECT_LT(tidewren->bodyCentre.x, 1.5f) << depth << ": out through the nearest face";
        manager_->RemoveCreature(tidewren);
    }
}

}  // namespace
}  // namespace tw::test
