// The creature base: scale and collision box, the steering forces in their own terms (walls,
// obstacles, school, leader, zones, the vertical clamp, seeking), neighbours, the mouth and its food
// search, and the state table's life: switching, ending, resetting, partners that go.
#include "aquarium/Creature.h"

#include "aquarium/CreatureManager.h"
#include "aquarium/FishAttributes.h"
#include "aquarium/FishSchool.h"
#include "aquarium/SceneBox.h"
#include "core/LinearMover.h"
#include "tests/aquarium/TestCreature.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tw::test {
namespace {

using CreatureTest = CreatureFixture;

// The fixture's model box measures 0.15 by 0.3 by 1, so its diagonal of about 1.0548 is the unit
// length. Scale and size factor combine into one final scale, and body length, collision box and
// centre offset must all follow it, or the creature would steer at one size and collide at
// another.
TEST_F(CreatureTest, ScaleSetsTheBodyLengthAndTheCollisionBox)
{
    struct Case {
        float scale, sizeFactor;
        float wantScale;
    };
    // A size factor of 0 counts as none and leaves the scale alone; otherwise the two multiply, as
    // in 0.9 x 1.5 = 1.35. A negative scale is taken by its magnitude, so -2 gives 2.
    const Case cases[] = {{1.f, 0.f, 1.f}, {0.8f, 0.f, 0.8f}, {0.9f, 1.5f, 1.35f}, {1.f, 0.5f, 0.5f}, {-2.f, 0.f, 2.f}};
    const float unit = std::sqrt(1.f + 0.09f + 0.0225f);  // the model box's diagonal
    for (const Case& c : cases) {
        FishAttributes record(10403);
        record.block.fSizeFactor = c.sizeFactor;
        TestCreature* creature = Add(D3DXVECTOR3(0, 3, 2), 0.f, 10403, &record);
        creature->obstacleContactTime = 3.f;
        creature->SetScale(c.scale);
        EXPECT_NEAR(creature->motion.unitLength, unit, 1e-5f);
        EXPECT_NEAR(creature->motion.scale, c.wantScale, 1e-6f);
        EXPECT_NEAR(creature->motion.bodyLength, c.wantScale * unit, 1e-5f);
        // The box is slimmer than the model: 0.8 of the half width, 0.9 of the half height and the
        // full half length. At scale 1.35 the halves are 0.081, 0.18225 and 0.675.
        EXPECT_TRUE(Near(creature->collisionBox.half,
                         D3DXVECTOR3(0.075f * 0.8f, 0.15f * 0.9f, 0.5f) * c.wantScale, 1e-6f));
        // The offset is half the length lost by scaling: zero at scale 1, and 0.5 x (1 - 1.35) =
        // -0.175 for the larger fish.
        EXPECT_NEAR(creature->collisionCentreOffset, 0.5f * (1.f - c.wantScale), 1e-6f);
        // The 3 seconds set above must be gone, since a contact measured with the old box says
        // nothing about the new one.
        EXPECT_EQ(creature->obstacleContactTime, 0.f);
        ASSERT_TRUE(creature->collisionInstance);
        EXPECT_EQ(creature->collisionInstance->shape, &creature->collisionBox);
        // The record dies at the end of this pass, so the creature built from it goes first.
        manager_->RemoveCreature(creature);
    }
}

// The wall force is worked out in the unit space of the ocean box, where the sides lie at 0.5 from
// the centre. The cases step from the middle, through the weak zone near a side, to full strength,
// and check the force itself before the version that adds it to the steering.
TEST_F(CreatureTest, WallsPushBackOnlyNearTheSidesOfTheWater)
{
    // Full wall strength is 1.8, which is 1.5 times the creature's maximum force of 1.2.
    const float f = 1.5f * 1.2f;
    struct Case {
        D3DXVECTOR3 local;  // body centre in the ocean box's unit space
        float yaw;
        bool pushes;
        D3DXVECTOR3 force;
    };
    const auto h6 = [](float h) { return h * h * h * h * h * h; };
    // The distance c is the length of the whole local offset, so 0.41 on two axes gives 0.58
    // although each alone is still inside the box.
    const float c2 = std::sqrt(2.f * 0.41f * 0.41f);
    // The second and sixth cases show that each axis has its own threshold: 0.41 is not past the
    // side in x but is in y, and 0.47 is not past it in z.
    const Case cases[] = {
        {{0.f, 0.f, 0.f}, 0.f, false, {}},
        {{0.41f, 0.39f, 0.47f}, 0.f, false, {}},
        // Past the side, 0.07 short of the box's half size: too weak to count yet.
        {{0.43f, 0.f, 0.f}, 0.f, true, {}},
        // c = 0.45, g = 0.05: strength f x 0.375, m = 2 (strength - 0.5), facing along the wall.
        {{0.45f, 0.f, 0.f}, 0.f, true, D3DXVECTOR3(-0.8f, 0, 0) * (f * h6(0.375f) * 2.f * (f * 0.375f - 0.5f))},
        // The same facing the wall: the push counts as much as it opposes the heading.
        {{0.45f, 0.f, 0.f}, 1.5707964f, true, D3DXVECTOR3(-0.8f, 0, 0) * (f * h6(0.375f) * 0.8f)},
        // c = 0.58: full strength, and only y is past its side.
        {{0.41f, 0.41f, 0.f}, 0.f, true, D3DXVECTOR3(0, -0.8f * 0.41f / c2, 0) * f},
        {{0.f, -0.6f, 0.f}, 0.f, true, D3DXVECTOR3(0, 0.8f, 0) * f},
        {{0.f, 0.f, -0.55f}, 0.f, true, D3DXVECTOR3(0, 0, 0.8f) * f},
    };
    TestCreature* creature = Add(D3DXVECTOR3(0, 3, 2));
    for (const Case& c : cases) {
        // The fixture's water is 10 by 6 by 4 about (0, 3, 2), so a local x of 0.45 stands at
        // world x 4.5.
        const D3DXVECTOR3 world(10.f * c.local.x, 3.f + 6.f * c.local.y, 2.f + 4.f * c.local.z);
        const D3DXMATRIX m = Placement(world, c.yaw);
        creature->Reset(&m);
        ASSERT_TRUE(Near(creature->bodyCentre, world));
        // Seeded with nonsense, so that a weak push expected to be zero, as at 0.43, must really
        // have been written as zero.
        D3DXVECTOR3 force(9, 9, 9);
        ASSERT_EQ(creature->ComputeWallAvoidance(force), c.pushes) << c.local.x << " " << c.local.y << " " << c.local.z;
        if (c.pushes) {
            EXPECT_TRUE(Near(force, c.force, 1e-4f)) << c.local.x << " " << c.local.y << " " << c.local.z;
        }
        // Steering left by the previous case would use up part of the maximum force and change
        // what the next call returns.
        creature->motion.Reset();
        // The result says whether the push uses up the maximum force, not whether there was one.
        // At y = -0.6 the force is 0.8 x 1.8 = 1.44 and the answer is true; at (0.41, 0.41) it is
        // about 1.02 and the answer is false.
        EXPECT_EQ(creature->ApplyWallAvoidance(), c.pushes && D3DXVec3Length(&c.force) >= 1.2f);
    }
}

// Three calls in a row on one creature: driving into a rock, backing out of it while still
// touching, and clear of it. Contact time carries over from the first call to the second, so their
// order matters.
TEST_F(CreatureTest, AnObstaclePushStandsForAllTheSteering)
{
    // A block whose -x face cuts through the creature's box.
    std::unique_ptr<MeshFrame> rock = MakeBodyModel(2.f, 2.f, 2.f);
    // The block's near face stands at x = 0.05 and the creature's box reaches 0.06 from its
    // centre, an overlap of only 0.01.
    D3DXMATRIX rockPlace = Placement(D3DXVECTOR3(1.05f, 3.f, 2.f));
    manager_->obstacles.Add(rock->vertexBuffers.VertexBuffer(0), rock->indexBuffers.IndexBuffer(0), int(rock->stride),
                            rockPlace);
    TestCreature* creature = Add(D3DXVECTOR3(0, 3, 2));
    creature->basePriority = 5.f;
    creature->ResetPriority();
    // Swimming into the rock at 0.5: the push opposes the velocity, so the speed is cut.
    creature->motion.velocity = D3DXVECTOR3(0.5f, 0, 0);
    creature->motion.speed = 0.5f;
    // This earlier steering must vanish: the obstacle push replaces what was gathered before
    // instead of adding to it.
    creature->motion.AddSteering(D3DXVECTOR3(0, 0, 1));
    ASSERT_TRUE(creature->AvoidObstacles(0.1f));
    EXPECT_TRUE(Near(creature->motion.steering, D3DXVECTOR3(-1.2f, 0, 0)));
    EXPECT_FLOAT_EQ(creature->motion.magnitude, 1.2f);
    // The -0.6 is the velocity of 0.5 along x against the push of -1.2; a negative contact means
    // the creature is moving into the rock.
    EXPECT_FLOAT_EQ(creature->obstacleContact, -0.6f - 0.1f);
    // The huge bonus comes on top of the base priority of 5, which lifts a creature in contact
    // above the priorities that states give, such as 999.
    EXPECT_FLOAT_EQ(creature->priority, 5.f + 99999.f + 0.6f);
    // The cut scales with speed, contact and push: 0.5 - 0.5 x 0.7 x 1.2 leaves 0.08.
    EXPECT_NEAR(creature->motion.speed, 0.5f + 0.5f * -0.7f * 1.2f, 1e-6f);
    EXPECT_FLOAT_EQ(creature->obstacleContactTime, 0.1f);
    EXPECT_FALSE(creature->IsNotAvoiding());
    EXPECT_FALSE(creature->IsAvailable());
    // Swimming away from it: the push stands, the speed is left.
    creature->motion.velocity = D3DXVECTOR3(-0.5f, 0, 0);
    creature->motion.speed = 0.5f;
    ASSERT_TRUE(creature->AvoidObstacles(0.1f));
    // Velocity and push now point the same way, so the contact is positive at 0.6. That leaves the
    // speed alone and makes the creature available again, though the contact time still grows.
    EXPECT_FLOAT_EQ(creature->obstacleContact, 0.6f);
    EXPECT_FLOAT_EQ(creature->motion.speed, 0.5f);
    EXPECT_FLOAT_EQ(creature->obstacleContactTime, 0.2f);
    EXPECT_TRUE(creature->IsAvailable());
    // Clear of it: no contact, the steering starts empty.
    const D3DXMATRIX clear = Placement(D3DXVECTOR3(-1.f, 3.f, 2.f));
    creature->Reset(&clear);
    // Even a call that finds no contact wipes this steering, so AvoidObstacles has to run before
    // the other forces of a frame are added.
    creature->motion.AddSteering(D3DXVECTOR3(0, 0, 1));
    EXPECT_FALSE(creature->AvoidObstacles(0.1f));
    EXPECT_EQ(creature->obstacleContact, 0.f);
    EXPECT_EQ(creature->motion.magnitude, 0.f);
    EXPECT_TRUE(Near(creature->motion.steering, D3DXVECTOR3(0, 0, 0), 0.f));
    // The obstacle was built from the rock's buffers, so it is dropped while the rock still lives.
    manager_->obstacles.DeleteAll();
}

// Leaving the water is handled by AvoidObstacles like a rock contact, with the same maximum push
// and the same priority bonus. The water spans x from -5 to 5, y from 0 to 6 and z from 0 to 4.
TEST_F(CreatureTest, PastTheWaterSidesTheWallPushStandsAlone)
{
    struct Case {
        D3DXVECTOR3 position;
        bool outside;
        D3DXVECTOR3 inward;
    };
    // The body centre decides, not the box: at z = 3.99 the nose is well past 4 and nothing
    // happens. Past two sides, each counts equally whatever the depth, so 0.2 out in x and 0.1 out
    // in y still gives an even diagonal.
    const Case cases[] = {
        {{0.f, 3.f, 2.f}, false, {}},
        {{4.99f, 5.99f, 3.99f}, false, {}},
        {{5.1f, 3.f, 2.f}, true, {-1, 0, 0}},
        {{0.f, 3.f, 4.05f}, true, {0, 0, -1}},
        {{-5.2f, -0.1f, 2.f}, true, D3DXVECTOR3(1, 1, 0) / std::sqrt(2.f)},
    };
    TestCreature* creature = Add(D3DXVECTOR3(0, 3, 2));
    for (const Case& c : cases) {
        const D3DXMATRIX m = Placement(c.position);
        creature->Reset(&m);
        creature->motion.velocity = D3DXVECTOR3(0.4f, 0, 0.3f);
        creature->motion.speed = 0.5f;
        creature->priority = 0.f;
        ASSERT_EQ(creature->AvoidObstacles(0.1f), c.outside) << c.position.x << " " << c.position.z;
        if (!c.outside)
            continue;
        EXPECT_TRUE(Near(creature->motion.steering, c.inward * 1.2f)) << c.position.x << " " << c.position.z;
        EXPECT_FALSE(creature->IsNotAvoiding());
        EXPECT_GT(creature->priority, 99999.f - 1.f);
    }
}

// A neighbour counts only if its priority is not below the creature's own, so a calm fish gives
// way to a hurried one and not the other way round. The summed offsets are scaled by the maximum
// force of 1.2.
TEST_F(CreatureTest, SchoolForceSumsTheOffsetsOfNeighboursAtLeastAsUrgent)
{
    TestCreature* self = Add(D3DXVECTOR3(0, 3, 2));
    TestCreature* calm = Add(D3DXVECTOR3(1, 3, 2));
    TestCreature* urgent = Add(D3DXVECTOR3(-1, 3, 2));
    TestCreature* equal = Add(D3DXVECTOR3(0, 3, 3));
    self->priority = 10.f;
    calm->priority = 0.f;
    urgent->priority = 999.f;
    equal->priority = 10.f;
    EXPECT_FALSE(self->ApplySchoolForce(nullptr)) << "no neighbours, no force";
    self->neighbours.Add({calm, 1.f, 0.5f, D3DXVECTOR3(0.1f, 0, 0)});
    self->neighbours.Add({urgent, 1.f, 0.5f, D3DXVECTOR3(0, 0.1f, 0)});
    self->neighbours.Add({equal, 1.f, 0.5f, D3DXVECTOR3(0, 0, 0.2f)});
    D3DXVECTOR3 force;
    // Calm, at 0 against 10, drops out; urgent and equal add up to (0, 0.1, 0.2). Naming a
    // creature as the second argument leaves it out of the sum, which the next call does with
    // urgent.
    self->ComputeSchoolForce(force, nullptr);
    EXPECT_TRUE(Near(force, D3DXVECTOR3(0, 0.1f, 0.2f) * 1.2f));
    self->ComputeSchoolForce(force, urgent);
    EXPECT_TRUE(Near(force, D3DXVECTOR3(0, 0, 0.2f) * 1.2f));
    // False although a force exists: its length is about 0.27 of the 1.2 allowed, so later forces
    // still have room. With the offset of 2 below, the sum exceeds 1.2 and the answer turns true.
    EXPECT_FALSE(self->ApplySchoolForce(nullptr));
    self->neighbours[2].offset = D3DXVECTOR3(0, 0, 2.f);
    self->motion.Reset();
    EXPECT_TRUE(self->ApplySchoolForce(nullptr)) << "a saturating push stops the forces after it";
}

// Following the leader has two parts: turning to the school's heading when near, and a pull
// towards the leader when far. The school's fields are filled in by hand, because no school update
// runs here.
TEST_F(CreatureTest, MembersAlignNearTheLeaderAndArePulledToItFromAfar)
{
    TestCreature* leader = Add(D3DXVECTOR3(0, 3, 2));
    TestCreature* member = Add(D3DXVECTOR3(0, 3, 2.5f));
    FishSchool school(10403, 0.5f, 0.25f);
    school.members.Add(leader);
    school.members.Add(member);
    school.leader = leader;
    school.heading = D3DXVECTOR3(1, 0, 0);
    school.alignWeight = 0.3f;
    school.leaderPosition = leader->Position();
    member->school = leader->school = &school;
    member->schoolWeight = 0.6f;
    // What the member's school weight of 0.6 leaves of the maximum force scales both parts.
    const float e = 1.2f - 0.6f;
    D3DXVECTOR3 force;
    member->ComputeLeaderFollow(force);
    // The alignment is the school's heading minus the member's own, (1, 0, -1), times 0.6 x 0.3 =
    // 0.18. A member already on the heading would get nothing from it.
    EXPECT_TRUE(Near(force, (D3DXVECTOR3(1, 0, 0) - D3DXVECTOR3(0, 0, 1)) * (e * 0.3f)));
    // Far behind: only the pull, along the line to the leader.
    const float body = member->motion.bodyLength;
    const D3DXMATRIX far = Placement(D3DXVECTOR3(0, 3, 2 + 4 * body));
    member->Reset(&far);
    member->ComputeLeaderFollow(force);
    EXPECT_TRUE(Near(force, D3DXVECTOR3(0, 0, -1) * (e * 0.5f)));
    // Computing the force leaves the steering alone; only the Apply call adds it.
    EXPECT_TRUE(member->motion.steering == D3DXVECTOR3(0, 0, 0));
    member->ApplyLeaderFollow();
    EXPECT_TRUE(Near(member->motion.steering, force));
    // The leader follows no one.
    EXPECT_FALSE(leader->ApplyLeaderFollow());
    EXPECT_TRUE(leader->motion.steering == D3DXVECTOR3(0, 0, 0));
    // The school is a local of this test while the creatures belong to the manager, so neither may
    // keep pointing to it.
    member->school = leader->school = nullptr;
}

// The push runs from the zone's centre through the creature, and the creature's zone key decides
// whether it applies: key 0 is pushed out, key 2 may stay.
TEST_F(CreatureTest, ZonesPushCreaturesOfKeyZeroOut)
{
    D3DXMATRIX zone;
    D3DXMatrixScaling(&zone, 2.f, 2.f, 2.f);
    // The centre goes into the translation row after the scaling call, which overwrites the whole
    // matrix.
    zone._41 = 1.f, zone._42 = 3.f, zone._43 = 2.f;
    ASSERT_TRUE(manager_->zones.AddZone(2, zone, 1.f, 99));
    TestCreature* inside = Add(D3DXVECTOR3(0.5f, 3.f, 2.f));
    EXPECT_TRUE(inside->ApplyZoneRepulsion()) << "deep inside, the push takes the whole max force";
    EXPECT_TRUE(Near(inside->motion.steering, D3DXVECTOR3(-1.2f, 0, 0))) << "away from the zone's centre";
    EXPECT_EQ(inside->motion.steering.y, 0.f);
    TestCreature* outside = Add(D3DXVECTOR3(-3.f, 3.f, 2.f));
    EXPECT_FALSE(outside->ApplyZoneRepulsion());
    EXPECT_TRUE(outside->motion.steering == D3DXVECTOR3(0, 0, 0));
    inside->motion.Reset();
    inside->zoneKey = 2;
    EXPECT_FALSE(inside->ApplyZoneRepulsion());
    EXPECT_TRUE(inside->motion.steering == D3DXVECTOR3(0, 0, 0));
}

// Only movement towards the limit is stopped: at the ceiling a creature may still sink, at the
// floor it may still rise. A clamp zeroes the vertical steering and raises the priority from 0 to
// 99.
TEST_F(CreatureTest, RisingStopsAtTheCeilingAndSinkingAtTheFloor)
{
    struct Case {
        float y, steeringY;
        bool clamps;
    };
    // The box is 0.3 high: its top reaches the ceiling of 5.5 from a centre at 5.35.
    const Case cases[] = {
        {3.f, 0.5f, false}, {3.f, -0.5f, false}, {5.35f, 0.5f, true},  {5.35f, -0.5f, false},
        {5.2f, 0.5f, false}, {0.15f, -0.5f, true}, {0.15f, 0.5f, false}, {3.f, 0.f, false},
    };
    TestCreature* creature = Add(D3DXVECTOR3(0, 3, 2));
    manager_->ceiling = 5.5f;
    for (const Case& c : cases) {
        const D3DXMATRIX m = Placement(D3DXVECTOR3(0, c.y, 2));
        creature->Reset(&m);
        creature->priority = 0.f;
        creature->motion.steering = D3DXVECTOR3(0.2f, c.steeringY, 0.1f);
        EXPECT_EQ(creature->ClampVertical(), c.clamps) << c.y << " " << c.steeringY;
        EXPECT_EQ(creature->motion.steering.y, c.clamps ? 0.f : c.steeringY);
        EXPECT_EQ(creature->priority, c.clamps ? 99.f : 0.f);
    }
}

// The three seek calls share one rule: inside the radius they add no steering and report arrival;
// otherwise they steer by the offset times the weight. They differ in where they measure from and
// in which unit.
TEST_F(CreatureTest, SeekingStopsWithinTheArrivalDistance)
{
    TestCreature* creature = Add(D3DXVECTOR3(0, 3, 2));
    const float body = creature->motion.bodyLength;
    struct Case {
        int kind;  // 0 SeekPoint, 1 SeekPointFrom, 2 SeekPointFromRaw
        float distance, radius;
        bool arrives;
        float radiusAfter;
    };
    // A missed target makes the last two kinds overwrite the radius with the distance in body
    // lengths, even for kind 2, whose target is set in world units: 0.5 / 1.0548 is about 0.474.
    const Case cases[] = {
        {0, 0.05f, 0.1f, true, 0.1f},  {0, 0.5f, 0.1f, false, 0.1f},
        {1, 0.05f, 0.1f, true, 0.1f},  {1, 0.5f, 0.1f, false, 0.5f},
        {2, 0.25f, 0.3f, true, 0.3f},  {2, 0.5f, 0.3f, false, 0.5f / body},
    };
    for (const Case& c : cases) {
        creature->motion.Reset();
        // The start point lies away from the creature, so steering taken from the creature's own
        // position would fail the check.
        const D3DXVECTOR3 from = c.kind == 0 ? creature->Position() : D3DXVECTOR3(1, 2, 1);
        const D3DXVECTOR3 target = from + D3DXVECTOR3(0.6f, 0, 0.8f) * (c.kind == 2 ? c.distance : c.distance * body);
        float radius = c.radius;
        bool arrived = false;
        if (c.kind == 0)
            arrived = creature->SeekPoint(target, c.radius, 0.5f);
        else if (c.kind == 1)
            arrived = creature->SeekPointFrom(target, from, radius, 0.5f);
        else
            arrived = creature->SeekPointFromRaw(target, from, radius, 0.5f);
        EXPECT_EQ(arrived, c.arrives) << c.kind << " " << c.distance;
        EXPECT_NEAR(radius, c.radiusAfter, 1e-5f) << c.kind << " " << c.distance;
        const D3DXVECTOR3 want = arrived ? D3DXVECTOR3(0, 0, 0) : (target - from) * 0.5f;
        EXPECT_TRUE(Near(creature->motion.steering, want, 1e-5f)) << c.kind << " " << c.distance;
    }
    // A body without length measures in world units.
    creature->motion.bodyLength = 0.f;
    EXPECT_TRUE(creature->SeekPoint(creature->Position() + D3DXVECTOR3(0.05f, 0, 0), 0.1f, 1.f));
    EXPECT_FALSE(creature->SeekPoint(creature->Position() + D3DXVECTOR3(0.5f, 0, 0), 0.1f, 1.f));
    EXPECT_TRUE(creature->IsFinite());
}

TEST_F(CreatureTest, StrongestNeighbourIsTheHeaviestThatQualifies)
{
    TestCreature* self = Add(D3DXVECTOR3(0, 3, 2), 0.f, 10403);
    TestCreature* kin = Add(D3DXVECTOR3(1, 3, 2), 0.f, 10403);
    TestCreature* other = Add(D3DXVECTOR3(-1, 3, 2), 0.f, 10201);
    TestCreature* busy = Add(D3DXVECTOR3(0, 3, 3), 0.f, 10202);
    busy->SetState(4, {});
    // This alone makes busy unavailable, in spite of its having the greatest weight.
    busy->State(4)->interruptible = false;
    EXPECT_EQ(self->StrongestNeighbour(false, false), nullptr);
    self->neighbours.Add({kin, 1.f, 0.9f, {}});
    self->neighbours.Add({other, 1.f, 0.4f, {}});
    self->neighbours.Add({busy, 1.f, 0.95f, {}});
    self->neighbours.Add({other, 1.f, 0.4f, {}});
    struct Case {
        bool otherSpecies, available;
        const Creature* want;
        int entry;
    };
    const Case cases[] = {
        {false, false, busy, 2},
        {false, true, kin, 0},
        {true, false, busy, 2},
        {true, true, other, 1},  // the first of two equal ones
    };
    for (const Case& c : cases) {
        const NeighbourEntry* e = self->StrongestNeighbour(c.otherSpecies, c.available);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->creature, c.want);
        // The same creature is listed twice with equal weight, so only the position in the list
        // tells which entry was returned.
        EXPECT_EQ(e - self->neighbours.items, c.entry);
    }
}

