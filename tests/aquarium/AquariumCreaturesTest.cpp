// The aquarium's creatures: slots that spawn, clone and remove creatures, feeding as many as wait,
// the camera following a selected or random creature and letting go when it goes, tank zones from
// the "Tree" boxes, and the device objects (food pool and texture, effects, animation pools).
#include "aquarium/AquariumCreatures.h"

#include "aquarium/Creature.h"
#include "aquarium/SceneBox.h"
#include "core/Blob.h"
#include "render/Camera.h"
#include "render/FrameTimer.h"
#include "tests/aquarium/TestCreature.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace tw::test {
namespace {

// Each test drives one AquariumCreatures object and then reads its public fields, without running
// a frame loop. SetUp gives it a model, a tank box and a camera. Seed adds creatures straight to
// the list without a slot, which gives SpawnInSlot a species to clone when there is no archive.
// The creatures hold a plain pointer to the shared model, so they have to be destroyed before it.
class AquariumCreaturesTest : public ModelFixture {
protected:
    static constexpr int W = 640, H = 360;

    void SetUp() override
    {
        ModelFixture::SetUp();
        // A fixed seed makes whatever draws from rand() repeat from run to run.
        srand(5);
        model_ = MakeBodyModel(1.0f, 0.3f, 0.15f);
        creatures_ = std::make_unique<AquariumCreatures>();
        ocean_ = OceanBox();
        // This comes before the camera set-up, which reads tankBox. The box list is still empty
        // here, so a test that wants zones fills it and calls SetTank again.
        creatures_->SetTank(&ocean_, boxes_);
        camera_.SetViewportRect(RECT{0, 0, W, H});
        camera_.SetupForTank(creatures_->tankBox, TankCameraParams{0.8f, 0.1f, 60.f, D3DXVECTOR3(0.f, 3.f, -6.9f),
                                                                   D3DXVECTOR3(0.f, 0.f, 0.f)});
        // The frame timer is global, so TearDown sets it back to zero for the tests that follow.
        g_FrameTimer.runTime = 50.0;
    }

    void TearDown() override
    {
        creatures_.reset();
        model_.reset();
        g_FrameTimer.runTime = 0.0;
        ModelFixture::TearDown();
    }

    // A creature of the species in the tank, as a spawned one would be.
    TestCreature* Seed(int32_t species, const D3DXVECTOR3& position)
    {
        auto* creature = new TestCreature(species, model_.get(), nullptr);
        // The creature is in the list but in no slot, so RemoveSlot does not take it.
        creatures_->creatures.Add(creature);
        const D3DXMATRIX m = Placement(position);
        creature->Reset(&m);
        return creature;
    }

