/*
 * Owns the tank's creatures and runs them from creation and placement to picking, feeding and
 * drawing. Update works in passes over all of them: obstacles and base priorities, then neighbour
 * pairs, then a sort, and only then each creature's own update, most urgent first. The draw and
 * priority lists, schools, neighbour lists and state partners hold plain pointers to creatures, so
 * a removal clears those before the delete. A new tank or a scatter changes the inverse tank
 * matrix, which the creatures read through g_CreatureManager for their wall tests.
 */
#include "aquarium/CreatureManager.h"

#include "aquarium/BodySpine.h"
#include "aquarium/Creature.h"
#include "aquarium/Fish.h"
#include "aquarium/FishAttributes.h"
#include "aquarium/RandomValues.h"
#include "aquarium/SceneBox.h"
#include "core/MatrixHelpers.h"
#include "core/PackFile.h"
#include "core/Ray.h"
#include "models/MeshCache.h"
#include "models/MeshFrame.h"
#include "render/Camera.h"
#include "render/FrameTimer.h"
#include "render/SharedEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

// Set by the constructor; the creatures' tank tests check it for null.
CreatureManager* g_CreatureManager = nullptr;

namespace {

// Placements tried before a creature is left where an obstacle may hold it.
constexpr int kPlacementTries = 8;

// Takes the entries of one creature out of a list, keeping the order of the rest.
template <typename Entry>
void RemoveEntriesOf(DynArray<Entry>& list, const Creature* creature)
{
    // Runs backwards so that a removal shifts only entries already checked.
    for (int32_t i = list.count - 1; i >= 0; --i)
        if (list[uint32_t(i)].creature == creature)
            list.RemoveAt(uint32_t(i), 1);
}

// Whether the creature's box touches an obstacle or its body lies inside one.
bool InObstacle(const Creature* creature)
{
    if (!g_ObstacleList)
        return false;
    if (g_ObstacleList->Contains(creature->bodyCentre))
        return true;
    if (!creature->collisionInstance)
        return false;
    for (const CollisionObject* obstacle : *g_ObstacleList) {
        D3DXVECTOR3 v(0.f, 0.f, 0.f);
        // No normal is asked for, since only the touch matters here.
        if (creature->collisionInstance->Collide(obstacle->instance, nullptr, &v))
            return true;
    }
    return false;
}

}  // namespace

CreatureManager::CreatureManager()
{
    D3DXMatrixIdentity(&oceanMatrix);
    D3DXMatrixIdentity(&inverseTankMatrix);
    g_CreatureManager = this;
}

CreatureManager::~CreatureManager()
{
    // Done while the global still points here, because the creatures' code reads it.
    ClearAll();
    // A manager made later may have taken the place, and its pointer must stay.
    if (g_CreatureManager == this)
        g_CreatureManager = nullptr;
}

void CreatureManager::Clear()
{
    ClearAll();
    // With the creatures already gone, this only clears the zones.
    ResetForTank();
    food.Clear();
}

Creature* CreatureManager::CreateCreature(int32_t id, MeshFrame* model, FishAttributes* attributeRecord, uint8_t)
{
    // Makes a Fish whatever the kind byte says; the new object belongs to the caller.
    return new Fish(id, model, attributeRecord);
}

D3DXVECTOR3 CreatureManager::PlacementFractions()
{
    const float fx = RandomAround(0.5f, 0.45f);
    const float fz = RandomAround(0.5f, 0.45f);
    const float fy = RandomAround(0.8f, 0.2f);
    return {fx, fy, fz};
}

