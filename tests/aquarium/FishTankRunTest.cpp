// Fish left to themselves in a default tank, its rock hulls as obstacles, for five minutes at a fixed
// time step: every fish stays in the water, out of the rocks, and in one piece.
#include "aquarium/AquariumCreatures.h"
#include "aquarium/TankScene.h"
#include "core/PathString.h"
#include "core/UserSettings.h"
#include "models/MeshCache.h"
#include "platform/win/test_hooks.h"
#include "render/SharedEffect.h"
#include "tests/aquarium/TestFish.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace tw::test {
namespace {

// The fish and the water, rocks and glass of a tank, sampled every third frame of a five-minute run.
struct TankRun {
    int broken = 0, outside = 0, inRock = 0;
    float travelled = 0.f;  // by all the creatures together
};

TankRun SwimFiveMinutes(CreatureManager& manager)
{
    TankRun run;
    std::vector<D3DXVECTOR3> last;
    for (const Creature* c : manager.creatures)
        last.push_back(c->bodyCentre);
    const AxisBox& water = manager.tankBox;
    const float dt = 1.f / 30;
    for (int frame = 0; frame < 300 * 30; ++frame) {
        g_FrameTimer.frameTime = dt;
        g_FrameTimer.runTime += dt;
        manager.Update(dt);
        if (frame % 3)
            continue;
        for (int i = 0; i < manager.creatures.count; ++i) {
            const Creature* c = manager.creatures[uint32_t(i)];
            run.broken += !c->IsFinite();
            for (int axis = 0; axis < 3; ++axis)
                run.outside += !(c->bodyCentre[axis] >= water.min[axis] && c->bodyCentre[axis] <= water.max[axis]);
            run.inRock += manager.obstacles.Contains(c->bodyCentre);
            const D3DXVECTOR3 step = c->bodyCentre - last[size_t(i)];
            run.travelled += D3DXVec3Length(&step);
            last[size_t(i)] = c->bodyCentre;
        }
    }
    return run;
}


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
    const TankRun run = SwimFiveMinutes(*manager_);
    EXPECT_EQ(run.broken, 0);
    EXPECT_EQ(run.outside, 0) << "samples with a fish outside the water";
    EXPECT_EQ(run.inRock, 0) << "samples with a fish inside a rock";
    EXPECT_GT(run.travelled / 8.f, 30.f) << "each fish swam its share of the tank";
}

// The default tank, and the reef with the most rocks.
INSTANTIATE_TEST_SUITE_P(Tanks, FishTankRunTest, ::testing::Values("TWTank02", "TWTank01"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The program folder the build made, its default settings' population made by the aquarium's own
// creatures in the default tank. The population draws its random numbers from a seed the clock gives
// when it is loaded: the parameter is that clock, in milliseconds, which stands still in the test.
class DefaultPopulationTest : public ModelFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        previousSettings_ = g_Settings;
        settings_ = std::make_unique<UserSettings>();  // the settings every part reads from now on
        settings_->SetDefaults();
        g_BaseFolder.Set((std::string(TW_PROGRAM_DIR) + "/").c_str());
        ASSERT_TRUE(LoadShared());
        srand(5);
        creatures_ = std::make_unique<AquariumCreatures>();
        ASSERT_EQ(creatures_->InitDeviceObjects(), S_OK);
        creatures_->Scan();
        const std::string tank = std::string(TW_PROGRAM_DIR) + "/Scene/TWTank02";
        ASSERT_TRUE(scene_.LoadTank(tank.c_str()));
        scene_.RefreshAfterLoad();
        creatures_->SetTank(scene_.ocean, scene_.boxes);
        creatures_->obstacles.Rebuild(scene_.obstacleList);
        g_FrameTimer.runTime = 100.0;
    }
    void TearDown() override
    {
        creatures_->DeleteDeviceObjects();
        creatures_.reset();
        scene_.Clear();
        g_FishAttributeCache.Clear();
        g_MeshCache.DeleteAll();
        g_FrameTimer.runTime = 0.0;
        g_FrameTimer.frameTime = 0.0;
        settings_.reset();
        g_Settings = previousSettings_;
        ModelFixture::TearDown();
    }

    std::unique_ptr<AquariumCreatures> creatures_;
    TankScene scene_;
    std::unique_ptr<UserSettings> settings_;
    UserSettings* previousSettings_ = nullptr;
    ManualClock clock_{int64_t(GetParam()) * 1000000};
};

TEST_P(DefaultPopulationTest, FillsTheDefaultTankAndStaysInItsWaterForFiveMinutes)
{
    int32_t wanted[UserSettings::FishSlotCount];
    std::copy(std::begin(settings_->fishSlots), std::end(settings_->fishSlots), wanted);
    creatures_->ReloadFromSettings();
    // Every creature the settings name swims in the tank, each in a slot of its own: the fish, the
    // tidewrens that dock and those that never do.
    int named = 0, fish = 0, docking = 0, roaming = 0;
    for (int slot = 0; slot < UserSettings::FishSlotCount; ++slot) {
        if (wanted[slot] == 0)
            continue;
        ++named;
        const Creature* c = creatures_->slotCreatures[slot];
        ASSERT_NE(c, nullptr) << "slot " << slot << " species " << wanted[slot];
        EXPECT_EQ(c->speciesId, wanted[slot]);
        fish += dynamic_cast<const Fish*>(c) != nullptr;
        docking += c->Kind() == 1;
        roaming += c->Kind() == 2;
    }
    EXPECT_EQ(creatures_->creatures.count, named);
    EXPECT_EQ(fish + docking + roaming, named);
    EXPECT_GT(fish, 0);
    EXPECT_GT(docking, 0);
    EXPECT_GT(roaming, 0);
    ASSERT_GT(creatures_->creatures.count, 0);

    const TankRun run = SwimFiveMinutes(*creatures_);
    EXPECT_EQ(run.broken, 0);
    EXPECT_EQ(run.outside, 0) << "samples with a creature outside the water";
    EXPECT_EQ(run.inRock, 0) << "samples with a creature inside a rock";
    EXPECT_GT(run.travelled / float(creatures_->creatures.count), 30.f) << "each swam its share of the tank";
}

// Clocks whose populations once brought tidewrens into the rocks (bobbing into a rock below them, or
// swimming down along a rock that leans out).
INSTANTIATE_TEST_SUITE_P(Clocks, DefaultPopulationTest, ::testing::Values(1000, 7000, 36000),
                         [](const ::testing::TestParamInfo<int>& info) { return "At" + std::to_string(info.param) + "ms"; });

}  // namespace
}  // namespace tw::test