// One creature is led through a chain of states, with the counters of each recorder checked along
// the way. The counters add up over the whole test, so each expectation depends on the steps
// before it.
TEST_F(CreatureTest, StatesSwitchEndAndResetWithTheirPriorities)
{
    TestCreature* creature = Add(D3DXVECTOR3(0, 3, 2));
    RecordingState* cruise = creature->State(0);
    ASSERT_EQ(creature->currentState, cruise);
    EXPECT_EQ(cruise->entered, 1);

    creature->SetState(3, {});
    RecordingState* chase = creature->State(3);
    // Set while the state is already running, so it takes effect only on the next entry, after the
    // bite.
    chase->enterPriority = 999.f;
    creature->SetState(3, {});
    EXPECT_EQ(chase->entered, 1) << "asking for the current state changes nothing";
    EXPECT_EQ(cruise->exited, 1);

    creature->SetState(5, {});
    RecordingState* bite = creature->State(5);
    bite->enterPriority = 999.f;
    creature->SetState(3, {});
    EXPECT_EQ(bite->exited, 1);
    EXPECT_EQ(chase->entered, 2);
    EXPECT_EQ(creature->basePriority, 999.f);
    // Going from chase to bite and back does not replace it.
    EXPECT_EQ(creature->previousState, cruise) << "the previous state stays the default one";

    // Ending a state goes back to the default state, which resumes, with the base priority of a new state.
    chase->End();
    EXPECT_EQ(chase->exited, 2);
    EXPECT_EQ(creature->currentState, cruise);
    EXPECT_EQ(cruise->resumed, 1);
    EXPECT_EQ(cruise->entered, 1) << "cruising is resumed, not entered again";
    EXPECT_EQ(creature->basePriority, 0.f);
    // Base and current priority are separate values; this call brings the current one back to the
    // base.
    creature->ResetPriority();
    EXPECT_EQ(creature->priority, 0.f);

    creature->SetState(6, {});
    creature->ResetStates();
    EXPECT_EQ(creature->State(6)->exited, 1);
    EXPECT_EQ(creature->currentState, cruise);
    EXPECT_EQ(creature->previousState, cruise);
    EXPECT_EQ(creature->basePriority, 0.f);
}

