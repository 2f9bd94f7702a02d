// What a tidewren does in the tank: the first kind swims to a free dock, anchors its tail tip there and
// rests, a poke makes it let go (or startles it while it anchors), the second kind never docks, a dock
// is never shared and docks of an earlier tank are let go harmlessly; it follows the feeding cursor,
// and eats a pellet dropped there.
#include "aquarium/Tidewren.h"

#include "aquarium/TidewrenStates.h"
#include "models/ANAnimSet.h"
#include "models/ANController.h"
#include "tests/aquarium/TidewrenFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw::test {
namespace {

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d);
}

class TidewrenBehaviourTest : public TidewrenFixture {
protected:
    // A tidewren turns slowly: the docks of these tests lie straight ahead of its tail, and the pellets
    // ahead of its mouth.
    static constexpr float kFacingLeft = -1.5707963f, kFacingRight = 1.5707963f;

    // Content and well fed: nothing but the urge to roam moves it to a dock.
    static void Settle(Tidewren* tidewren, float roamUrge)
    {
        tidewren->needs.hunger = 0.f;
        tidewren->needs.hungerRate = 0.f;
        tidewren->needs.mood = 0.f;
        tidewren->needs.roamUrge = roamUrge;
    }

    bool RunUntilState(Tidewren* tidewren, int state, float seconds)
    {
        return RunUntil(seconds, [&] { return TableIndexOf(tidewren) == state; });
    }

    // Where the drawn tail tip is: the tip's frame of the posed tree, placed by the world matrix.
    static D3DXVECTOR3 DrawnTailTip(const Tidewren* tidewren)
    {
        const ANFrameNode* tip = const_cast<ANFrameNode&>(tidewren->frames).FindByName("T04");
        D3DXVECTOR3 local(tip->matrix._41, tip->matrix._42, tip->matrix._43), world;
        D3DXVec3TransformCoord(&world, &local, &tidewren->world);
        return world;
    }

    // A first-kind tidewren brought to rest on the first dock, its tail curled round it.
    Tidewren* Anchored(int stage)
    {
        Tidewren* tidewren = Add(1, D3DXVECTOR3(-1.7f, 1.72f, 2.f), kFacingLeft);
        Settle(tidewren, 1.f);
        EXPECT_TRUE(RunUntilState(tidewren, TidewrenState::Docked, 60.f));
        EXPECT_TRUE(RunUntil(5.f, [&] { return tidewren->dockStage >= stage; }));
        return tidewren;
    }
};

TEST_F(TidewrenBehaviourTest, AFirstKindTidewrenAnchorsItsTailTipOnTheNearestFreeDockAndRestsThere)
{
    SetDocks({D3DXVECTOR3(-3.f, 1.f, 2.f), D3DXVECTOR3(3.5f, 1.2f, 2.5f)});
    Tidewren* tidewren = Add(1, D3DXVECTOR3(-2.1f, 1.8f, 2.f), kFacingLeft);
    Settle(tidewren, 1.f);

    ASSERT_TRUE(RunUntilState(tidewren, TidewrenState::GoToDock, 3.f));
    const DockPoint& near = g_DockPointList[0];
    EXPECT_EQ(near.occupancy, 1u);
    EXPECT_EQ(near.firstOccupant, tidewren);
    EXPECT_EQ(g_DockPointList[1].occupancy, 0u);

    ASSERT_TRUE(RunUntilState(tidewren, TidewrenState::Docked, 60.f)) << "it reaches the dock";
    ASSERT_TRUE(RunUntil(5.f, [&] { return tidewren->dockStage == 2; })) << "and anchors";
    // The tail tip sits on the dock, drawn there too: the anchoring sets hold it still.
    const D3DXVECTOR3 dock = near.Position();
    EXPECT_LT(Distance(tidewren->TailAnchor(), dock), 0.2f);
    EXPECT_LT(Distance(DrawnTailTip(tidewren), tidewren->TailAnchor()), 0.03f);

    // Resting: in place, anchored, for several seconds.
    const D3DXVECTOR3 resting = tidewren->Position();
    bool stayed = true;
    for (int second = 0; second < 6; ++second) {
        Run(1.f);
        stayed &= TableIndexOf(tidewren) == TidewrenState::Docked && tidewren->dockStage == 2;
        stayed &= Distance(tidewren->Position(), resting) < 1e-3f;
        stayed &= Distance(DrawnTailTip(tidewren), tidewren->TailAnchor()) < 0.03f;
    }
    EXPECT_TRUE(stayed);

    // Then it lets go, and the dock is free again.
    ASSERT_TRUE(RunUntilState(tidewren, TidewrenState::Idle, 60.f));
    EXPECT_EQ(tidewren->dockStage, 0);
    EXPECT_EQ(near.occupancy, 0u);
    EXPECT_EQ(near.firstOccupant, nullptr);
    EXPECT_FALSE(tidewren->dock);
}