    std::unique_ptr<MeshFrame> model_;
    std::unique_ptr<AquariumCreatures> creatures_;
    SceneBox ocean_;
    SceneBoxList boxes_;
    TankCamera camera_;
};

TEST_F(AquariumCreaturesTest, SlotsSpawnClonesAndRemoveThem)
{
    EXPECT_STREQ(creatures_->filePrefix, "TW");
    Creature* first = Seed(10403, D3DXVECTOR3(0, 3, 2));
    ASSERT_TRUE(creatures_->SpawnInSlot(10403, 3, nullptr)) << "a species in the tank is cloned";
    Creature* spawned = creatures_->slotCreatures[3];
    ASSERT_NE(spawned, nullptr);
    EXPECT_NE(spawned, first);
    EXPECT_EQ(spawned->speciesId, 10403);
    EXPECT_GE(spawned->motion.scale, 0.8f);
    EXPECT_LE(spawned->motion.scale, 1.0f);
    EXPECT_EQ(spawned->effect, &creatures_->fishEffect);
    EXPECT_TRUE(creatures_->schoolsDirty);
    EXPECT_EQ(creatures_->creatures.count, 2);

    EXPECT_FALSE(creatures_->SpawnInSlot(10201, 4, nullptr)) << "no archive and no creature to clone";
    EXPECT_EQ(creatures_->slotCreatures[4], nullptr);
    // The species could be cloned here, so it is the slot number that is refused, at 64 as well as
    // below zero.
    EXPECT_FALSE(creatures_->SpawnInSlot(10403, 64, nullptr));
    EXPECT_FALSE(creatures_->SpawnInSlot(10403, -1, nullptr));

    creatures_->RemoveSlot(10403, 3);
    EXPECT_EQ(creatures_->slotCreatures[3], nullptr);
    EXPECT_EQ(creatures_->creatures.count, 1);
    // Removing from an empty slot changes nothing: the count stays at 1, and the seeded creature
    // of the same species is not taken instead.
    creatures_->RemoveSlot(10403, 3);
    EXPECT_EQ(creatures_->creatures.count, 1);

    ASSERT_TRUE(creatures_->SpawnInSlot(10403, 0, nullptr));
    ASSERT_TRUE(creatures_->SpawnInSlot(10403, 1, nullptr));
    // Three creatures are in the tank here, one seeded and two in slots. The count of 0 afterwards
    // shows that the call empties the whole list, not just the slots.
    creatures_->ClearSlotCreatures();
    EXPECT_EQ(creatures_->creatures.count, 0);
    for (const Creature* slot : creatures_->slotCreatures)
        EXPECT_EQ(slot, nullptr);
}

TEST_F(AquariumCreaturesTest, FeedingDropsForEveryCreatureWithoutAPellet)
{
    ASSERT_TRUE(creatures_->food.Create(64, 0.0512f, 0.08f));
    for (int i = 0; i < 5; ++i)
        Seed(10403, D3DXVECTOR3(-2.f + float(i), 3, 2));
    // FeedAll goes by drawnCount, not by the live list, which is empty here: 5 creatures less 3
    // drawn pellets leaves two drops.
    creatures_->food.drawnCount = 3;
    creatures_->FeedAll();
    int pellets = 0;
    for (const FoodPellet* p = creatures_->food.liveList; p; p = p->next) {
        ++pellets;
        EXPECT_GE(p->position.y, creatures_->midHeight);
    }
    // Two drops of one to eight pellets each, both near the top of the view.
    EXPECT_GE(pellets, 2);
    EXPECT_LE(pellets, 16);
    // Pellets enough for everyone: no drop.
    creatures_->food.Clear();
    // Set after Clear, so that FeedAll sees 5 whatever Clear leaves in the field: 5 less 5 gives
    // no drop.
    creatures_->food.drawnCount = 5;
    creatures_->FeedAll();
    EXPECT_EQ(creatures_->food.liveList, nullptr);
}

TEST_F(AquariumCreaturesTest, TheCameraFollowsTheChosenCreatureUntilItGoes)
{
    Creature* fish = Seed(10403, D3DXVECTOR3(0, 3, 2));
    ASSERT_TRUE(creatures_->SpawnInSlot(10403, 0, nullptr));
    Creature* slotted = creatures_->slotCreatures[0];
    // The clone is moved well off centre so that it cannot be the one picked at pixel 320, 180.
    const D3DXMATRIX aside = Placement(D3DXVECTOR3(-3.5f, 1.f, 3.f));
    slotted->Reset(&aside);

    creatures_->SelectAt(W / 2, H / 2);
    EXPECT_EQ(creatures_->focused, fish);
    EXPECT_TRUE(creatures_->IsFollowing());
    // The camera keeps the address of the creature's own matrix, not a copy, so it must let go
    // before that creature is destroyed.
    EXPECT_EQ(camera_.followTarget, &fish->world);
    creatures_->SelectAt(5, 5);
    EXPECT_EQ(creatures_->focused, nullptr);
    EXPECT_FALSE(camera_.IsFollowing()) << "empty water sends the camera home";

    // The follow timer's random creature is followed without the follow flag.
    creatures_->FocusRandomCreature();
    ASSERT_NE(creatures_->focused, nullptr);
    EXPECT_FALSE(creatures_->IsFollowing());
    // Either creature may have been chosen, so the target is compared with whichever one has the
    // focus.
    EXPECT_EQ(camera_.followTarget, &creatures_->focused->world);
    // The followed creature leaves its slot: the camera lets go of it.
    creatures_->focused = slotted;
    // The focus was set by hand because the random choice may have been the seeded fish, which
    // emptying slot 0 would not remove.
    creatures_->FollowFocused();
    creatures_->RemoveSlot(10403, 0);
    EXPECT_EQ(creatures_->focused, nullptr);
    EXPECT_FALSE(camera_.IsFollowing());
    // A new tank drops the focus too.
    creatures_->focused = fish;
    creatures_->FollowFocused();
    // The same box and list are passed again and the camera still lets go, so every call counts as
    // a new tank.
    creatures_->SetTank(&ocean_, boxes_);
    EXPECT_FALSE(camera_.IsFollowing());
}

TEST_F(AquariumCreaturesTest, TreeBoxesBecomeZones)
{
    auto box = [](const char* name, float x) {
        auto* b = new SceneBox;
        std::strcpy(b->name, name);
        // D3DXMatrixScaling writes the whole matrix, so the position in the fourth row has to be
        // set after it.
        D3DXMatrixScaling(&b->matrix, 1.f, 2.f, 1.f);
        b->matrix._41 = x;
        b->matrix._42 = 1.f;
        b->matrix._43 = 2.f;
        return b;
    };
    boxes_.Add(box("ocean", 0.f));
    boxes_.Add(box("Tree01", -2.f));
    boxes_.Add(box("SeaTree", 2.f));
    boxes_.Add(box("tree03", 3.f));
    boxes_.Add(box("Dock01", 1.f));
    SceneBox* flat = box("TreeFlat", 4.f);
    // A zero x scale takes the determinant from 2 to 0, so the matrix has no inverse.
    flat->matrix._11 = 0.f;
    boxes_.Add(flat);
    creatures_->SetTank(&ocean_, boxes_);
    ASSERT_EQ(creatures_->zones.count, 2) << "names holding \"Tree\", case counting; a flat box encloses nothing";
    EXPECT_EQ(creatures_->zones[0]->key, 2);
    // Zones keep the order of the box list: Tree01 at -2 comes before SeaTree at 2.
    EXPECT_FLOAT_EQ(creatures_->zones[0]->matrix._41, -2.f);
    EXPECT_FLOAT_EQ(creatures_->zones[1]->matrix._41, 2.f);
    // An empty list leaves no zones, so each call replaces the earlier ones instead of adding to
    // them.
    creatures_->SetTank(&ocean_, SceneBoxList());
    EXPECT_EQ(creatures_->zones.count, 0);
}

TEST_F(AquariumCreaturesTest, DeviceObjectsMakeTheFoodAndGoWithTheCreatures)
{
    // The archive is copied into the fixture's folder first, so that it is in place when
    // InitDeviceObjects runs.
    folder_.Write("System.vmf", TempFolder::Read(std::string(TW_PROGRAM_DIR) + "/System.vmf"));
    ASSERT_EQ(creatures_->InitDeviceObjects(), S_OK);
    EXPECT_NE(creatures_->foodTexture, nullptr);
    EXPECT_EQ(creatures_->food.texture, creatures_->foodTexture);
    EXPECT_EQ(creatures_->food.capacity, 64);
    EXPECT_FLOAT_EQ(creatures_->food.minSize, 0.0512f);
    EXPECT_FLOAT_EQ(creatures_->food.maxSize, 0.08f);
    creatures_->RestoreDeviceObjects();
    // Seeded first because the slot below needs a creature to clone; the teardown then has both a
    // slotted and an unslotted creature to clear.
    Seed(10403, D3DXVECTOR3(0, 3, 2));
    ASSERT_TRUE(creatures_->SpawnInSlot(10403, 2, nullptr));
    creatures_->InvalidateDeviceObjects();
    creatures_->DeleteDeviceObjects();
    EXPECT_EQ(creatures_->creatures.count, 0);
    EXPECT_EQ(creatures_->slotCreatures[2], nullptr);
    EXPECT_EQ(creatures_->food.texture, nullptr);
}

}  // namespace
}  // namespace tw::test