Creature* CreatureManager::AddFish(int32_t id, PackFile* archive)
{
    Creature* creature = nullptr;
    // A creature of the same species is cloned, which saves loading the model and attributes
    // again.
    for (const Creature* existing : creatures) {
        if (existing->speciesId == id) {
            creature = existing->Clone();
            break;
        }
    }
    // Also reached when a clone was tried but came back null, as it does from the base class.
    if (!creature) {
        char modelName[32];
        // Species 12 loads "AQFish12". The longest number has 11 characters, so 18 bytes with the
        // ending zero always fit.
        std::snprintf(modelName, sizeof modelName, "AQFish%d", int(id));
        MeshFrame* model = g_MeshCache.LoadFromArchive(modelName, archive);
        FishAttributes* record = g_FishAttributeCache.Get(id, archive);
        const PackHeader* header = archive ? archive->Header() : nullptr;
        creature = CreateCreature(id, model, record, header ? header->kind : 0);
    }
    if (!creature)
        return nullptr;
    // Until the list takes it nobody owns the creature, so it is deleted when the list cannot
    // grow.
    if (!creatures.Add(creature)) {
        delete creature;
        return nullptr;
    }
    RandomPlace(creature);
    // Schools depend on how many of a species there are, so they are made again at the next
    // update.
    schoolsDirty = true;
    return creature;
}

void CreatureManager::DropFocus()
{
    focused = nullptr;
    follow = false;
    FollowFocused();
}

void CreatureManager::DropSchools()
{
    // The creatures' pointers into the deleted schools are cleared at once; a null school means no
    // leader to follow.
    schools.DeleteAll();
    for (Creature* creature : creatures)
        creature->school = nullptr;
    schoolsDirty = true;
}

void CreatureManager::RemoveCreature(Creature* creature)
{
    // A null pointer or a creature not in this tank is ignored.
    if (!creature || creatures.IndexOf(creature) < 0)
        return;
    if (focused == creature)
        DropFocus();
    if (g_FollowCamera)
        g_FollowCamera->Unfollow(&creature->world);
    RemoveEntriesOf(drawList, creature);
    RemoveEntriesOf(priorityList, creature);
    // DrawUpToDepth goes on from the cursor, which must not point past the shortened list.
    drawCursor = std::min(drawCursor, drawList.count);
    DropSchools();
    for (Creature* other : creatures) {
        if (other == creature)
            continue;
        RemoveEntriesOf(other->neighbours, creature);
        // Ends a chase or similar state aimed at this creature while it still exists.
        other->ForgetPartner(creature);
    }
    // Comes last: the destructor resets the creature's states, which may still reach a partner,
    // and all the others are alive.
    creatures.RemoveAndDelete(creature, 1);
}

void CreatureManager::ClearAll()
{
    dropDepthFraction = 0.5f;
    lastPickTime = 0.0;
    DropFocus();
    // Every state ends while all the creatures it may name are still there.
    for (Creature* creature : creatures)
        creature->ResetStates();
    if (g_FollowCamera)
        for (Creature* creature : creatures)
            g_FollowCamera->Unfollow(&creature->world);
    drawList.RemoveAll();
    drawCursor = 0;
    priorityList.RemoveAll();
    DropSchools();
    creatures.DeleteAll();
    // After the creatures, because each may point at a record of this cache.
    g_FishAttributeCache.Clear();
}

void CreatureManager::ResetForTank()
{
    // The creatures stay where they are; SetTankBox places them again after the box has changed.
    for (Creature* creature : creatures)
        creature->ResetStates();
    zones.Clear();
}

void CreatureManager::RandomPlace(Creature* creature)
{
    if (!creature)
        return;
    // Half the creature's height at its present scale, taken off the top so that its back stays
    // under the water's surface.
    const float h = creature->model ? (creature->model->box.max.y - creature->model->box.min.y) / 2.f * creature->motion.scale
                                    : 0.f;
    const D3DXVECTOR3 lo = tankBox.min, hi = tankBox.max;
    // A creature placed in a rock would be pushed about by it from the start, or stay inside it: the
    // place is drawn again a few times while the creature is in an obstacle.
    for (int attempt = 0; attempt < kPlacementTries; ++attempt) {
        const D3DXVECTOR3 f = PlacementFractions();
        D3DXMATRIX placement;
        // Only turned about the vertical axis, so each creature starts level.
        D3DXMatrixRotationY(&placement, 2.f * std::numbers::pi_v<float> * RandomUnit());
        placement._41 = lo.x + (hi.x - lo.x) * f.x;
        // In a tank from 0 to 10 with h = 1, a fraction of 0.8 gives 9 * 0.8 = 7.2.
        placement._42 = lo.y + (hi.y - h - lo.y) * f.y;
        placement._43 = lo.z + (hi.z - lo.z) * f.z;
        // Also clears the motion and the aim curve, so the creature starts at rest in its new
        // place. After the last try it stays wherever that one put it.
        creature->Reset(&placement);
        if (!InObstacle(creature))
            break;
    }
    creature->obstacleContactTime = 0.f;
}

