// The creature manager: neighbour pairs, schools and their leaders, the update in priority order,
// the draw list interleaved by depth, removal from every list at once, placing in the tank's water,
// the mouse tools (drop food, poke, select and follow), scatter, and creatures that break.
#include "aquarium/CreatureManager.h"

#include "aquarium/Creature.h"
#include "aquarium/FishAttributes.h"
#include "aquarium/FishSchool.h"
#include "aquarium/SceneBox.h"
#include "render/Camera.h"
#include "render/FrameTimer.h"
#include "tests/aquarium/TestCreature.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace tw::test {
namespace {

// Builds small tanks of test creatures, calls the manager directly or for whole frames, then reads
// back what it wrote into creatures, schools and lists. BuildNeighbours, RebuildSchools and
// SortForDrawing are called alone where one stage is tested; Update is used where the order
// between stages matters. The fixtures derive from CreatureFixture, which supplies the manager and
// Add. State outside the manager, namely the random generator's seed and the global frame timer,
// is set by the tests that depend on it. Meshes and attributes local to a test must outlive the
// obstacles or creatures made from them.
constexpr float kHalfTurn = 1.5707964f;

using CreatureManagerTest = CreatureFixture;

TEST_F(CreatureManagerTest, PairsCloserThanTheirBodyLengthsWeighEachOther)
{
    TestCreature* a = Add(D3DXVECTOR3(0, 3, 2));
    TestCreature* b = Add(D3DXVECTOR3(1, 3, 2));
    // Both creatures are made alike, so twice one body length stands for the two lengths together.
    const float reach = 2.f * a->motion.bodyLength;
    struct Case {
        float distance;  // of the two body lengths together
        bool pair;
        float weight;
    };
    // The weight is 1 - (d * d - 0.3) / 0.7, at most 1, with d the distance as a fraction of
    // reach. A squared distance of 0.65 gives 1 - 0.35 / 0.7 = 0.5; d = 0.5 squares to 0.25, under
    // 0.3, and gives the full 1. A distance of exactly 1 is no pair, nor is 0, where no direction
    // for the push exists.
    const Case cases[] = {
        {1.0f, false, 0.f},  {1.01f, false, 0.f}, {0.f, false, 0.f},
        {std::sqrt(0.65f), true, 0.5f}, {0.9f, true, 1.f - (0.81f - 0.3f) / 0.7f}, {0.5f, true, 1.f},
    };
    for (const Case& c : cases) {
        const D3DXMATRIX m = Placement(D3DXVECTOR3(c.distance * reach, 3, 2));
        b->Reset(&m);
        // The same two creatures serve all the cases, so lists and sums are cleared first;
        // otherwise the counts and the crowd value could include an earlier case.
        a->neighbours.RemoveAll();
        b->neighbours.RemoveAll();
        a->priority = b->priority = a->crowd = b->crowd = 0.f;
        manager_->BuildNeighbours();
        ASSERT_EQ(a->neighbours.count, c.pair ? 1 : 0) << c.distance;
        ASSERT_EQ(b->neighbours.count, c.pair ? 1 : 0) << c.distance;
        // Without a pair the lists are empty, so there is no entry 0 to read.
        if (!c.pair)
            continue;
        const NeighbourEntry& aboutB = a->neighbours[0];
        const NeighbourEntry& aboutA = b->neighbours[0];
        EXPECT_EQ(aboutB.creature, b);
        EXPECT_EQ(aboutA.creature, a);
        EXPECT_NEAR(aboutB.weight, c.weight, 1e-5f) << c.distance;
        EXPECT_NEAR(aboutB.distance, c.distance * reach, 1e-5f);
        // Side by side and parallel: each is pushed away from the other, more strongly when close,
        // where both are crowded too.
        const bool close = c.weight > 0.6f;
        // A weight of 0.5 stays under the 0.6 limit and gives a push of 0.5 with no crowding; a
        // weight of 1 gives a push of 0.33 and adds 99 to the crowd value.
        const float push = close ? 0.33f * c.weight : c.weight;
        EXPECT_TRUE(Near(aboutB.offset, D3DXVECTOR3(-push, 0, 0), 1e-5f)) << c.distance;
        EXPECT_TRUE(Near(aboutA.offset, D3DXVECTOR3(push, 0, 0), 1e-5f)) << c.distance;
        EXPECT_EQ(a->crowd, close ? 99.f : 0.f);
        // Both sums began at 0 and this pair adds the same amount to each, so they stay equal.
        EXPECT_EQ(a->priority, a->crowd);
        EXPECT_EQ(b->priority, b->crowd);
    }
}

TEST_F(CreatureManagerTest, AHeadOnPairSlowsDown)
{
    // A yaw of a quarter circle turns the creature from +z to +x, so a looks straight at b, which
    // sits half a body length along +x and looks back.
    TestCreature* a = Add(D3DXVECTOR3(0, 3, 2), kHalfTurn);
    const float body = a->motion.bodyLength;
    TestCreature* b = Add(D3DXVECTOR3(0.5f * body, 3, 2), -kHalfTurn);
    // Beside a rather than in front of it: near enough to be a neighbour, but not on a's heading.
    TestCreature* passing = Add(D3DXVECTOR3(0, 3, 2 + 0.6f * body), kHalfTurn);
    for (TestCreature* c : {a, b, passing}) {
        // Velocity and speed are stored separately, so both are set to agree; the checks below
        // read both after the slowing.
        c->motion.velocity = c->Forward() * 0.5f;
        c->motion.speed = 0.5f;
    }
    a->needs.mood = b->needs.mood = 0.f;
    a->needs.temper = b->needs.temper = 0.5f;
    // BuildNeighbours runs here without Update, so the frame time has to be set by hand.
    manager_->frameTime = 0.1f;
    manager_->BuildNeighbours();
    EXPECT_NEAR(a->motion.speed, 0.45f, 1e-6f);
    EXPECT_NEAR(b->motion.speed, 0.45f, 1e-6f);
    EXPECT_TRUE(Near(a->motion.velocity, a->Forward() * 0.45f, 1e-5f));
    // Heading for b sours a's mood ten times as much as the crossing one beside it.
    EXPECT_NEAR(a->needs.mood, -(0.1f + 0.01f) * 0.1f * 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(passing->motion.speed, 0.5f) << "one swimming across the others is not slowed";
    // Both neighbours are close: b is at 0.25 and the other at 0.3 of the two body lengths, whose
    // squares lie under 0.3. Each has full weight and adds 99.
    EXPECT_EQ(a->crowd, 2 * 99.f);
    EXPECT_GT(a->priority, 99.f);
}

// Five schooling fish, a species that never schools and a schooling species alone.
class SchoolTest : public CreatureFixture {
protected:
    void SetUp() override
    {
        CreatureFixture::SetUp();
        // The attributes are filled in before any creature is added with a pointer to them, so no
        // creature can see the values from before.
        schooling_.block.fSchoolPower = 1.f;
        schooling_.block.fSchoolRange = 0.5f;
        loner_.block.fSchoolPower = 0.f;
        single_.block.fSchoolPower = 1.f;
        for (int i = 0; i < 5; ++i)
            Add(D3DXVECTOR3(-2.f + float(i), 3.f, 2.f), 0.f, 10403, &schooling_);
        for (int i = 0; i < 3; ++i)
            Add(D3DXVECTOR3(-2.f + float(i), 4.5f, 1.f), 0.f, 10201, &loner_);
        Add(D3DXVECTOR3(2.f, 1.5f, 3.f), 0.f, 10301, &single_);
    }

    // Members rather than locals of SetUp, so the pointers passed to Add stay valid while the test
    // body runs.
    FishAttributes schooling_{10403}, loner_{10201}, single_{10301};
};

TEST_F(SchoolTest, OneSchoolOfTheSchoolingSpeciesWithAValidLeader)
{
    manager_->RebuildSchools();
    // Three species are in the tank but one school results: a school power of 0 rules out the
    // second species, and a single creature cannot school by itself.
    ASSERT_EQ(manager_->schools.count, 1);
    FishSchool* school = manager_->schools[0];
    EXPECT_EQ(school->speciesId, 10403);
    ASSERT_EQ(school->members.count, 5);
    EXPECT_FLOAT_EQ(school->pullWeight, 1.f);
    EXPECT_FLOAT_EQ(school->rangeFactor, 0.5f);
    ASSERT_NE(school->leader, nullptr);
    EXPECT_GE(school->members.IndexOf(school->leader), 0);
    EXPECT_GE(school->leaderTimer, 10.f);
    EXPECT_LE(school->leaderTimer, 30.f);
    float others = 0.f;
    for (Creature* member : school->members) {
        EXPECT_EQ(member->school, school);
        if (member == school->leader)
            continue;
        // A member's weight lies between 0.48 and 0.72. The leader is skipped because its weight
        // has been replaced by a much larger one.
        EXPECT_GE(member->schoolWeight, 0.4f * 1.2f);
        EXPECT_LE(member->schoolWeight, 0.6f * 1.2f);
        others += member->schoolWeight;
    }
    // The leader counts twice the whole school's weights as they were drawn.
    const float drawn = school->weightSum / 3.f;
    // The sum holds the first weights plus twice their total for the leader, so a third of it is
    // the total first drawn. With five weights of 0.6, that total is 3, the leader gets 6 and the
    // sum is 9.
    EXPECT_NEAR(school->leader->schoolWeight, 2.f * drawn, 1e-4f);
    // What remains after taking off the other members is the leader's own first weight, which must
    // also reach the lower limit of 0.48.
    EXPECT_GE(drawn - others, 0.4f * 1.2f - 1e-5f);
    for (Creature* creature : manager_->creatures) {
        if (creature->speciesId != 10403) {
            EXPECT_EQ(creature->school, nullptr) << creature->speciesId;
        }
    }

    school->Update(0.1f);
    EXPECT_TRUE(Near(school->heading, D3DXVECTOR3(0, 0, 1))) << "all face +z";
    // The weights' sum counts the leader's first weight as well as its doubled one.
    float weights = 0.f;
    for (const Creature* member : school->members)
        weights += member->schoolWeight;
    // With five first weights of 0.6, the members now add up to 4 * 0.6 + 6 = 8.4 against a sum of
    // 9, so the expected value is 0.5 * 8.4 / 9, about 0.467, and not 0.5.
    EXPECT_NEAR(school->alignWeight, 0.5f * weights / school->weightSum, 1e-5f);
    EXPECT_TRUE(Near(school->leaderPosition, school->leader->bodyCentre));
}

TEST_F(SchoolTest, AddingACreatureRebuildsTheSchoolOnTheNextFrame)
{
    manager_->Update(1.f / 60);
    ASSERT_EQ(manager_->schools.count, 1);
    EXPECT_FALSE(manager_->schoolsDirty);
    Creature* added = manager_->AddFish(10403, nullptr);
    ASSERT_NE(added, nullptr) << "a species in the tank is cloned";
    EXPECT_TRUE(manager_->schoolsDirty);
    // Until the next Update the old school stays in use and the newcomer belongs to none.
    EXPECT_EQ(manager_->schools.count, 1);
    EXPECT_EQ(added->school, nullptr);
    manager_->Update(1.f / 60);
    ASSERT_EQ(manager_->schools.count, 1);
    EXPECT_EQ(manager_->schools[0]->members.count, 6);
    EXPECT_EQ(added->school, manager_->schools[0]);
    // Taking one out drops the schools at once; none names the creature that went.
    Creature* leader = manager_->schools[0]->leader;
    manager_->RemoveCreature(leader);
    EXPECT_EQ(manager_->schools.count, 0);
    for (Creature* creature : manager_->creatures)
        EXPECT_EQ(creature->school, nullptr);
    manager_->Update(1.f / 60);
    ASSERT_EQ(manager_->schools.count, 1);
    EXPECT_EQ(manager_->schools[0]->members.count, 5);
    EXPECT_EQ(manager_->schools[0]->members.IndexOf(leader), -1);
}

// The first seed after which the program's generator gives values that satisfy the test.
unsigned SeedWhere(const std::function<bool(const int*)>& test)
{
    // The search has no upper limit and returns only when a seed passes, so the test has to be one
    // the generator can meet. Reseeding for each try lets the caller repeat the same values later
    // with srand.
    for (unsigned seed = 1;; ++seed) {
        srand(seed);
        int values[4];
        for (int& v : values)
            v = rand();
        if (test(values))
            return seed;
    }
}

TEST_F(SchoolTest, TheLargestRandomValueNeverPicksPastTheLastMember)
{
    manager_->RebuildSchools();
    FishSchool* school = manager_->schools[0];
    for (Creature* member : school->members)
        member->obstacleContactTime = 1.f;
    // The leader's term takes two values, then the candidate one or two more.
    const unsigned firstAtMaximum = SeedWhere([](const int* v) { return v[2] == 32767; });
    // The maximum is placed in the fourth value here and in the third above. The bound on the
    // third keeps it far from the maximum, so the two seeds exercise different draws.
    const unsigned secondAtMaximum = SeedWhere([](const int* v) { return v[2] < 16000 && v[3] == 32767; });
    for (unsigned seed : {firstAtMaximum, secondAtMaximum}) {
        // Seeding comes directly before the pick: any draw in between would shift the sequence and
        // move the maximum to another use.
        srand(seed);
        school->PickLeader();
        // Five members have indices 0 to 4. Scaling the maximum as a full 1 times 5 would give 5,
        // one past the end, so the last member is the expected result.
        EXPECT_EQ(school->leader, school->members[4]) << "seed " << seed;
    }
}

TEST_F(CreatureManagerTest, CreaturesUpdateInOrderOfPriority)
{
    // Added as low, high, middle, so neither the order of adding nor its reverse matches the
    // expected high, middle, low.
    TestCreature* low = Add(D3DXVECTOR3(-4, 3, 2));
    TestCreature* high = Add(D3DXVECTOR3(0, 3, 2));
    TestCreature* middle = Add(D3DXVECTOR3(4, 3, 2));
    low->basePriority = 5.f;
    high->basePriority = 500.f;
    middle->basePriority = 50.f;
    manager_->Update(1.f / 60);
    EXPECT_LT(high->updatedAt, middle->updatedAt);
    EXPECT_LT(middle->updatedAt, low->updatedAt);
    ASSERT_EQ(manager_->priorityList.count, 3);
    EXPECT_EQ(manager_->priorityList[0].creature, high);
    EXPECT_EQ(manager_->priorityList[2].creature, low);
}

TEST_F(CreatureManagerTest, CreaturesDrawFarToNearBetweenTheSceneEntries)
{
    TestCreature* near = Add(D3DXVECTOR3(0, 3, 1));
    TestCreature* middle = Add(D3DXVECTOR3(1, 3, 2));
    TestCreature* far = Add(D3DXVECTOR3(-1, 3, 3));
    manager_->SortForDrawing();
    // The depths are 1, 2 and 3, so a limit of 2.5 reaches the creature at 3 and leaves the other
    // two for a later call.
    manager_->DrawUpToDepth(2.5f);
    EXPECT_GE(far->drawnAt, 0);
    EXPECT_EQ(middle->drawnAt, -1);
    const int farDrawn = far->drawnAt;
    manager_->DrawUpToDepth(2.5f);
    EXPECT_EQ(far->drawnAt, farDrawn) << "each creature is drawn once a frame";
    middle->visible = false;
    manager_->DrawUpToDepth(CreatureManager::kDrawAll);
    EXPECT_EQ(middle->drawnAt, -1) << "an invisible creature is passed over";
    EXPECT_GT(near->drawnAt, farDrawn);
    // The cursor is what keeps a creature from being drawn twice, so it must return to 0 before
    // the next frame's drawing.
    manager_->ResetDrawCursor();
    EXPECT_EQ(manager_->drawCursor, 0);
}

TEST_F(CreatureManagerTest, ARemovedCreatureLeavesEveryListAtOnce)
{
    TankCamera camera;
    camera.SetViewportRect(RECT{0, 0, 640, 360});
    camera.SetupForTank(manager_->tankBox,
                        TankCameraParams{0.8f, 0.1f, 60.f, D3DXVECTOR3(0.f, 3.f, -6.9f), D3DXVECTOR3(0.f, 0.f, 0.f)});
    TestCreature* kept = Add(D3DXVECTOR3(-3, 3, 3));
    TestCreature* gone = Add(D3DXVECTOR3(0, 3, 2));
    // Update fills the priority list and SortForDrawing the draw list. Both must run before the
    // removal, or there would be no old entries for it to clear.
    manager_->Update(1.f / 60);
    manager_->SortForDrawing();
    manager_->focused = gone;
    manager_->follow = true;
    // The camera is given the address of the creature's matrix, so it must stop following before
    // that creature is gone.
    camera.Follow(&gone->world);
    manager_->RemoveCreature(gone);
    EXPECT_EQ(manager_->creatures.count, 1);
    ASSERT_EQ(manager_->drawList.count, 1);
    EXPECT_EQ(manager_->drawList[0].creature, kept);
    ASSERT_EQ(manager_->priorityList.count, 1);
    EXPECT_EQ(manager_->priorityList[0].creature, kept);
    EXPECT_EQ(manager_->focused, nullptr);
    EXPECT_FALSE(manager_->IsFollowing());
    EXPECT_FALSE(camera.IsFollowing()) << "the camera goes home";
    manager_->DrawUpToDepth(CreatureManager::kDrawAll);
    EXPECT_GE(kept->drawnAt, 0);
    manager_->RemoveCreature(gone);
    EXPECT_EQ(manager_->creatures.count, 1) << "a creature not in the list changes nothing";
}

TEST_F(CreatureManagerTest, PlacesCreaturesInTheUpperWaterOfEachTank)
{
    // Placing is random, so forty creatures sample the allowed range instead of trusting a single
    // draw.
    for (int i = 0; i < 40; ++i)
        Add(D3DXVECTOR3(0, 0, 0));
    // Pellets and a zone are put in beforehand, so finding both empty after the change of tank
    // proves they were cleared.
    manager_->food.Create(8, 0.05f, 0.08f);
    manager_->food.Drop(D3DXVECTOR3(0, 4, 2), 3, 0.1f, 0.02f);
    manager_->zones.AddZone(2, ocean_.matrix, 1.f, 99);
    manager_->SetTankBox(&ocean_);
    EXPECT_EQ(manager_->zones.count, 0);
    EXPECT_EQ(manager_->food.liveList, nullptr);
    EXPECT_FLOAT_EQ(manager_->food.floorHeight, 0.3f);
    EXPECT_FLOAT_EQ(manager_->midHeight, 3.f);
    const float h = 0.15f;
    for (const Creature* c : manager_->creatures) {
        const D3DXVECTOR3 p = c->Position();
        // The tank reaches from -5 to 5 in x and to 6 in height. Creatures stay half a unit from
        // the sides and between 0.6 * 5.85 = 3.51 and 5.85 in height.
        EXPECT_GE(p.x, -4.5f - 1e-4f);
        EXPECT_LE(p.x, 4.5f + 1e-4f);
        EXPECT_GE(p.y, 0.6f * (6.f - h) - 1e-4f);
        EXPECT_LE(p.y, 6.f - h + 1e-4f);
        EXPECT_GE(p.z, 0.2f - 1e-4f);
        EXPECT_LE(p.z, 3.8f + 1e-4f);
        const D3DXVECTOR3 forward = c->Forward();
        EXPECT_NEAR(D3DXVec3Length(&forward), 1.f, 1e-5f);
    }
    // A tank without an ocean box keeps the last one's water.
    manager_->SetTankBox(nullptr);
    EXPECT_TRUE(Near(manager_->tankBox.max, D3DXVECTOR3(5, 6, 4)));
    const D3DXVECTOR3 corner(5, 6, 4);
    // The inverse matrix maps the tank to a cube of side 1 centred on the origin, so the far upper
    // corner becomes 0.5 on each axis.
    D3DXVECTOR3 local;
    D3DXVec3TransformCoord(&local, &corner, &manager_->inverseTankMatrix);
    EXPECT_TRUE(Near(local, D3DXVECTOR3(0.5f, 0.5f, 0.5f)));
}

TEST_F(CreatureManagerTest, PlacesCreaturesOutsideTheRocks)
{
    // A rock filling the upper right half of the tank, front to back.
    std::unique_ptr<MeshFrame> rock = MakeBodyModel(4.f, 4.f, 5.f);
    manager_->obstacles.Add(rock->vertexBuffers.VertexBuffer(0), rock->indexBuffers.IndexBuffer(0), int(rock->stride),
                            Placement(D3DXVECTOR3(2.5f, 4.f, 2.f)));
    for (int i = 0; i < 30; ++i)
        Add(D3DXVECTOR3(0, 0, 0));
    manager_->SetTankBox(&ocean_);
    int inside = 0;
    for (const Creature* c : manager_->creatures) {
        inside += c->Position().x > -0.06f;
        // The rock's underside is at 2 and placing starts at 3.51, so height never decides here: a
        // body centre is in the rock exactly when x is positive.
        EXPECT_EQ(manager_->obstacles.Contains(c->bodyCentre), c->Position().x > 0.f) << c->Position().x;
    }
    // Half of the placing range is rock, so without drawing again about 15 of the 30 would land
    // inside. One is tolerated.
    EXPECT_LT(inside, 2) << "placements in the rock are drawn again";
    EXPECT_TRUE(manager_->obstacles.Contains(D3DXVECTOR3(2.5f, 4.f, 2.f)));
    EXPECT_TRUE(manager_->obstacles.Contains(D3DXVECTOR3(4.9f, 5.9f, 0.1f)));
    EXPECT_FALSE(manager_->obstacles.Contains(D3DXVECTOR3(2.5f, 1.9f, 2.f)));
    EXPECT_FALSE(manager_->obstacles.Contains(D3DXVECTOR3(-0.1f, 4.f, 2.f)));
    // The obstacles were made from the rock's buffers, so they are deleted while the rock still
    // exists.
    manager_->obstacles.DeleteAll();
}

TEST_F(CreatureManagerTest, TheClearanceOfAPointFromTheRocks)
{
    // A unit cube placed twice its size: x from -1 to 1, y from 2 to 4, z from 1 to 3.
    std::unique_ptr<MeshFrame> rock = MakeBodyModel(1.f, 1.f, 1.f);
    D3DXMATRIX scale, move, world;
    D3DXMatrixScaling(&scale, 2.f, 2.f, 2.f);
    D3DXMatrixTranslation(&move, 0.f, 3.f, 2.f);
    // D3DX transforms row vectors, so the left matrix applies first: scale, then move. The other
    // order would double the offset and put the centre at (0, 6, 4).
    D3DXMatrixMultiply(&world, &scale, &move);
    manager_->obstacles.Add(rock->vertexBuffers.VertexBuffer(0), rock->indexBuffers.IndexBuffer(0), int(rock->stride), world);
    // No unit direction has these values, so finding them afterwards shows that the direction was
    // not written.
    const D3DXVECTOR3 unchanged(7.f, 7.f, 7.f);
    struct Case {
        D3DXVECTOR3 point;
        // Outside, the clearance is the distance to the surface, at most the reach. Off the edge
        // at (1, 4), the point (1.3, 4.4) differs by (0.3, 0.4): distance 0.5, direction (0.6,
        // 0.8). Inside it is negative, the depth to the nearest face: x = 0.8 is 0.2 from the face
        // at 1.
        float reach, clearance;
        D3DXVECTOR3 away;
    } cases[] = {
        {{-1.3f, 3.f, 2.f}, 0.5f, 0.3f, {-1.f, 0.f, 0.f}},   // beside a face
        {{0.f, 4.1f, 2.f}, 0.5f, 0.1f, {0.f, 1.f, 0.f}},     // above the top
        {{1.3f, 4.4f, 2.f}, 1.f, 0.5f, {0.6f, 0.8f, 0.f}},   // off an edge
        {{-1.3f, 3.f, 2.f}, 0.2f, 0.2f, unchanged},          // out of reach
        {{-3.f, 3.f, 2.f}, 0.5f, 0.5f, unchanged},           // out of the rock's box and reach
        {{0.f, 3.9f, 2.f}, 0.05f, -0.1f, {0.f, 1.f, 0.f}},   // inside: the whole depth, past the reach
        {{0.8f, 3.f, 1.5f}, 0.5f, -0.2f, {1.f, 0.f, 0.f}},   // inside, nearer one face than another
        {{0.f, 3.f, 2.f}, 0.f, -0.f, unchanged},             // inside, without reach
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 away = unchanged;
        const float clearance = manager_->obstacles.Clearance(c.point, c.reach, &away);
        EXPECT_NEAR(clearance, c.clearance, 1e-4f) << c.point.x << " " << c.point.y << " " << c.point.z;
        // Zero and negative zero compare equal, so the sign bit is checked separately; with a
        // reach of 0 it alone tells that the point is inside.
        EXPECT_EQ(std::signbit(clearance), std::signbit(c.clearance));
        EXPECT_TRUE(Near(away, c.away, 1e-4f)) << c.point.x << " " << c.point.y << " " << c.point.z;
        EXPECT_EQ(manager_->obstacles.Contains(c.point), std::signbit(c.clearance));
    }
    manager_->obstacles.DeleteAll();
}

class ManagerCameraTest : public CreatureFixture {
protected:
    static constexpr int W = 640, H = 360;

    void SetUp() override
    {
        CreatureFixture::SetUp();
        camera_.SetViewportRect(RECT{0, 0, W, H});
        camera_.SetupForTank(manager_->tankBox, TankCameraParams{0.8f, 0.1f, 60.f, D3DXVECTOR3(0.f, 3.f, -6.9f),
                                                                 D3DXVECTOR3(0.f, 0.f, 0.f)});
        // The drop depth depends on the time between calls, so the tests move this clock by hand
        // instead of waiting.
        g_FrameTimer.runTime = 100.0;
    }

    void TearDown() override
    {
        // The timer is global and outlives the fixture, so it is put back for the tests that
        // follow.
        g_FrameTimer.runTime = 0.0;
        CreatureFixture::TearDown();
    }

    TankCamera camera_;
};

TEST_F(ManagerCameraTest, FoodFallsOnlyIntoTheUpperHalfAtAWanderingDepth)
{
    ASSERT_TRUE(manager_->food.Create(64, 0.05f, 0.08f));
    ASSERT_TRUE(manager_->PickDropPoint(W / 2, 40));
    const float q = manager_->dropDepthFraction;
    EXPECT_GE(q, 0.2f);
    EXPECT_LE(q, 0.4f);
    // The tank is 4 deep, so the fraction times 4 is the depth of the drop point.
    EXPECT_NEAR(manager_->dropPoint.z, 4.f * q, 1e-4f);
    EXPECT_NEAR(manager_->dropPoint.x, 0.f, 1e-3f);
    // Within a second the depth follows the cursor: deeper as it moves down, shallower as it moves up.
    g_FrameTimer.runTime += 0.5;
    manager_->PickDropPoint(W / 2, 60);
    EXPECT_NEAR(manager_->dropDepthFraction, q * 1.1f, 1e-6f);
    g_FrameTimer.runTime += 0.5;
    manager_->PickDropPoint(W / 2, 50);
    EXPECT_NEAR(manager_->dropDepthFraction, q * 1.1f * 0.9f, 1e-6f);
    // The cursor moves down 39 times, a tenth of a second apart. Even from the smallest start, 0.2
    // * 1.1 * 0.9 = 0.198, growing by 1.1 a step would pass 8, so the limit of 1 is certainly
    // reached.
    for (int y = 51; y < 90; ++y) {
        g_FrameTimer.runTime += 0.1;
        manager_->PickDropPoint(W / 2, y);
    }
    EXPECT_EQ(manager_->dropDepthFraction, 1.f) << "at most the back of the tank";

    // A gap of more than a second ends the following, so this drop does not carry on from the
    // depth of 1.
    g_FrameTimer.runTime += 2.0;
    EXPECT_TRUE(manager_->DropFoodAt(W / 2, 40));
    int dropped = 0;
    for (const FoodPellet* p = manager_->food.liveList; p; p = p->next) {
        ++dropped;
        EXPECT_GE(p->position.y, 3.f);
    }
    EXPECT_GE(dropped, 1);
    EXPECT_LE(dropped, 8);
    g_FrameTimer.runTime += 2.0;
    EXPECT_FALSE(manager_->DropFoodAt(W / 2, H - 20)) << "the lower half of the tank";
    int after = 0;
    for (const FoodPellet* p = manager_->food.liveList; p; p = p->next)
        ++after;
    // The refused drop must leave the pellets alone, so the live count is compared and not just
    // the result.
    EXPECT_EQ(after, dropped);
}

TEST_F(ManagerCameraTest, PokingAndSelectingFindTheCreatureUnderTheCursor)
{
    TestCreature* centre = Add(D3DXVECTOR3(0, 3, 2));
    TestCreature* aside = Add(D3DXVECTOR3(3.5f, 1.f, 2));
    // The camera looks along +z at height 3, so the middle of the view falls on the creature at
    // (0, 3, 2).
    manager_->PokeAt(W / 2, H / 2);
    EXPECT_EQ(centre->pokes, 1);
    EXPECT_EQ(aside->pokes, 0);
    manager_->PokeAt(10, 10);
    EXPECT_EQ(centre->pokes, 1);

    // A creature in front of another: the nearer one is chosen.
    TestCreature* front = Add(D3DXVECTOR3(0, 3, 0.5f));
    manager_->SelectAt(W / 2, H / 2);
    EXPECT_EQ(manager_->focused, front);
    EXPECT_TRUE(manager_->IsFollowing());
    // Empty water: no focus.
    manager_->SelectAt(10, 10);
    EXPECT_EQ(manager_->focused, nullptr);
    EXPECT_FALSE(manager_->IsFollowing());
}

TEST_F(ManagerCameraTest, ScatterSendsTheCreaturesOutToTheSidesAndBack)
{
    for (int i = 0; i < 12; ++i)
        Add(D3DXVECTOR3(-4.f + float(i) * 0.7f, 3, 2));
    manager_->ToggleScatter();
    EXPECT_TRUE(manager_->scatter);
    int left = 0;
    for (Creature* creature : manager_->creatures) {
        auto* c = static_cast<TestCreature*>(creature);
        ASSERT_EQ(c->currentState, c->states[CreatureState::GoToPoint]);
        const StateArgument& a = c->State(CreatureState::GoToPoint)->argument;
        // Targets lie outside the tank's own walls at -5 and 5, up to one tank width beyond them.
        EXPECT_TRUE((a.point.x >= -15.f && a.point.x <= -5.f) || (a.point.x >= 5.f && a.point.x <= 15.f)) << a.point.x;
        left += a.point.x < 0.f;
        EXPECT_GE(a.point.y, 0.f);
        EXPECT_LE(a.point.y, 6.f);
        EXPECT_FLOAT_EQ(a.arrival, 0.1f);
        const D3DXVECTOR3 d = a.point - c->Position();
        // The gain grows with the way to go, measured in body lengths: ten body lengths give 1, so
        // creatures with farther to swim are driven harder.
        EXPECT_NEAR(a.gain, 0.1f * D3DXVec3Length(&d) / c->motion.bodyLength, 1e-4f);
    }
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 12);
    // The walls stand twice as wide apart.
    const D3DXVECTOR3 wideSide(10, 3, 2), side(5, 3, 2);
    // With the walls at -10 and 10, x = 10 maps to 0.5. After the second toggle x = 5 does so
    // again, which shows that the original width is back.
    D3DXVECTOR3 local;
    D3DXVec3TransformCoord(&local, &wideSide, &manager_->inverseTankMatrix);
    EXPECT_TRUE(Near(local, D3DXVECTOR3(0.5f, 0, 0)));
    manager_->ToggleScatter();
    EXPECT_FALSE(manager_->scatter);
    D3DXVec3TransformCoord(&local, &side, &manager_->inverseTankMatrix);
    EXPECT_TRUE(Near(local, D3DXVECTOR3(0.5f, 0, 0)));
    for (Creature* c : manager_->creatures)
        EXPECT_EQ(c->currentState, c->defaultState);
}

TEST_F(CreatureManagerTest, ACreatureThatBreaksIsPlacedAgainAndDegenerateOnesStayFinite)
{
    // A body without size and attributes of zeros, beside ordinary creatures.
    std::unique_ptr<MeshFrame> speck = MakeBodyModel(0.f, 0.f, 0.f);
    ASSERT_TRUE(speck);
    FishAttributes zeros(1);
    for (int i = 0; i < 3; ++i) {
        // Added by hand because these need the sizeless body; the creatures from Add have an
        // ordinary body and share just the zero attributes.
        auto* c = new TestCreature(1, speck.get(), &zeros);
        manager_->creatures.Add(c);
        manager_->RandomPlace(c);
        Add(D3DXVECTOR3(float(i), 3, 2), 0.3f * float(i), 10403, &zeros);
    }
    TestCreature* broken = Add(D3DXVECTOR3(0, 3, 2));
    // One NaN is enough: it passes into whatever is computed from it, while the speed stays finite
    // and gives no sign of the fault.
    broken->motion.velocity = D3DXVECTOR3(std::numeric_limits<float>::quiet_NaN(), 0, 0);
    broken->motion.speed = 0.3f;
    for (int frame = 0; frame < 600; ++frame) {
        manager_->Update(1.f / 60);
        // All creatures are checked in each of the 600 frames, ten seconds of tank time, because a
        // bad value could spread to neighbours through the sums they share.
        for (const Creature* c : manager_->creatures)
            ASSERT_TRUE(c->IsFinite()) << "frame " << frame;
    }
    const D3DXVECTOR3 p = broken->Position();
    EXPECT_GE(p.y, 0.f);
    EXPECT_LE(p.y, 6.f);
    // The creatures point to the local body and attributes, which are destroyed when the test
    // returns, before the fixture's TearDown, so they are deleted here.
    manager_->creatures.DeleteAll();
}

}  // namespace
}  // namespace tw::test