TEST_F(TidewrenBehaviourTest, APokeMakesAnAnchoredTidewrenLetGoAndStartlesOneStillAnchoring)
{
    struct Case {
        int stage;  // the dock stage poked in
        int after;  // the state it is in then
        int next;   // the row of the set that follows the letting go
    };
    const Case cases[] = {
        {2, TidewrenState::Idle, TidewrenRow::Idle},       // lets go of the dock and idles
        {1, TidewrenState::Poked, TidewrenRow::Startled},  // startled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        SetDocks({D3DXVECTOR3(-2.5f, 1.f, 2.f)});
        Tidewren* tidewren = Anchored(c.stage);
        ASSERT_EQ(tidewren->dockStage, c.stage);
        tidewren->OnPoked();
        EXPECT_EQ(TableIndexOf(tidewren), c.after);
        EXPECT_EQ(tidewren->dockStage, 0);
        EXPECT_EQ(g_DockPointList[0].occupancy, 0u) << "the dock is let go";
        // The tail uncurls first, then the row of the state it is in plays.
        const ANController& controller = *tidewren->controller;
        EXPECT_EQ(controller.pendingSet, tidewren->rows[TidewrenRow::Anchor][1]->set);
        ASSERT_EQ(controller.queue.count, 1);
        const ANAnimSet* next = pools_[0].FindBySet(controller.queue[0]);
        EXPECT_GE(tidewren->rows[c.next].IndexOf(const_cast<ANAnimSet*>(next)), 0);
        manager_->RemoveCreature(tidewren);
    }
}

TEST_F(TidewrenBehaviourTest, TheSecondKindNeverDocksAndTheFirstFindsNoTakenDock)
{
    SetDocks({D3DXVECTOR3(0.f, 1.f, 2.f)});
    Tidewren* second = Add(2, D3DXVECTOR3(0.5f, 2.5f, 2.f));
    Settle(second, 5.f);
    EXPECT_FALSE(RunUntil(30.f, [&] {
        const int state = TableIndexOf(second);
        return state == TidewrenState::GoToDock || state == TidewrenState::Docked || g_DockPointList[0].occupancy != 0;
    }));

    manager_->RemoveCreature(second);

    // The first kind takes the dock; another of the first kind finds none while it is held, then
    // takes it once it is let go.
    Tidewren* first = Add(1, D3DXVECTOR3(0.8f, 1.72f, 2.f), kFacingLeft);
    Settle(first, 1.f);
    ASSERT_TRUE(RunUntilState(first, TidewrenState::Docked, 60.f));
    Tidewren* other = Add(1, D3DXVECTOR3(-0.9f, 1.72f, 2.f), kFacingRight);
    Settle(other, 1.f);
    Settle(first, 0.f);
    EXPECT_FALSE(RunUntil(8.f, [&] {
        return TableIndexOf(other) == TidewrenState::GoToDock || g_DockPointList[0].firstOccupant != first;
    })) << "a taken dock is not shared";
    EXPECT_EQ(g_DockPointList[0].occupancy, 1u);

    ASSERT_TRUE(RunUntil(5.f, [&] { return first->dockStage == 2; }));
    first->OnPoked();
    ASSERT_TRUE(RunUntilState(other, TidewrenState::GoToDock, 3.f));
    EXPECT_EQ(g_DockPointList[0].firstOccupant, other);
    EXPECT_EQ(g_DockPointList[0].occupancy, 1u);
}

TEST_F(TidewrenBehaviourTest, ATankLoadUnderADockingTidewrenLeavesTheNewDocksAlone)
{
    for (const int state : {int(TidewrenState::GoToDock), int(TidewrenState::Docked)}) {
        SCOPED_TRACE(state);
        SetDocks({D3DXVECTOR3(-2.f, 1.f, 2.f)});
        Tidewren* tidewren = Add(1, D3DXVECTOR3(-1.2f, 1.72f, 2.f), kFacingLeft);
        Settle(tidewren, 1.f);
        ASSERT_TRUE(RunUntilState(tidewren, state, 60.f));
        // The next tank's docks, one in the same place: the old dock is no longer held by anyone.
        SetDocks({D3DXVECTOR3(-2.f, 1.f, 2.f), D3DXVECTOR3(2.f, 1.f, 2.f)});
        Settle(tidewren, 0.f);
        manager_->Update(kStep);
        EXPECT_EQ(TableIndexOf(tidewren), TidewrenState::Idle) << "its dock is gone";
        EXPECT_EQ(tidewren->dockStage, 0);
        tidewren->ResetStates();
        for (const DockPoint& dock : g_DockPointList) {
            EXPECT_EQ(dock.occupancy, 0u);
            EXPECT_EQ(dock.firstOccupant, nullptr);
        }
        EXPECT_FALSE(tidewren->dock);
        manager_->RemoveCreature(tidewren);
    }
}