void CreatureManager::SetTankBox(const SceneBox* ocean)
{
    ResetForTank();
    // A scatter ends with the states it set; the walls of the new tank are its own.
    scatter = false;
    // Without a new box the old one is kept, but its inverse is worked out again, since a scatter
    // may have left the widened one in place.
    if (ocean) {
        hasOcean = true;
        oceanMatrix = ocean->matrix;
        ocean->Bounds(tankBox, 1.0f);
        // A box flattened to no volume has no inverse; the identity stands in for it.
        if (!MatrixInverseTo(oceanMatrix, inverseTankMatrix))
            D3DXMatrixIdentity(&inverseTankMatrix);
        dropDepthLimits[0] = tankBox.min.z;
        dropDepthLimits[1] = tankBox.max.z;
    } else if (hasOcean && !MatrixInverseTo(oceanMatrix, inverseTankMatrix)) {
        D3DXMatrixIdentity(&inverseTankMatrix);
    }
    // Needs the new tank box, from which the places are drawn.
    for (Creature* creature : creatures)
        RandomPlace(creature);
    food.Clear();
    schoolsDirty = true;
    const float height = tankBox.max.y - tankBox.min.y;
    // For a tank from 0 to 20 the food's floor lies at 1 and the middle height at 10; food may
    // only be dropped at or above the latter.
    food.floorHeight = tankBox.min.y + 0.05f * height;
    midHeight = tankBox.min.y + 0.5f * height;
}

void CreatureManager::ToggleScatter()
{
    if (scatter) {
        scatter = false;
        // Puts the walls back before the states reset, so the creatures are steered into the real
        // tank again.
        if (!MatrixInverseTo(oceanMatrix, inverseTankMatrix))
            D3DXMatrixIdentity(&inverseTankMatrix);
        for (Creature* creature : creatures)
            creature->ResetStates();
        return;
    }
    scatter = true;
    // The walls move out to twice the width, so the creatures can swim out of the tank to either side.
    D3DXMATRIX wide = oceanMatrix;
    // These three feed the world x of a row vector. With _41 unchanged, the box widens about its
    // own centre.
    wide._11 *= 2.f;
    wide._21 *= 2.f;
    wide._31 *= 2.f;
    if (!MatrixInverseTo(wide, inverseTankMatrix))
        D3DXMatrixIdentity(&inverseTankMatrix);
    const float width = tankBox.max.x - tankBox.min.x;
    for (Creature* creature : creatures) {
        const float shift = RandomChance(16383.5f) ? -width : width;
        StateArgument argument;
        // The target lies in a copy of the tank one width to the left or right: for x from 0 to 10
        // and a shift of 10, between 10 and 20.
        argument.point = D3DXVECTOR3(tankBox.min.x + shift + width * RandomUnit(),
                                     tankBox.min.y + (tankBox.max.y - tankBox.min.y) * RandomUnit(),
                                     tankBox.min.z + (tankBox.max.z - tankBox.min.z) * RandomUnit());
        const D3DXVECTOR3 d = argument.point - creature->Position();
        argument.arrival = 0.1f;
        // The farther the target, the greater the gain: 2 units at a body length of 0.5 are 4 body
        // lengths, which gives 0.4.
        argument.gain = 0.1f * creature->InBodyLengths(D3DXVec3Length(&d));
        creature->SetState(CreatureState::GoToPoint, argument);
    }
}

bool CreatureManager::RayAt(int x, int y, Ray& ray) const
{
    if (!g_Camera)
        return false;
    // The camera wants coordinates counted from the viewport's corner, not the window's.
    g_Camera->ScreenToRay(float(x) - float(g_Camera->viewport.X), float(y) - float(g_Camera->viewport.Y), ray.origin,
                          ray.direction);
    return true;
}

