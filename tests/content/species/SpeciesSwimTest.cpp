// The default species made into creatures the way the aquarium makes them (the fish catalogue opens
// the archive, the creature manager builds the creature its model asks for), left to swim in an empty
// tank of the content's size: they stay in one piece and in the water.
#include "aquarium/AquariumCreatures.h"
#include "aquarium/Creature.h"
#include "aquarium/FishAttributes.h"
#include "aquarium/FishSchool.h"
#include "aquarium/SceneBox.h"
#include "core/PathString.h"
#include "core/UserSettings.h"
#include "models/MeshCache.h"
#include "render/FrameTimer.h"
#include "render/SharedEffect.h"
#include "tests/render/RenderFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tw::test {
namespace {

class SpeciesSwimTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        savedBase_ = g_BaseFolder;
        savedSettings_ = g_UserSettings;
        g_UserSettings.SetDefaults();
        g_BaseFolder.Set((std::string(TW_PROGRAM_DIR) + "/").c_str());
        g_MeshCache.indexPool = D3DPOOL_MANAGED;
        PathString shared;
        shared.Format("%sShader\\Shared", g_BaseFolder.path);
        ASSERT_TRUE(g_SharedEffect.Load(shared.path));
        srand(23);
        creatures_ = std::make_unique<AquariumCreatures>();
        ASSERT_EQ(creatures_->InitDeviceObjects(), S_OK);
        creatures_->ClearSlots(true);
        // The content's water: 10 wide, 6 high, 4 deep, its front at z = 0.
        D3DXMatrixScaling(&ocean_.matrix, 10.f, 6.f, 4.f);
        ocean_.matrix._42 = 3.f;
        ocean_.matrix._43 = 2.f;
        creatures_->SetTank(&ocean_, boxes_);
        g_FrameTimer.runTime = 100.0;
    }

    void TearDown() override
    {
        creatures_->DeleteDeviceObjects();
        creatures_.reset();
        g_FishAttributeCache.Clear();
        g_SharedEffect.Release();
        g_MeshCache.DeleteAll();
        g_FrameTimer.runTime = 0.0;
        g_FrameTimer.frameTime = 0.0;
        g_UserSettings = savedSettings_;
        g_BaseFolder = savedBase_;
        RenderFixture::TearDown();
    }

    // The creatures' frames for the time; counts the samples of each creature broken or out of the
    // water, and how far they swam in all.
    struct Run {
        int broken = 0, outside = 0;
        float travelled = 0;
    };
    Run Swim(float seconds)
    {
        Run run;
        std::vector<D3DXVECTOR3> last;
        for (const Creature* c : creatures_->creatures)
            last.push_back(c->bodyCentre);
        const AxisBox& water = creatures_->tankBox;
        const float dt = 1.f / 30;
        for (float t = 0; t < seconds; t += dt) {
            g_FrameTimer.frameTime = dt;
            g_FrameTimer.runTime += dt;
            creatures_->Update(dt);
            for (int i = 0; i < creatures_->creatures.count; ++i) {
                const Creature* c = creatures_->creatures[uint32_t(i)];
                run.broken += !c->IsFinite();
                for (const D3DXVECTOR3& p : {c->bodyCentre, c->MouthPosition()})
                    for (int axis = 0; axis < 3; ++axis)
                        run.outside += !(p[axis] >= water.min[axis] && p[axis] <= water.max[axis]);
                const D3DXVECTOR3 step = c->bodyCentre - last[size_t(i)];
                run.travelled += D3DXVec3Length(&step);
                last[size_t(i)] = c->bodyCentre;
            }
        }
        return run;
    }

    std::unique_ptr<AquariumCreatures> creatures_;
    SceneBox ocean_;
    SceneBoxList boxes_;
    PathString savedBase_;
    UserSettings savedSettings_;
};

// The fish species; the tidewrens swim here too once their creature class makes them.
const int kFish[] = {10201, 10202, 10301, 10403, 10404, 10501};

TEST_F(SpeciesSwimTest, EachFishSwimsTenSecondsInOnePieceInTheWater)
{
    for (int id : kFish) {
        SCOPED_TRACE(id);
        creatures_->ClearSlots(true);
        ASSERT_EQ(creatures_->FishCatalogue::AddFish(id), 1) << "the catalogue makes a creature of the species";
        ASSERT_EQ(creatures_->creatures.count, 1);
        const Run run = Swim(10.f);
        EXPECT_EQ(run.broken, 0);
        EXPECT_EQ(run.outside, 0) << "samples of the body or the mouth outside the water";
        EXPECT_GT(run.travelled, 0.5f) << "it swam";
    }
}

TEST_F(SpeciesSwimTest, TheSchoolingFishSwimTogetherWithTheOthers)
{
    for (int id : {10201, 10403, 10403, 10403, 10403, 10403, 10404, 10404, 10404})
        ASSERT_EQ(creatures_->FishCatalogue::AddFish(id), 1) << id;
    const Run run = Swim(10.f);
    EXPECT_EQ(run.broken, 0);
    EXPECT_EQ(run.outside, 0);
    int schools = 0;
    for (const FishSchool* school : creatures_->schools)
        schools += school->members.count > 1;
    EXPECT_EQ(schools, 2) << "each schooling species keeps one school";
}

}  // namespace
}  // namespace tw::test
