// Fish left to themselves in a default tank, its rock hulls as obstacles, for five minutes at a fixed
// time step: every fish stays in the water, out of the rocks, and in one piece.
#include "aquarium/TankScene.h"
#include "core/PathString.h"
#include "tests/aquarium/TestFish.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tw::test {
namespace {

class FishTankRunTest : public FishTankFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        FishTankFixture::SetUp();
        const std::string tank = std::string(TW_PROGRAM_DIR) + "/Scene/" + GetParam();
        ASSERT_TRUE(scene_.LoadTank(tank.c_str())) << tank;
        scene_.RefreshAfterLoad();
        ASSERT_NE(scene_.ocean, nullptr);
        ASSERT_GT(scene_.obstacleList.count, 0) << "the tank has rock hulls";
        manager_->SetTankBox(scene_.ocean);
        manager_->obstacles.Rebuild(scene_.obstacleList);
        manager_->ceiling = manager_->tankBox.max.y;
    }

    void TearDown() override
    {
        manager_->ClearAll();
        manager_->obstacles.DeleteAll();
        scene_.Clear();
        FishTankFixture::TearDown();
    }

    TankScene scene_;
};

TEST_P(FishTankRunTest, FiveMinutesStayInTheWaterAndOutOfTheRocks)
{
    // A school of five and three others, placed as the manager places new fish.
    attributes_.block.fSchoolPower = 1.f;
    for (int i = 0; i < 8; ++i) {
        Fish* fish = Add(D3DXVECTOR3(0.f, 3.f, 2.f), 0.f);
        ASSERT_NE(fish, nullptr);
        if (i >= 5)
            fish->speciesId = 10200 + i;
        manager_->RandomPlace(fish);
    }
    const AxisBox& water = manager_->tankBox;
    int outside = 0, inRock = 0, broken = 0;
    float travelled = 0.f;
    D3DXVECTOR3 last[8];
    for (int i = 0; i < 8; ++i)
        last[i] = manager_->creatures[uint32_t(i)]->bodyCentre;
    const float dt = 1.f / 30;
    for (int frame = 0; frame < 300 * 30; ++frame) {
        g_FrameTimer.frameTime = dt;
        g_FrameTimer.runTime += dt;
        manager_->Update(dt);
        if (frame % 3)
            continue;
        for (int i = 0; i < manager_->creatures.count; ++i) {
            const Creature* fish = manager_->creatures[uint32_t(i)];
            const D3DXVECTOR3& c = fish->bodyCentre;
            broken += !fish->IsFinite();
            for (int axis = 0; axis < 3; ++axis)
                outside += c[axis] < water.min[axis] || c[axis] > water.max[axis];
            inRock += manager_->obstacles.Contains(c);
            const D3DXVECTOR3 step = c - last[i];
            travelled += D3DXVec3Length(&step);
            last[i] = c;
        }
    }
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(outside, 0) << "samples with a fish outside the water";
    EXPECT_EQ(inRock, 0) << "samples with a fish inside a rock";
    EXPECT_GT(travelled / 8.f, 30.f) << "each fish swam its share of the tank";
}

// The default tank, and the reef with the most rocks.
INSTANTIATE_TEST_SUITE_P(Tanks, FishTankRunTest, ::testing::Values("TWTank02", "TWTank01"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace tw::test