void CreatureManager::PokeAt(int x, int y)
{
    Ray ray;
    if (!RayAt(x, y, ray))
        return;
    // Every creature on the ray is poked, not just the nearest.
    for (Creature* creature : creatures)
        if (creature->Pick(ray, true, nullptr))
            creature->OnPoked();
}

void CreatureManager::SelectAt(int x, int y)
{
    Ray ray;
    if (!RayAt(x, y, ray))
        return;
    // One result record goes through all the picks and the last creature that answers true is
    // kept. That is the nearest as long as Pick accepts only hits closer than the one recorded.
    PickResult result;
    Creature* nearest = nullptr;
    for (Creature* creature : creatures)
        if (creature->Pick(ray, true, &result))
            nearest = creature;
    focused = nearest;
    FollowFocused();
    // A click that meets no creature clears the focus and stops the following.
    follow = focused != nullptr;
}

bool CreatureManager::PickDropPoint(int x, int y)
{
    const double now = g_FrameTimer.runTime;
    float q = dropDepthFraction;
    // After a pause of more than a second the depth is drawn anew. Within it the cursor moves the
    // depth: from 0.5, a move down gives 0.55 and a move up 0.45.
    if (now - lastPickTime > 1.0)
        q = dropDepthRange[0] + RandomUnit() * (dropDepthRange[1] - dropDepthRange[0]);
    else if (y > lastCursorY)
        q *= 1.1f;
    else if (y < lastCursorY)
        q *= 0.9f;
    dropDepthFraction = std::min(q, 1.0f);
    // Recorded even when the ray misses below, so quick attempts go on from the same depth.
    lastPickTime = now;
    lastCursorY = y;
    Ray ray;
    if (!RayAt(x, y, ray))
        return false;
    const float z = dropDepthLimits[0] + (dropDepthLimits[1] - dropDepthLimits[0]) * dropDepthFraction;
    D3DXVECTOR3 corners[4];
    // The camera is known to exist here, since RayAt has succeeded. The view's rectangle at the
    // chosen depth is the target that turns the cursor into a point in the water.
    g_Camera->ViewCornersAt(z - g_Camera->eye.z, corners);
    MeshHit hit;
    if (!ray.HitQuad(corners, nullptr, false, &hit))
        return false;
    dropPoint = hit.point;
    return true;
}

bool CreatureManager::IsDropPointValid() const { return dropPoint.y >= midHeight; }

bool CreatureManager::DropFoodAt(int x, int y)
{
    if (!PickDropPoint(x, y) || !IsDropPointValid())
        return false;
    // Cut to a whole number: a range of 3 to 6 with a draw of 0.5 gives 4.5, so 4 pellets.
    const int count = int(pelletCountRange[0] + (pelletCountRange[1] - pelletCountRange[0]) * RandomUnit());
    const float spread = pelletSpreadRange[0] + (pelletSpreadRange[1] - pelletSpreadRange[0]) * RandomUnit();
    const float sink = sinkSpeedRange[0] + (sinkSpeedRange[1] - sinkSpeedRange[0]) * RandomUnit();
    return food.Drop(dropPoint, count, spread, sink) > 0;
}

void CreatureManager::UpdateCeiling()
{
    ceiling = tankBox.max.y;
    if (!g_Camera)
        return;
    const float depth = tankBox.max.z - g_Camera->eye.z;
    // With the tank's back behind the camera there is no view height to measure, and the water's
    // top stands.
    if (!(depth > 0.f))
        return;
    D3DXVECTOR3 top;
    g_Camera->PointInView(top, depth, 0.f, 1.f);
    // The view can only lower the ceiling: with water up to 10, a view top of 8 gives 8 and one of
    // 12 leaves 10.
    if (std::isfinite(top.y))
        ceiling = std::min(ceiling, top.y);
}

