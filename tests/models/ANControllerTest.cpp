#include "models/ANAnimSet.h"
#include "models/ANAnimSetList.h"
#include "models/ANController.h"
#include "tests/models/AnimationFixtures.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using tw::test::MakeSet;

D3DXMATRIX At(float x, float y, float z)
{
    D3DXMATRIX m;
    return *D3DXMatrixTranslation(&m, x, y, z);
}

// A pool of three sets on the frame "Bone": M1 loops, moving x from 0 to 1 over its second, with a
// crossfade of 0.2 s into it; N1 plays once at twice its speed, moving y from 0 to 2 over its second,
// crossfading in over 0.5 s; L1 loops over 5 s along z.
class ANControllerTest : public ::testing::Test {
protected:
    ANAnimSetList pool;
    std::unique_ptr<ANController> player;
    D3DXMATRIX bone, extra;
    ID3DXAnimationSet *m1 = nullptr, *n1 = nullptr, *l1 = nullptr;

    void SetUp() override
    {
        pool.Add(MakeSet({"M1", D3DXPLAY_LOOP, ANAnimSet::kLoop, 1, 0.2f, {{"Bone", {{0, {0, 0, 0}}, {1, {1, 0, 0}}}}}}));
        pool.Add(MakeSet({"N1", D3DXPLAY_ONCE, 0, 2, 0.5f, {{"Bone", {{0, {0, 0, 0}}, {1, {0, 2, 0}}}}}}));
        pool.Add(MakeSet({"L1", D3DXPLAY_LOOP, ANAnimSet::kLoop, 1, 0.5f, {{"Bone", {{0, {0, 0, 0}}, {5, {0, 0, 5}}}}}}));
        m1 = pool.FindByName("M1")->set;
        n1 = pool.FindByName("N1")->set;
        l1 = pool.FindByName("L1")->set;
        player.reset(pool.CreateController(0, 0, 0));
        ASSERT_TRUE(player);
        ASSERT_TRUE(player->RegisterOutput("Bone", &bone, nullptr, nullptr, nullptr));
    }

    double Time() const { return player->controller->GetTime(); }
    D3DXTRACK_DESC Track(UINT track) const
    {
        D3DXTRACK_DESC desc{};
        player->controller->GetTrackDesc(track, &desc);
        return desc;
    }
};

TEST_F(ANControllerTest, PlaysQueuesAndCrossfadesAsKeyed)
{
    EXPECT_EQ(player->currentSet, m1) << "a new controller plays the first set of its pool";
    EXPECT_EQ(player->Advance(0.25f), 0);
    EXPECT_TRUE(Near(bone, At(0.25f, 0, 0)));

    player->Queue(n1);
    EXPECT_EQ(player->Advance(0.25f), 1) << "the pending set plays at the next advance";
    EXPECT_EQ(player->currentSet, n1);
    EXPECT_EQ(Time(), 0.0) << "playing restarts the controller's clock";
    EXPECT_FLOAT_EQ(player->transitionEnd, 0.5f) << "N1's own crossfade, within M1's half second left";
    EXPECT_TRUE(Near(bone, At(0.5f, 0, 0)));

    // A quarter second into the half-second crossfade, by hand: M1 slows from 1 to 0, so it stands at
    // 0.5 + 0.25 - 0.25^2; N1 speeds up from 0 to 2, so it stands at 2 x 0.25^2 = 0.125 of its second
    // (y = 0.25); each weighs a half.
    EXPECT_EQ(player->Advance(0.25f), 1);
    EXPECT_TRUE(Near(bone, At(0.6875f / 2, 0.25f / 2, 0)));
    EXPECT_TRUE(Track(0).Enable);

    // At the end of the crossfade M1 is disabled and N1 alone, at 0.5 of its second.
    EXPECT_EQ(player->Advance(0.25f), 0);
    EXPECT_FALSE(Track(0).Enable);
    EXPECT_FLOAT_EQ(Track(1).Speed, 2);
    EXPECT_TRUE(Near(bone, At(0, 1, 0)));

    // N1 plays once: within a step of its end the player stops it, and it stays stopped.
    EXPECT_EQ(player->Advance(0.2f), 0);
    EXPECT_TRUE(Near(bone, At(0, 1.8f, 0)));
    EXPECT_EQ(player->speed, 0.0f);
    EXPECT_TRUE(player->IsNearEnd(0));
    EXPECT_EQ(player->RemainingTime(), 0.0f);
    player->Advance(0.5f);
    EXPECT_TRUE(Near(bone, At(0, 1.8f, 0)));
}