TEST_F(TidewrenBehaviourTest, ATidewrenFollowsTheFeedingCursorAndLeavesItWhenTheToolChanges)
{
    Tidewren* tidewren = Add(1, D3DXVECTOR3(0.f, 3.f, 2.f));
    Settle(tidewren, 0.f);
    cursor_.active = true;
    cursor_.dropPoint = D3DXVECTOR3(0.f, 3.6f, 2.6f);
    ASSERT_TRUE(RunUntilState(tidewren, TidewrenState::FollowFeeder, 3.f));
    EXPECT_EQ(tidewren->currentState->index, TidewrenState::ChasePellet) << "the state records the chase's index";
    const float reach = 0.3f * tidewren->motion.bodyLength + 0.2f;
    EXPECT_TRUE(RunUntil(20.f, [&] { return Distance(tidewren->MouthPosition(), cursor_.dropPoint) < reach; }));
    EXPECT_GT(cursor_.tracked, 0);

    // The cursor moves off to one side; the mouth follows it there.
    cursor_.dropPoint = D3DXVECTOR3(1.2f, 3.2f, 1.8f);
    EXPECT_TRUE(RunUntil(40.f, [&] { return Distance(tidewren->MouthPosition(), cursor_.dropPoint) < reach; }));
    ASSERT_EQ(TableIndexOf(tidewren), TidewrenState::FollowFeeder);

    cursor_.active = false;
    manager_->Update(kStep);
    EXPECT_EQ(TableIndexOf(tidewren), TidewrenState::Idle) << "within one update";
}

TEST_F(TidewrenBehaviourTest, AHungryTidewrenFollowingTheCursorEatsAPelletDroppedThere)
{
    Tidewren* tidewren = Add(1, D3DXVECTOR3(0.f, 3.f, 2.f));
    Settle(tidewren, 0.f);
    cursor_.active = true;
    cursor_.dropPoint = D3DXVECTOR3(0.f, 3.62f, 2.9f);
    ASSERT_TRUE(RunUntilState(tidewren, TidewrenState::FollowFeeder, 3.f));
    auto* following = static_cast<TidewrenFollowFeederState*>(tidewren->currentState);
    following->counter = 100.f;
    Run(3.f);

    // Hungry now, with a crumb dropped just ahead of its mouth: it sees it and follows on, since the
    // chase it asks for is the state it is in...
    tidewren->needs.hungerRate = Tidewren::kHungerRate;
    tidewren->needs.hunger = 1.f;
    const D3DXMATRIX& mouth = tidewren->mouthMatrix;
    D3DXVECTOR3 ahead(mouth._31, mouth._32, mouth._33);
    D3DXVec3Normalize(&ahead, &ahead);
    ASSERT_EQ(manager_->food.Drop(tidewren->MouthPosition() + 0.2f * ahead, 1, 0.f, 0.00002f), 1);
    FoodPellet* pellet = manager_->food.liveList;
    pellet->size = 0.5f * manager_->food.minSize;  // swallowed at the first bite
    const PelletHandle handle = manager_->food.HandleOf(pellet);
    const auto checkNow = [&] {
        tidewren->needsTimer = tidewren->needsInterval;
        manager_->Update(kStep);
    };
    following->counter = 10.f;
    checkNow();
    EXPECT_EQ(tidewren->FindPellet(), pellet) << "in sight";
    EXPECT_EQ(TableIndexOf(tidewren), TidewrenState::FollowFeeder);
    EXPECT_EQ(following->counter, 9.f);

    // ...until the check that runs its count out, which sends it after the crumb at once.
    following->counter = 0.5f;
    checkNow();
    EXPECT_EQ(TableIndexOf(tidewren), TidewrenState::ChasePellet);

    // The snap, the bite and the swallow.
    bool snapped = false, bitten = false;
    ASSERT_TRUE(RunUntil(30.f, [&] {
        snapped |= TableIndexOf(tidewren) == TidewrenState::ApproachPellet;
        bitten |= TableIndexOf(tidewren) == TidewrenState::BitePellet;
        return !manager_->food.Resolve(handle);
    })) << "the pellet is eaten";
    EXPECT_TRUE(snapped);
    EXPECT_TRUE(bitten);
    EXPECT_LT(tidewren->needs.hunger, 1.5f) << "it ate it: no longer hungry";
}

}  // namespace
}  // namespace tw::test