void CreatureManager::Update(float dt)
{
    // A broken or negative step becomes 0, so the frame still runs but no time passes.
    if (!std::isfinite(dt) || dt < 0.f)
        dt = 0.f;
    frameTime = dt;
    // Before the early return, so that food keeps moving in a tank without creatures.
    food.Update(dt, g_SharedEffect.lightLuminance);
    if (creatures.count == 0)
        return;
    BodySpine::SetTimeStep(dt);
    UpdateCeiling();
    if (schoolsDirty)
        RebuildSchools();
    for (FishSchool* school : schools)
        school->Update(dt);
    // Finished for all creatures before the pairs are compared, because the pair step reads each
    // one's obstacle contact and adds to both priorities.
    for (Creature* creature : creatures) {
        creature->ResetPriority();
        // Adds to the priority, so it has to follow the reset.
        creature->AvoidObstacles(dt);
        creature->crowd = 0.f;
        creature->neighbours.RemoveAll();
    }
    BuildNeighbours();
    SortByPriority();
    for (const CreaturePriority& entry : priorityList) {
        Creature* creature = entry.creature;
        creature->Update(dt);
        // One creature's broken numbers must not reach the others through their neighbour lists.
        if (!creature->IsFinite()) {
            creature->ResetStates();
            RandomPlace(creature);
        }
    }
}

void CreatureManager::BuildNeighbours()
{
    const int32_t n = creatures.count;
    for (int32_t i = 0; i < n; ++i) {
        Creature* a = creatures[uint32_t(i)];
        for (int32_t j = i + 1; j < n; ++j) {
            Creature* b = creatures[uint32_t(j)];
            // Two creatures notice each other once they are nearer than the sum of their body
            // lengths.
            const float reach = a->motion.bodyLength + b->motion.bodyLength;
            const D3DXVECTOR3 d = a->bodyCentre - b->bodyCentre;
            const float distance = D3DXVec3Length(&d);
            // Two bodies at one point give no direction to push in, so such a pair is left out, as
            // is one whose distance is not a number.
            if (!(distance > 0.f) || !(distance < reach))
                continue;
            const D3DXVECTOR3 u = d / distance;  // from b to a
            const float r = (distance / reach) * (distance / reach);
            // Full weight up to r = 0.3, then a straight fall to 0. At 0.8 of the reach, r is 0.64
            // and w about 0.51; the close branch below starts at about 0.76 of the reach.
            const float w = r < 0.3f ? 1.f : r > 1.f ? 0.f : 1.f - (r - 0.3f) / 0.7f;
            const D3DXVECTOR3 forwardA = a->Forward(), forwardB = b->Forward();
            const float alongA = D3DXVec3Dot(&u, &forwardA), alongB = D3DXVec3Dot(&u, &forwardB);
            // Since u points from b to a, a faces b when its value is negative and b faces a when
            // its value is positive.
            const bool aHeadsForB = alongA < -0.8f, bHeadsForA = alongB > 0.8f;
            D3DXVECTOR3 offsetA, offsetB;
            if (w > 0.6f) {
                // Only the one swimming at the other slows down, losing 2 percent in a step of
                // 0.02.
                if (aHeadsForB && a->motion.speed > 0.25f)
                    a->ScaleSpeed(1.f - frameTime);
                if (bHeadsForA && b->motion.speed > 0.25f)
                    b->ScaleSpeed(1.f - frameTime);
                a->crowd += 99.f;
                b->crowd += 99.f;
                // Being close wears down the mood ten times faster for the creature heading at the
                // other.
                a->needs.mood -= (aHeadsForB ? 0.1f : 0.01f) * frameTime * a->needs.temper;
                b->needs.mood -= (bHeadsForA ? 0.1f : 0.01f) * frameTime * b->needs.temper;
                // A creature keeps less distance from one that is calm and clear of obstacles.
                offsetA = u * w * (b->basePriority == 0.f && b->IsNotAvoiding() ? 0.33f : 1.f);
                offsetB = u * w * (a->basePriority == 0.f && a->IsNotAvoiding() ? 0.33f : 1.f);
            } else {
                offsetA = offsetB = 0.1f * u * w;
            }
            // The running sum is added at every pair, so two close neighbours one after the other
            // raise the priority by 99 + 198 = 297.
            a->priority += a->crowd;
            b->priority += b->crowd;
            const float alignment = D3DXVec3Dot(&forwardA, &forwardB);
            NeighbourEntry aboutB{b, distance, w, offsetA};
            // Between the near and far limits, creatures going roughly the same way push apart at
            // full weight and lean towards each other's heading. The lean is 0.1 at an alignment
            // of 0.5 and vanishes when they swim parallel.
            if (w <= 0.6f && alongA >= -0.8f && alignment > 0.f)
                aboutB.offset = u * w + 0.2f * (1.f - alignment) * forwardB;
            NeighbourEntry aboutA{a, distance, w, -offsetB};
            // The mirror of the case above; b is pushed along -u, hence the subtraction.
            if (w <= 0.6f && alongB <= 0.8f && alignment > 0.f)
                aboutA.offset = 0.2f * (1.f - alignment) * forwardA - u * w;
            a->neighbours.Add(aboutB);
            b->neighbours.Add(aboutA);
        }
    }
}