TEST_F(ANControllerTest, LoopingSetsKeepPlayingAndWrapTheirPosition)
{
    for (int i = 0; i < 39; ++i)
        player->Advance(0.1f);
    EXPECT_TRUE(Near(bone, At(0.9f, 0, 0), 1e-4f)) << "3.9 s into a one-second loop";
    EXPECT_FALSE(player->IsNearEnd(0.2f)) << "a looping set with nothing queued never ends";
    EXPECT_NEAR(player->RemainingTime(), 0.1f, 1e-4f);
    player->PushQueue(l1, 0.3f);
    EXPECT_FALSE(player->loop) << "queuing ends the loop";
    EXPECT_FALSE(player->IsNearEnd(0.05f));
    EXPECT_TRUE(player->IsNearEnd(0.2f));
}

TEST_F(ANControllerTest, CrossfadeIsBoundByWhatIsLeftOfThePlayingSet)
{
    // L1 asks for 0.5 s, but M1 has only 0.2 s left when it comes in; queuing L1 must not make M1's
    // time left look like L1's.
    player->Advance(0.8f);
    player->Queue(l1);
    EXPECT_FLOAT_EQ(player->period, 1.0f);
    EXPECT_EQ(player->Advance(0), 1);
    EXPECT_EQ(player->currentSet, l1);
    EXPECT_NEAR(player->transitionEnd, 0.2f, 1e-5f);
    EXPECT_FLOAT_EQ(player->period, 5.0f);

    EXPECT_FALSE(player->Play(m1, 0)) << "refused while the crossfade runs";
    EXPECT_EQ(player->currentSet, l1);
    player->Advance(0.1f);
    EXPECT_FALSE(player->Play(m1, 0));
    player->Advance(0.1f);
    EXPECT_TRUE(player->Play(m1, 0)) << "the crossfade is over";
    EXPECT_EQ(player->transitionEnd, 0.0f);
    EXPECT_TRUE(Track(0).Enable) << "M1 cuts in on the other track";
    EXPECT_FALSE(Track(1).Enable);
    EXPECT_TRUE(Near(bone, At(0, 0, 0))) << "from its start";
}

TEST_F(ANControllerTest, QueuedSetsWaitUntilTheOneBeforeNearsItsEnd)
{
    player->Queue(n1);
    player->Queue(l1);
    EXPECT_EQ(player->pendingSet, n1);
    EXPECT_EQ(player->queue.count, 1);
    EXPECT_EQ(player->Advance(0.1f), 1);
    EXPECT_EQ(player->currentSet, n1);
    while (player->Advance(0.1f) == 1) {
    }
    // N1 stands at 0.5 of its second after its crossfade and moves 0.3 a step of 0.15.
    player->Advance(0.15f);
    EXPECT_EQ(player->queue.count, 1) << "0.8 + 0.15 is short of N1's end";
    player->Advance(0.15f);
    EXPECT_EQ(player->queue.count, 0);
    EXPECT_EQ(player->pendingSet, l1);
    EXPECT_EQ(player->Advance(0.15f), 1);
    EXPECT_EQ(player->currentSet, l1);
    EXPECT_EQ(player->transitionEnd, 0.0f) << "N1 had nothing left to crossfade over";
}

