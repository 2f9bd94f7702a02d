// The default species made into creatures the way the aquarium makes them (the fish catalogue opens
// the archive, the creature manager builds the fish or tidewren its model asks for, with the pools it
// loaded), left to swim in an empty tank of the content's size: they stay whole and in the water.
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
                // A fish's mouth stays in the water too; a tidewren waiting at the glass may touch it
                // with the tip of its snout.
                const D3DXVECTOR3 mouth = c->MouthPosition();
                for (int axis = 0; axis < 3; ++axis) {
                    run.outside += !(c->bodyCentre[axis] >= water.min[axis] && c->bodyCentre[axis] <= water.max[axis]);
                    if (!c->Kind())
                        run.outside += !(mouth[axis] >= water.min[axis] && mouth[axis] <= water.max[axis]);
                }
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

const int kSpecies[] = {10103, 10109, 10201, 10202, 10301, 10403, 10404, 10501};

TEST_F(SpeciesSwimTest, EachSpeciesSwimsTenSecondsWholeAndInTheWater)
{
    for (int id : kSpecies) {
        SCOPED_TRACE(id);
        creatures_->ClearSlots(true);
        ASSERT_EQ(creatures_->FishCatalogue::AddFish(id), 1) << "the catalogue makes a creature of the species";
        ASSERT_EQ(creatures_->creatures.count, 1);
        EXPECT_EQ(creatures_->creatures[0]->Kind(), id == 10103 ? 1 : id == 10109 ? 2 : 0) << "made as its kind";
        const Run run = Swim(10.f);
        EXPECT_EQ(run.broken, 0);
        EXPECT_EQ(run.outside, 0) << "samples of the body (or a fish's mouth) outside the water";
        EXPECT_GT(run.travelled, 0.5f) << "it swam";
    }
}

TEST_F(SpeciesSwimTest, TheDefaultPopulationAndASecondSchoolSwimTogether)
{
    // The settings' default population (two tidewrens, an angelfish, five cardinals) and three more.
    for (int id : {10103, 10109, 10201, 10403, 10403, 10403, 10403, 10403, 10404, 10404, 10404})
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