void CreatureManager::RebuildSchools()
{
    schoolsDirty = false;
    schools.DeleteAll();
    for (Creature* creature : creatures)
        creature->school = nullptr;
    for (int32_t j = 0; j < creatures.count; ++j) {
        Creature* first = creatures[uint32_t(j)];
        // Passes over creatures already in a school and those whose species does not school.
        if (first->school || !first->attributes || first->attributes->block.fSchoolPower == 0.f)
            continue;
        int shared = 0;
        for (const Creature* other : creatures)
            shared += other->speciesId == first->speciesId;
        // One creature alone makes no school.
        if (shared < 2)
            continue;
        const FishAttributeBlock& block = first->attributes->block;
        // The third value is a product: a power of 0.5 and a range of 4 give 2.
        auto* school = new FishSchool(first->speciesId, block.fSchoolPower, block.fSchoolPower * block.fSchoolRange);
        if (!schools.Add(school)) {
            delete school;
            continue;
        }
        for (int32_t k = j; k < creatures.count; ++k) {
            Creature* member = creatures[uint32_t(k)];
            if (member->speciesId == first->speciesId && member->school == nullptr && school->members.Add(member))
                member->school = school;
        }
        // Chosen once all the members are in.
        school->PickLeader();
    }
}

void CreatureManager::SortByPriority()
{
    priorityList.RemoveAll();
    // If the room cannot be had the list stays empty, and Update then moves no creature in this
    // frame.
    if (!priorityList.Reserve(uint32_t(creatures.count)))
        return;
    for (Creature* creature : creatures)
        priorityList.Add({creature->priority, creature});
    // Equal priorities come out in no fixed order.
    std::sort(priorityList.begin(), priorityList.end(),
              [](const CreaturePriority& a, const CreaturePriority& b) { return a.priority > b.priority; });
}

void CreatureManager::SortForDrawing()
{
    drawList.RemoveAll();
    // Starts a new drawing pass; the cursor counts the entries already handled.
    drawCursor = 0;
    if (!drawList.Reserve(uint32_t(creatures.count)))
        return;
    for (Creature* creature : creatures)
        drawList.Add({creature->bodyCentre.z, creature});
    // Farthest first, as a greater z lies deeper in the tank.
    std::sort(drawList.begin(), drawList.end(),
              [](const CreatureDepth& a, const CreatureDepth& b) { return a.depth > b.depth; });
}

void CreatureManager::UpdateVisibility()
{
    // Without a camera every creature counts as visible.
    for (Creature* creature : creatures)
        creature->visible = !g_Camera || !g_Camera->frustum.IsBoxCulled(g_Camera->view, creature->worldCorners.corners);
}

void CreatureManager::DrawUpToDepth(float depth)
{
    // The cursor stays between calls, so other things can be drawn in between with falling depths.
    // For creatures at 9, 5 and 2, a call with 4 handles the first two and one with 0 the last.
    while (drawCursor < drawList.count && drawList[uint32_t(drawCursor)].depth > depth) {
        Creature* creature = drawList[uint32_t(drawCursor)].creature;
        if (creature->visible)
            creature->Draw();
        // Hidden creatures are passed too, or the loop would never get beyond them.
        ++drawCursor;
    }
}

void CreatureManager::DrawAllVisible()
{
    // Goes through the owning list, so it needs no sort and leaves the cursor alone.
    for (Creature* creature : creatures)
        if (creature->visible)
            creature->DrawWireframe();
}