// No state may outlive its partner with a pointer to it, and no state may be dropped without its
// Exit, even when the creature itself is deleted.
TEST_F(CreatureTest, AStateWhosePartnerLeavesEndsAndADeletedCreatureExitsItsState)
{
    TestCreature* chaser = Add(D3DXVECTOR3(0, 3, 2));
    TestCreature* target = Add(D3DXVECTOR3(1, 3, 2));
    StateArgument argument;
    argument.creature = target;
    chaser->SetState(6, argument);
    RecordingState* chase = chaser->State(6);
    ASSERT_EQ(chase->partner, target);
    // The target leaves the tank without ever fleeing: the chase ends and forgets it.
    manager_->RemoveCreature(target);
    EXPECT_EQ(chase->exited, 1);
    EXPECT_EQ(chase->partner, nullptr);
    EXPECT_EQ(chaser->currentState, chaser->State(0));

    // Deleting a creature exits the state it is in.
    TestCreature* biter = Add(D3DXVECTOR3(0, 3, 3));
    biter->SetState(5, {});
    RecordingState* bite = biter->State(5);
    int exits = 0;
    // The count is kept in a local of the test, since the state's own counters cannot be read once
    // its creature is gone.
    struct Watch : RecordingState {
        using RecordingState::RecordingState;
        int* counter = nullptr;
        void Exit() override { ++*counter; }
    };
    auto* watch = new Watch(biter, 7);
    watch->counter = &exits;
    biter->states[7] = watch;
    biter->SetState(7, {});
    EXPECT_EQ(bite->exited, 1);
    manager_->RemoveCreature(biter);
    EXPECT_EQ(exits, 1);
}