TEST_F(ANControllerTest, FramesNoSetAnimatesStartEveryAdvanceFromTheirRestPose)
{
    // The owner combines every frame with its parent in place after each advance; a frame that no set
    // writes must not pile those up. The controller has room for one output only, so its D3DX
    // controller refuses this one, and the rest pose is kept all the same.
    const D3DXMATRIX rest = At(0, 0, 1), parent = At(2, 0, 0);
    extra = rest;
    EXPECT_FALSE(player->RegisterOutput("Extra", &extra, nullptr, nullptr, nullptr, &rest));
    for (int i = 0; i < 4; ++i) {
        player->Advance(0.1f);
        EXPECT_EQ(extra, rest);
        extra *= parent;
        bone *= parent;
    }
    EXPECT_TRUE(Near(extra, At(2, 0, 1)));
    // Registering the name again moves the rest pose to the new matrix.
    D3DXMATRIX moved = At(5, 5, 5);
    player->RegisterOutput("Extra", &moved, nullptr, nullptr, nullptr);
    extra = parent;
    player->Advance(0.1f);
    EXPECT_EQ(extra, parent);
    EXPECT_EQ(moved, At(5, 5, 5));
}

TEST(ANAnimSetListControllers, TakeTheirDefaultsFromTheListAndPlayTheFirstSetAtItsSpeed)
{
    ANAnimSetList pool;
    pool.Add(MakeSet({"F1", D3DXPLAY_LOOP, ANAnimSet::kLoop, 2, 0, {{"A", {{0, {0, 0, 0}}, {1, {1, 0, 0}}}}}}));
    pool.Add(MakeSet({"F2", D3DXPLAY_LOOP, ANAnimSet::kLoop, 1, 0,
                      {{"A", {{0, {0, 0, 0}}}}, {"B", {{0, {0, 0, 0}}}}, {"C", {{0, {0, 0, 0}}}}}}));
    pool.Add(MakeSet({"F3", D3DXPLAY_LOOP, ANAnimSet::kLoop, 1, 0, {{"A", {{0, {0, 0, 0}}}}, {"B", {{0, {0, 0, 0}}}}}}));
    std::unique_ptr<ANController> player(pool.CreateController(0, 0, 0));
    ASSERT_TRUE(player);
    EXPECT_EQ(player->registry, &pool);
    ID3DXAnimationController* d3dx = player->controller;
    EXPECT_EQ(d3dx->GetMaxNumTracks(), 2u);
    EXPECT_EQ(d3dx->GetMaxNumEvents(), 30u);
    EXPECT_EQ(d3dx->GetMaxNumAnimationOutputs(), 3u) << "the largest set";
    EXPECT_EQ(d3dx->GetNumAnimationSets(), 3u);
    D3DXTRACK_DESC desc{};
    d3dx->GetTrackDesc(0, &desc);
    EXPECT_FLOAT_EQ(desc.Speed, 2) << "the track runs at the speed the player computed";
    EXPECT_EQ(player->speed, 2.0f);
    D3DXMATRIX a;
    player->RegisterOutput("A", &a, nullptr, nullptr, nullptr);
    player->Advance(0.25f);
    EXPECT_TRUE(Near(a, At(0.5f, 0, 0)));

    // A clone shares the sets and starts the first one afresh.
    ANController clone;
    ASSERT_TRUE(clone.CloneFrom(*player));
    EXPECT_EQ(clone.registry, &pool);
    EXPECT_EQ(clone.currentSet, player->currentSet);
    clone.controller->GetTrackDesc(0, &desc);
    EXPECT_EQ(desc.Position, 0.0);
    D3DXMATRIX own;
    clone.RegisterOutput("A", &own, nullptr, nullptr, nullptr);
    clone.Advance(0.125f);
    EXPECT_TRUE(Near(own, At(0.25f, 0, 0)));
    EXPECT_TRUE(Near(a, At(0.5f, 0, 0))) << "the original's frames are its own";
}

}  // namespace
