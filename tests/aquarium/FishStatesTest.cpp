// The fish's behaviour: hunting a pellet from sight to swallow, states that end or are cut short,
// chasing and fleeing, pokes, a sour mood, the body under an aim curve, and schools that keep together.
#include "aquarium/FishSchool.h"
#include "aquarium/FishStates.h"
#include "render/Camera.h"
#include "tests/aquarium/TestFish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace tw::test {
namespace {

// Puts fish into a simulated tank and checks how their states begin, hand over to one another and
// end. A test adds fish, forces a state with SetState or lets the fish choose, advances the tank
// with Run or RunUntil, and then reads the state, needs, motion and pellet flags. Pellets are kept
// as handles and looked up again at each step, because one may be swallowed or released while the
// tank runs. Loops that add new fish for each case also remove them, so one case does not disturb
// the next.
constexpr float kQuarterTurn = 1.5707964f;

class FishStatesTest : public FishTankFixture {
protected:
    // One pellet, still in the water, at the point; its handle.
    PelletHandle DropAt(const D3DXVECTOR3& point, float sinkSpeed = 0.01f)
    {
        // EXPECT is used because the function returns a value, which rules out an ASSERT.
        EXPECT_EQ(manager_->food.Drop(point, 1, 0.f, sinkSpeed), 1);
        // The tests keep one pellet in the water at a time, so the head of the live list is the
        // one just dropped.
        return manager_->food.HandleOf(manager_->food.liveList);
    }
    // Null once the pellet is gone, which is how the tests tell that it was eaten.
    FoodPellet* Pellet(PelletHandle handle) const { return manager_->food.Resolve(handle); }
    static StateArgument With(PelletHandle pellet)
    {
        StateArgument argument;
        argument.pellet = pellet;
        return argument;
    }
    static int StateOf(const Creature* creature) { return creature->currentState->index; }
};

TEST_F(FishStatesTest, AHungryFishSeesChasesAndEatsAPelletDroppedInFrontOfIt)
{
    // A quarter turn heads the fish along +x, so the pellet at x = 1.5 lies ahead of it and a
    // little above.
    Fish* fish = Add(D3DXVECTOR3(0.f, 3.f, 2.f), kQuarterTurn);
    // No state is forced in this test; the fish has to start hungry to go after the pellet by
    // itself.
    ASSERT_GE(fish->needs.hunger, 0.8f);
    const PelletHandle pellet = DropAt(D3DXVECTOR3(1.5f, 3.2f, 2.f));
    // Smaller than any dropped pellet: it is always swallowed, never spat out.
    Pellet(pellet)->size = 0.5f * manager_->food.minSize;
    std::set<int> visited;
    float hungerBefore = 0.f;
    // The condition is looked at while the tank runs, so it also gathers the states passed
    // through. It holds as soon as the handle no longer finds a pellet.
    const bool eaten = RunUntil(10.f, [&] {
        visited.insert(StateOf(fish));
        if (StateOf(fish) == FishStateIndex::BitePellet)
            hungerBefore = fish->needs.hunger;
        return !Pellet(pellet);
    });
    ASSERT_TRUE(eaten) << "eaten within 10 s";
    for (int state : {FishStateIndex::ChasePellet, FishStateIndex::ApproachPellet, FishStateIndex::BitePellet})
        EXPECT_TRUE(visited.count(state)) << "passed through state " << state;
    EXPECT_EQ(StateOf(fish), FishStateIndex::Cruise);
    EXPECT_EQ(fish->needs.hunger, 0.f);
    EXPECT_GT(hungerBefore, 0.8f);
    // A global count of fish after pellets. A hunt that ended without taking itself off would
    // still be counted in later tests.
    EXPECT_EQ(g_PelletChasers, 0);
    EXPECT_EQ(fish->basePriority, 0.f) << "back to a cruising fish's urgency";
}

TEST_F(FishStatesTest, ASpatOutPelletComesBackSmallerAndSinks)
{
    Fish* fish = Add(D3DXVECTOR3(0.f, 3.f, 2.f), kQuarterTurn);
    const PelletHandle pellet = DropAt(fish->MouthPosition());
    fish->SetState(FishStateIndex::BitePellet, With(pellet));
    auto* bite = static_cast<FishBitePelletState*>(fish->currentState);
    // Set after the state is entered, so that the test does not depend on how the state decides
    // between eating and spitting out.
    bite->eat = false;
    const float size = Pellet(pellet)->size;
    float hunger = fish->needs.hunger;
    // Keeps the hunger of the last moment before the fish cruises again, to compare with the value
    // after the pellet is spat out.
    ASSERT_TRUE(RunUntil(6.f, [&] {
        if (StateOf(fish) != FishStateIndex::Cruise) {
            hunger = fish->needs.hunger;
            return false;
        }
        return true;
    }));
    FoodPellet* p = Pellet(pellet);
    ASSERT_NE(p, nullptr) << "spat out, not eaten";
    // Both flags must be off, or the pellet would still count as held or as somebody's target.
    EXPECT_EQ(p->flags & (FoodPellet::kInMouth | FoodPellet::kTargeted), 0u);
    EXPECT_LT(p->size, 0.7f * size);
    // The pellet sinks again at the speed it was dropped with.
    EXPECT_EQ(p->sinkSpeed, p->initialSpeed);
    // Less 0.4, and at most one needs check's growth in the same frame.
    EXPECT_LE(fish->needs.hunger, hunger - 0.4f + 0.41f);
    // The bound above comes to hunger + 0.01 and so would let a tiny rise pass; this line asks for
    // a real drop.
    EXPECT_LT(fish->needs.hunger, hunger);
    const D3DXVECTOR3 gap = p->position - fish->MouthPosition();
    EXPECT_GT(D3DXVec3Length(&gap), 0.3f) << "away from the mouth";
}

TEST_F(FishStatesTest, APelletHeldByAStateCutShortIsLetGo)
{
    // A tank change or the scatter command resets every fish's states mid-bite.
    for (bool eat : {false, true}) {
        Fish* fish = Add(D3DXVECTOR3(0.f, 3.f, 2.f), kQuarterTurn);
        const PelletHandle pellet = DropAt(fish->MouthPosition());
        fish->SetState(FishStateIndex::BitePellet, With(pellet));
        static_cast<FishBitePelletState*>(fish->currentState)->eat = eat;
        // Entering the bite already takes the pellet into the mouth, so from here on the state has
        // to let go of it however it ends.
        ASSERT_NE(Pellet(pellet)->flags & FoodPellet::kInMouth, 0u);
        // Half a second leaves the bite under way, so the reset below really cuts it short.
        Run(0.5f);
        fish->ResetStates();
        EXPECT_EQ(StateOf(fish), FishStateIndex::Cruise);
        // A bite meant to be eaten is completed by the reset and its pellet disappears. One meant
        // to be spat out gives the pellet back to the water.
        if (eat) {
            EXPECT_EQ(Pellet(pellet), nullptr) << "swallowed";
        } else {
            ASSERT_NE(Pellet(pellet), nullptr);
            EXPECT_EQ(Pellet(pellet)->flags & (FoodPellet::kInMouth | FoodPellet::kTargeted), 0u) << "drawn and found again";
            // A copy of the position, since the pellet itself moves on during the next half
            // second.
            const D3DXVECTOR3 at = Pellet(pellet)->position;
            Run(0.5f);
            ASSERT_NE(Pellet(pellet), nullptr);
            const D3DXVECTOR3 moved = Pellet(pellet)->position - at;
            EXPECT_GT(D3DXVec3Length(&moved), 0.01f) << "drifts again";
        }
        manager_->RemoveCreature(fish);
        manager_->food.Clear();
    }
}

TEST_F(FishStatesTest, APelletEatenElsewhereEndsEveryHuntForIt)
{
    for (int state : {FishStateIndex::ChasePellet, FishStateIndex::ApproachPellet, FishStateIndex::BitePellet}) {
        Fish* fish = Add(D3DXVECTOR3(0.f, 3.f, 2.f), kQuarterTurn);
        // A sink speed of 0 keeps the pellet from sinking away, 0.8 ahead of where the fish
        // starts.
        const PelletHandle pellet = DropAt(D3DXVECTOR3(0.8f, 3.f, 2.f), 0.f);
        fish->SetState(state, With(pellet));
        // One frame with the pellet still there shows that the state holds by itself, so leaving
        // it later must come from the release.
        Run(1.f / 60);
        ASSERT_EQ(StateOf(fish), state);
        // Takes the pellet out of the water as if another fish had eaten it; the handle held by
        // the state no longer finds it.
        manager_->food.Release(Pellet(pellet));
        Run(2.f / 60);
        EXPECT_EQ(StateOf(fish), FishStateIndex::Cruise) << "state " << state;
        EXPECT_EQ(fish->basePriority, 0.f) << "state " << state;
        // While a fish approaches, this points at a curve inside its state. Left set, it would go
        // on steering the fish after the hunt.
        EXPECT_EQ(fish->aimCurve, nullptr) << "state " << state;
        manager_->RemoveCreature(fish);
    }
    EXPECT_EQ(g_PelletChasers, 0);
}

TEST_F(FishStatesTest, ChaseAndFleeEndTogether)
{
    // The three ways the pair can come apart: by time, from the side of the fleeing fish, or by
    // its removal from the tank.
    enum End { kChaseRunsOut, kFlightEnds, kTargetLeaves };
    const struct {
        const char* what;
        End end;
    } cases[] = {{"the chase runs out", kChaseRunsOut}, {"the flight ends", kFlightEnds}, {"the target leaves", kTargetLeaves}};
    for (const auto& c : cases) {
        Fish* chaser = Add(D3DXVECTOR3(-1.f, 3.f, 2.f), kQuarterTurn);
        Fish* target = Add(D3DXVECTOR3(0.5f, 3.f, 2.f), kQuarterTurn);
        StateArgument chase;
        chase.creature = target;
        chase.time = 1.f;
        // Only the chaser is given a state. Entering the chase is what sends the target into
        // flight, with the chaser as its partner.
        chaser->SetState(FishStateIndex::Chase, chase);
        ASSERT_EQ(StateOf(chaser), FishStateIndex::Chase) << c.what;
        ASSERT_EQ(StateOf(target), FishStateIndex::Flee) << c.what;
        EXPECT_EQ(target->currentState->partner, chaser);
        // Each of the two states sets its own force limit; both must be back at kMaxForce once the
        // pair has parted.
        EXPECT_FLOAT_EQ(chaser->motion.maxForce, 2.16f);
        EXPECT_FLOAT_EQ(target->motion.maxForce, 2.4f);
        EXPECT_EQ(chaser->basePriority, 9.f);
        EXPECT_FALSE(target->IsAvailable()) << "a fleeing fish is not chased by another";
        std::vector<Fish*> left = {chaser, target};
        switch (c.end) {
        // The chase was given 1 second, so 1.2 seconds carry it past its end.
        case kChaseRunsOut: Run(1.2f); break;
        // No time is run here: ending the flight has to end the chase in the same call, as the
        // checks follow at once.
        case kFlightEnds: target->ResetStates(); break;
        case kTargetLeaves:
            // The target is taken off the list as well, because it must not be touched after its
            // removal. The chaser gets a moment to notice.
            manager_->RemoveCreature(target);
            left.pop_back();
            Run(0.1f);
            break;
        }
        for (const Fish* fish : left) {
            EXPECT_EQ(StateOf(fish), FishStateIndex::Cruise) << c.what;
            EXPECT_FLOAT_EQ(fish->motion.maxForce, Creature::kMaxForce) << c.what;
            EXPECT_EQ(fish->basePriority, 0.f) << c.what;
            EXPECT_EQ(fish->currentState->partner, nullptr) << c.what;
        }
        for (Fish* fish : left)
            manager_->RemoveCreature(fish);
    }
}

TEST_F(FishStatesTest, ASourFishChasesItsNeighbour)
{
    Fish* sour = Add(D3DXVECTOR3(0.f, 3.f, 2.f), kQuarterTurn);
    Fish* other = Add(D3DXVECTOR3(0.8f, 3.f, 2.f), kQuarterTurn);
    sour->needs.mood = -5.f;
    other->needs.mood = 0.5f;
    // Hunger does not grow, so it cannot build up and draw either fish away from the quarrel.
    sour->needs.hungerRate = other->needs.hungerRate = 0.f;
    // Nothing sets the chase from outside; the bad mood alone has to start it, and the neighbour
    // 0.8 away is the one chosen.
    ASSERT_TRUE(RunUntil(3.f, [&] { return StateOf(sour) == FishStateIndex::Chase; }));
    EXPECT_EQ(sour->currentState->partner, other);
    EXPECT_EQ(StateOf(other), FishStateIndex::Flee);
}

TEST_F(FishStatesTest, APokedFishDartsIntoATurn)
{
    Fish* fish = Add(D3DXVECTOR3(0.f, 3.f, 2.f), 0.f);
    Run(1.f);
    // The length of the turn may differ from poke to poke, so its bounds are tried eight times.
    for (int poke = 0; poke < 8; ++poke) {
        // An empty timer, so that a running one afterwards can only come from this poke.
        fish->turnTimer = MotionTimer{};
        fish->needs.mood = 0.7f;
        fish->OnPoked();
        EXPECT_EQ(fish->needs.mood, 0.f);
        ASSERT_TRUE(fish->turnTimer.Running()) << "a poke always turns";
        EXPECT_GE(fish->turnTimer.duration, 0.1 - 1e-6);
        EXPECT_LE(fish->turnTimer.duration, 0.25 + 1e-6);
        // At most a quarter turn over at least 0.1 s: the impulse stays within its bound.
        EXPECT_LE(std::fabs(fish->spine.turnImpulse), kQuarterTurn / 0.1f * 0.25f * fish->spine.spineScale);
        // The longest turn lasts 0.25 s, so a second lets it finish before the next poke.
        Run(1.f);
    }
}

TEST_F(FishStatesTest, APokeStartlesTheFishUnderTheCursor)
{
    constexpr int W = 640, H = 360;
    TankCamera camera;
    camera.SetViewportRect(RECT{0, 0, W, H});
    // The camera stands at x = 0, y = 3 and looks straight along z, so the fish at (0, 3, 2) is
    // seen near the centre, pixel 320, 180. The other is well to the side and lower.
    camera.SetupForTank(manager_->tankBox,
                        TankCameraParams{0.8f, 0.1f, 60.f, D3DXVECTOR3(0.f, 3.f, -6.9f), D3DXVECTOR3(0.f, 0.f, 0.f)});
    Fish* under = Add(D3DXVECTOR3(0.f, 3.f, 2.f), kQuarterTurn);
    Fish* aside = Add(D3DXVECTOR3(3.5f, 1.f, 2.f), kQuarterTurn);
    Run(1.f);
    // A poke sets the mood to 0, so equal values beforehand show who was hit. No time passes
    // before the checks, and the other fish must still have exactly 0.5.
    for (Fish* fish : {under, aside})
        fish->needs.mood = 0.5f;
    const D3DXVECTOR3 before = under->Forward();
    manager_->PokeAt(W / 2, H / 2);
    EXPECT_TRUE(under->turnTimer.Running());
    EXPECT_EQ(under->needs.mood, 0.f);
    EXPECT_EQ(aside->needs.mood, 0.5f) << "the other fish is left alone";
    Run(0.4f);
    const D3DXVECTOR3 after = under->Forward();
    // A dot product of 0.995 is an angle of about 5.7 degrees, so the heading must have turned by
    // more than that.
    EXPECT_LT(D3DXVec3Dot(&before, &after), 0.995f) << "the poked fish darts off its line";
}

TEST_F(FishStatesTest, TheCurrentStateAgainIsNeitherLeftNorEntered)
{
    Fish* fish = Add(D3DXVECTOR3(0.f, 3.f, 2.f), 0.f);
    // The cast holds because a newly added fish is cruising.
    auto* cruise = static_cast<FishCruiseState*>(fish->currentState);
    // Marks on the state: if asking for the current state left it and entered it again, they could
    // be overwritten.
    cruise->timer = -3.f;
    cruise->cruiseSpeed = 0.123f;
    fish->SetState(FishStateIndex::Cruise, StateArgument{});
    EXPECT_EQ(fish->currentState, cruise);
    EXPECT_EQ(cruise->timer, -3.f);
    EXPECT_EQ(cruise->cruiseSpeed, 0.123f);
    // Cruising resumes after another state with the values it had.
    fish->SetState(FishStateIndex::ApproachViewer, StateArgument{});
    // The fish keeps its cruise state while in another one, so the same object returns with its
    // speed.
    fish->ReturnToPreviousState();
    EXPECT_EQ(fish->currentState, cruise);
    EXPECT_EQ(cruise->cruiseSpeed, 0.123f);
}

TEST_F(FishStatesTest, AnAimedMouthRidesItsCurveWhileTheBodyFollows)
{
    Fish* fish = Add(D3DXVECTOR3(0.f, 3.f, 2.f), kQuarterTurn);
    Run(0.5f);
    const D3DXVECTOR3 mouth = fish->MouthPosition();
    // About 0.35 from the mouth and not sinking, so the curve has a fixed point to reach.
    const PelletHandle pellet = DropAt(mouth + D3DXVECTOR3(0.3f, 0.1f, -0.15f), 0.f);
    fish->SetState(FishStateIndex::ApproachPellet, With(pellet));
    auto* approach = static_cast<FishApproachPelletState*>(fish->currentState);
    // The fish points at the curve inside its own state, so that pointer is good only while the
    // state lasts.
    ASSERT_EQ(fish->aimCurve, &approach->mover);
    const D3DXMATRIX world = fish->world;
    int frames = 0;
    // At most 120 frames, or 2 seconds, so a fish that never arrives fails the check after the
    // loop instead of hanging the test.
    while (StateOf(fish) == FishStateIndex::ApproachPellet && frames < 120) {
        Run(1.f / 60);
        ++frames;
        // The step just run may have ended the approach. The curve then no longer guides the
        // mouth, and the checks below would not apply.
        if (StateOf(fish) != FishStateIndex::ApproachPellet)
            break;
        const D3DXVECTOR3 gap = fish->MouthPosition() - approach->mover.current;
        EXPECT_LT(D3DXVec3Length(&gap), 0.01f) << "frame " << frames;
        // The placement stays exactly as it was when the approach began; only the body bends to
        // bring the mouth along the curve.
        EXPECT_EQ(fish->world, world) << "the spine does not swim the fish meanwhile";
    }
    EXPECT_EQ(StateOf(fish), FishStateIndex::BitePellet);
    EXPECT_EQ(fish->aimCurve, nullptr);
    const D3DXVECTOR3 gap = fish->MouthPosition() - Pellet(pellet)->position;
    EXPECT_LT(D3DXVec3Length(&gap), 0.05f) << "the mouth reached the pellet";
}

TEST_F(FishStatesTest, FiveSchoolingFishKeepTogether)
{
    // Set before any fish is added, so that all five start with the schooling values.
    attributes_.block.fSchoolPower = 1.f;
    attributes_.block.fSchoolRange = 0.8f;
    std::vector<Fish*> school;
    // Spread from x = -2 to 2, with headings from 0 to 2 radians, so that the fish have to come
    // together and line up by themselves.
    for (int i = 0; i < 5; ++i)
        school.push_back(Add(D3DXVECTOR3(-2.f + 1.f * float(i), 2.f + 0.5f * float(i % 2), 1.f + 0.4f * float(i)),
                             0.5f * float(i)));
    // Without growing hunger, feeding does not compete with schooling during the minute.
    for (Fish* fish : school)
        fish->needs.hungerRate = 0.f;
    Run(1.f);
    ASSERT_EQ(manager_->schools.count, 1);
    const FishSchool* one = manager_->schools[0];
    EXPECT_EQ(one->members.count, 5);
    EXPECT_NE(std::find(school.begin(), school.end(), one->leader), school.end()) << "a member leads";
    // Over a minute the members close up on their leader and stay with it: a member a few body
    // lengths off only aligns with the school's heading, one further out is pulled in.
    float farthest = 0.f, mean = 0.f;
    int samples = 0;
    for (int second = 0; second < 60; ++second) {
        Run(1.f);
        ASSERT_EQ(manager_->schools.count, 1);
        // Looked up anew each second, since another member may have taken the lead meanwhile.
        const D3DXVECTOR3 leader = manager_->schools[0]->leader->bodyCentre;
        for (const Fish* fish : school) {
            const D3DXVECTOR3 out = fish->bodyCentre - leader;
            // Measured in the fish's own body lengths, so the limits below do not depend on its
            // size.
            const float lengths = D3DXVec3Length(&out) / fish->motion.bodyLength;
            // The first ten seconds are left out while the school gathers. The other 50 give five
            // samples each, 250 in all, with the leader itself counted at distance 0.
            if (second >= 10) {
                farthest = std::max(farthest, lengths);
                mean += lengths;
                ++samples;
            }
        }
    }
    mean /= float(samples);
    EXPECT_LT(farthest, 7.f) << "no member strays";
    EXPECT_LT(mean, 2.5f) << "the school keeps together";
}

}  // namespace
}  // namespace tw::test