// Ten seconds in 600 steps. The state is updated on each step, but its check runs only when the
// needs interval has passed, after which a new interval between 1 and 2 seconds is drawn.
TEST_F(CreatureTest, BehaviourStepsEveryFrameAndChecksAtTheNeedsInterval)
{
    TestCreature* creature = Add(D3DXVECTOR3(0, 3, 2));
    RecordingState* cruise = creature->State(0);
    creature->needsInterval = 1.0f;
    creature->needs.hunger = 0.f;
    std::vector<float> intervals;
    for (int frame = 0; frame < 600; ++frame) {
        const float before = creature->needsInterval;
        creature->StepBehaviour(1.f / 60);
        // A changed interval is the visible sign of a check, so one entry is recorded for each.
        if (creature->needsInterval != before)
            intervals.push_back(creature->needsInterval);
    }
    EXPECT_EQ(cruise->updates, 600);
    EXPECT_EQ(cruise->checks, int(intervals.size()));
    // The first check comes after 1 second and the others at most 2 apart, at about 1, 3, 5, 7 and
    // 9 seconds, so at least 5 fit; at 1 second each no more than 10 do.
    ASSERT_GE(intervals.size(), 5u);
    ASSERT_LE(intervals.size(), 10u);
    for (float t : intervals) {
        EXPECT_GE(t, 1.f);
        EXPECT_LE(t, 2.f);
    }
    // Hunger grows by 0.2 a second but is only brought up to date at a check. If the last one was
    // 1.3 seconds ago, it stands at 0.2 x 8.7 = 1.74.
    EXPECT_NEAR(creature->needs.hunger, 0.2f * (10.f - creature->needsTimer), 1e-3f);
}

