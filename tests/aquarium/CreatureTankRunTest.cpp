// Creatures in the default tank as the content build made it: its water box, its zones and the hulls
// of its rocks. Over five minutes at a fixed step every creature stays in the water and out of the
// rocks.
#include "aquarium/CreatureManager.h"

#include "aquarium/Creature.h"
#include "aquarium/FishAttributes.h"
#include "aquarium/TankScene.h"
#include "tests/aquarium/TestCreature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw::test {
namespace {

class CreatureTankRunTest : public CreatureFixture {
protected:
    void SetUp() override
    {
        CreatureFixture::SetUp();
        ASSERT_TRUE(scene_.LoadTank((std::string(TW_PROGRAM_DIR) + "/Scene/TWTank02").c_str()));
        scene_.RefreshAfterLoad();
        ASSERT_NE(scene_.ocean, nullptr);
        manager_->SetTankBox(scene_.ocean);
        for (const SceneBox* box : scene_.boxes)
            if (std::string(box->name).find("Tree") != std::string::npos)
                manager_->zones.AddZone(2, box->matrix, 1.f, 99);
        manager_->obstacles.Rebuild(scene_.obstacleList);
        ASSERT_GT(manager_->obstacles.count, 0) << "the default tank has rocks";
    }

    void TearDown() override
    {
        manager_->creatures.DeleteAll();
        manager_->obstacles.DeleteAll();
        scene_.Clear();
        CreatureFixture::TearDown();
    }

    TankScene scene_;
};

TEST_F(CreatureTankRunTest, EveryCreatureStaysInTheWaterAndOutOfTheRocks)
{
    FishAttributes schooling(10403);
    schooling.block.fSchoolPower = 1.f;
    schooling.block.fSchoolRange = 0.5f;
    for (int i = 0; i < 12; ++i) {
        auto* creature = new TestCreature(i < 5 ? 10403 : 10200 + i, model_.get(), i < 5 ? &schooling : nullptr);
        manager_->creatures.Add(creature);
        manager_->RandomPlace(creature);
    }
    // The glass stands 0.05 outside the water box: a body centre may reach into that gap, not beyond.
    AxisBox water = manager_->tankBox;
    water.min -= D3DXVECTOR3(0.05f, 0.05f, 0.05f);
    water.max += D3DXVECTOR3(0.05f, 0.05f, 0.05f);
    std::vector<float> travelled(size_t(manager_->creatures.count), 0.f);
    int contacts = 0;
    for (int frame = 0; frame < 5 * 60 * 60; ++frame) {
        std::vector<D3DXVECTOR3> before;
        for (const Creature* c : manager_->creatures)
            before.push_back(c->bodyCentre);
        manager_->Update(1.f / 60);
        for (int i = 0; i < manager_->creatures.count; ++i) {
            const Creature* c = manager_->creatures[uint32_t(i)];
            const D3DXVECTOR3 p = c->bodyCentre;
            const D3DXVECTOR3 step = p - before[size_t(i)];
            travelled[size_t(i)] += D3DXVec3Length(&step);
            contacts += !c->IsNotAvoiding();
            ASSERT_TRUE(p.x >= water.min.x && p.x <= water.max.x && p.y >= water.min.y && p.y <= water.max.y &&
                        p.z >= water.min.z && p.z <= water.max.z)
                << "frame " << frame << ": " << p.x << " " << p.y << " " << p.z;
            ASSERT_FALSE(manager_->obstacles.Contains(p)) << "frame " << frame << ": " << p.x << " " << p.y << " " << p.z;
        }
    }
    // Not by standing still: every creature swam its way round the tank, and the rocks were met.
    for (float distance : travelled)
        EXPECT_GT(distance, 30.f);
    EXPECT_GT(contacts, 0);
}

}  // namespace
}  // namespace tw::test