TEST_F(CreatureTest, TheMouthFindsFoodInWideningCones)
{
    FoodManager& food = manager_->food;
    ASSERT_TRUE(food.Create(8, 0.05f, 0.08f));
    TestCreature* creature = Add(D3DXVECTOR3(0, 3, 2));
    const float body = creature->motion.bodyLength;
    // The mouth sits at the nose plus the attach offset of 0.03 unit lengths, in the head's space.
    EXPECT_TRUE(Near(creature->attachPoint, D3DXVECTOR3(0, 0, 0.5f + 0.03f * creature->motion.unitLength)));
    EXPECT_TRUE(Near(creature->MouthPosition(), D3DXVECTOR3(0, 3, 2.5f + 0.03f * creature->motion.unitLength)));
    const D3DXVECTOR3 mouth = creature->MouthPosition();
    struct Case {
        D3DXVECTOR3 offset;  // from the mouth, body lengths
        bool found;
    };
    // The search reaches further to the side as well as ahead: a pellet 7.8 lengths off, behind
    // and to the left, is found, while one only 3 lengths straight behind is not. Straight ahead,
    // 13 lengths is too far.
    const Case cases[] = {
        {{0, 0, 1.5f}, true}, {{0.9f, 0, 1.f}, true}, {{0, 0, -3.f}, false}, {{-6.f, 0, -5.f}, true},
        {{0, 0, -10.f}, false}, {{0, 0, 13.f}, false},
    };
    for (const Case& c : cases) {
        // Each case must see its own pellet only, or one left from an earlier case could be found
        // instead.
        food.Clear();
        food.Drop(mouth + c.offset * body, 1, 0.f, 0.02f);
        EXPECT_EQ(creature->FindPellet() != nullptr, c.found) << c.offset.x << " " << c.offset.z;
    }
    // Without a frame to carry the mouth there is no search, however near the pellet.
    food.Clear();
    food.Drop(mouth, 1, 0.f, 0.02f);
    creature->attachFrame = nullptr;
    EXPECT_EQ(creature->FindPellet(), nullptr);
}

// The creature only borrows its curve. When it lets go of one, through a replacement or a Reset,
// it marks the curve finished with a duration of -1, so that whoever holds the curve can tell.
TEST_F(CreatureTest, AnAimCurveThatIsReplacedIsFinished)
{
    TestCreature* creature = Add(D3DXVECTOR3(0, 3, 2));
    LinearMover first, second;
    first.Start(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), 1.f);
    second.Start(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), 1.f);
    creature->SetAimCurve(&first);
    creature->SetAimCurve(&second);
    EXPECT_EQ(first.duration, -1.f);
    EXPECT_EQ(second.duration, 1.f);
    const D3DXMATRIX m = Placement(D3DXVECTOR3(0, 3, 2));
    // Reset also drops the pointer, so the creature does not keep one to a local of this test.
    creature->Reset(&m);
    EXPECT_EQ(creature->aimCurve, nullptr);
    EXPECT_EQ(second.duration, -1.f);
}

}  // namespace
}  // namespace tw::test
