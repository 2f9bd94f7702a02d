/*
 * Supplies the movement, state and mouth logic shared by the tank's animals. Each frame the
 * creature manager has AvoidObstacles set or clear the steering, after which further forces add to
 * it through motion.AddSteering; so the obstacle step has to come first. The Apply methods answer
 * whether the steering is full, which lets a caller stop adding weaker forces. StepBehaviour
 * drives the current state, whose seek calls steer towards points, and ends by cutting vertical
 * steering at the water's limits. Distances for food and steering are mostly in body lengths,
 * which SetScale derives from the model's size.
 */
#include "aquarium/Creature.h"

#include "aquarium/CreatureManager.h"
#include "aquarium/FishAttributes.h"
#include "aquarium/FishSchool.h"
#include "aquarium/FoodManager.h"
#include "aquarium/ObstacleList.h"
#include "aquarium/RandomValues.h"
#include "aquarium/TankZone.h"
#include "core/LinearMover.h"
#include "core/MatrixHelpers.h"
#include "models/MorphController.h"
#include "models/PartControllerSet.h"
#include "models/PointSet.h"
#include "models/PointSetList.h"

#include <algorithm>
#include <cmath>

namespace {

bool FiniteVector(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool FiniteMatrix(const D3DXMATRIX& m)
{
    // The matrix converts to a pointer to its sixteen floats, so a single index walks all four
    // rows.
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

bool IsFin(uint8_t partType) { return partType == CreaturePart::LeftFin || partType == CreaturePart::RightFin; }

// The food cones, nearest first: reach in body lengths and the cosine of the half-angle.
struct FoodCone {
    float reach;
    float cosine;
};
// The half-angles are about 30, 60, 90 and 135 degrees, so the longest cone also reaches behind
// the mouth's sides.
const FoodCone kFoodCones[] = {
    {2.f, std::cos(0.524646f)}, {4.f, std::cos(1.046150f)}, {8.f, 0.f}, {12.f, std::cos(2.356195f)}};

}  // namespace

Creature::Creature(int32_t species, FishAttributes* attributeRecord) : speciesId(species), attributes(attributeRecord)
{
    // The motion points at this object's own matrix, so a creature must stay at one address for
    // its whole life.
    motion.world = &world;
    needs.Init();
    D3DXMatrixIdentity(&headFrame);
    D3DXMatrixIdentity(&collisionMatrix);
    D3DXMatrixIdentity(&mouthMatrix);
}

Creature::~Creature()
{
    // A partner of the state that ends (a chaser, a creature fleeing from this one) sees this one back
    // in its default state and lets go of it.
    ResetStates();
    // The array that owns the states is a member and so outlives this body, which lets the exits
    // above run on live states.
    ReleasePartControllers();
}

void Creature::SetScale(float s)
{
    // A size factor of 0 counts as no factor; multiplying by it would shrink the creature to
    // nothing.
    if (attributes && attributes->block.fSizeFactor != 0.f)
        s *= attributes->block.fSizeFactor;
    // A negative scale loses its sign, and one that is not finite becomes 1 without the size
    // factor.
    s = std::isfinite(s) ? std::fabs(s) : 1.f;
    motion.scale = s;
    motion.bodyLength = s * motion.unitLength;
    obstacleContactTime = 0.f;
    const AxisBox box = model ? model->box : AxisBox{{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}};
    const D3DXVECTOR3 half = (box.max - box.min) * (0.5f * s);
    // The box is slimmer than the model but keeps its full length: a model 2 wide at scale 0.5 has
    // a half-width of 0.5, of which 0.4 is used.
    collisionBox.half = D3DXVECTOR3(std::fabs(half.x) * 0.8f, std::fabs(half.y) * 0.9f, std::fabs(half.z));
    // Zero at scale 1; a model 4 long at scale 0.5 gives 4 / 2 * 0.5 = 1.
    collisionCentreOffset = (box.max.z - box.min.z) / 2.f * (1.f - s);
    // The old instance is deleted here, so no raw pointer to it may be kept across a change of
    // scale.
    collisionInstance = std::make_unique<CollisionInstance>(&collisionBox, &collisionMatrix);
}

void Creature::CopyFrom(const Creature* other, bool shareBuffers)
{
    // A null source leaves the creature as it was. Motion, needs, states and school are not copied
    // at this level.
    if (!other)
        return;
    speciesId = other->speciesId;
    zoneKey = other->zoneKey;
    attributes = other->attributes;
    attachPoint = other->attachPoint;
    SceneObject::CopyFrom(other, shareBuffers);
}

void Creature::FinishSetup()
{
    BindPartControllers();
    if (model) {
        // The whole diagonal becomes the unit length: a box of 3 by 4 by 12 gives 13.
        const D3DXVECTOR3 diagonal = model->box.max - model->box.min;
        // The bounding radius is half the box's diagonal.
        motion.unitLength = D3DXVec3Length(&diagonal);
    }
    // Comes last because the body length is the scale times the unit length set above.
    SetScale(1.f);
}

void Creature::ReleasePartControllers()
{
    // The morph list only borrows players that partPlayers owns, so it is emptied before they are
    // deleted. The players point at controllers of the set, so the set is given back after them.
    morphPlayers.RemoveAll();
    partPlayers.DeleteAll();
    if (partControllers)
        g_PartControllerSets.Release(partControllers->root);
    partControllers = nullptr;
}

void Creature::BindPartControllers()
{
    // Gives back the reference held from an earlier binding, so that binding again does not pile
    // up references or players.
    ReleasePartControllers();
    if (!model)
        return;
    partControllers = g_PartControllerSets.Acquire(model);
    if (!partControllers)
        return;
    partControllers->CreatePlayers(&partPlayers);
    partPlayers.StartAll();
    morphPlayers.RemoveAll();
    StartMorphPart(CreaturePart::DorsalMorph);
    StartMorphPart(CreaturePart::BodyMorph);
}

void Creature::StartMorphPart(uint8_t partType)
{
    PartPlayer* player = partPlayers.FindByPartType(partType);
    // Letting in only players of the morph kind is what allows SetMorphRange to cast every entry
    // of the list without a check.
    if (!player || player->controller->kind != kPartMorph)
        return;
    player->Start();
    morphPlayers.Add(player);
}

void Creature::UpdatePartControllers(float dt)
{
    partPlayers.Apply(dt, vertexBuffers.VertexBuffer(0), stride);
    UpdateDerived();
}

bool Creature::IsAvailable() const
{
    // The contact value is negative while the velocity runs against the obstacle's push, so a
    // creature that is clear or already moving off quickly still counts as available.
    return obstacleContact >= 0.f && (!currentState || currentState->IsInterruptible());
}

bool Creature::SlowDown(float minSpeed, float f)
{
    // Both tests are written as negations so that a speed or factor that is not a number also ends
    // here.
    if (!(motion.speed > minSpeed) || !(f < 1.f))
        return false;
    // A factor of 0.9 asks for 0.81 of the present speed.
    ScaleSpeed(f * f);
    return true;
}

bool Creature::ComputeWallAvoidance(D3DXVECTOR3& out) const
{
    if (!g_CreatureManager)
        return false;
    D3DXVECTOR3 p;
    Vec3TransformCoordTo(bodyCentre, p, g_CreatureManager->inverseTankMatrix);
    // In this space the tank is a cube from -0.5 to 0.5 on each axis, whatever its real size. Each
    // axis has its own margin, and only the axes past theirs take part in the push.
    const bool outX = std::fabs(p.x) > 0.42f, outY = std::fabs(p.y) > 0.4f, outZ = std::fabs(p.z) > 0.48f;
    if (!outX && !outY && !outZ)
        return false;
    const float c = D3DXVec3Length(&p);
    if (!(c > 0.f) || !std::isfinite(c))
        return false;
    const D3DXVECTOR3 push(outX ? -0.8f * p.x / c : 0.f, outY ? -0.8f * p.y / c : 0.f, outZ ? -0.8f * p.z / c : 0.f);
    const float f = 1.5f * motion.maxForce;
    // The room left is measured from the centre, not from the nearest side: at (0.45, 0.45, 0) c
    // is about 0.64, so the push has full strength although neither axis has passed 0.5.
    const float g = 0.5f - c;
    float strength;
    if (g < 0.f)
        strength = f;
    else if (g > 0.08f)
        return false;
    else
        strength = f - 12.5f * g * f;
    if (strength == 0.f || f == 0.f)
        return false;
    // A strength of 1 or more acts whichever way the creature faces; one below 0.5 acts only as
    // far as it faces the wall.
    const float m = strength < 0.5f ? 0.f : std::min(1.f, 2.f * (strength - 0.5f));
    const float h = strength / f;
    const D3DXVECTOR3 forward = Forward();
    const float h2 = h * h, h6 = h2 * h2 * h2;
    // The sixth power keeps the push faint until the glass is close. With a max force of 1.2 and
    // the centre at x = 0.46, strength is 0.9 of 1.8, h is 0.5 and m is 0.8; facing the wall, that
    // gives only -0.018 along x, against -1.44 at x = 0.5.
    out = push * (f * h6 * std::max(m, -D3DXVec3Dot(&push, &forward)));
    return true;
}

bool Creature::OutsideWater(D3DXVECTOR3& inward) const
{
    if (!g_CreatureManager)
        return false;
    D3DXVECTOR3 p;
    Vec3TransformCoordTo(bodyCentre, p, g_CreatureManager->inverseTankMatrix);
    inward = D3DXVECTOR3(0.f, 0.f, 0.f);
    // Each axis past its side adds one unit inwards, so (0.7, -0.6, 0) gives (-1, 1, 0), scaled
    // below to length 1.
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(p[axis]) > 0.5f)
            inward[axis] = p[axis] > 0.f ? -1.f : 1.f;
    const float length = D3DXVec3Length(&inward);
    // No axis was past its side; inward stays zero, which AvoidObstacles relies on as its starting
    // normal.
    if (!(length > 0.f))
        return false;
    inward /= length;
    return true;
}

bool Creature::ApplyWallAvoidance()
{
    D3DXVECTOR3 force;
    if (!ComputeWallAvoidance(force))
        return false;
    motion.AddSteering(force);
    // True means that the steering is full, not that a wall was near. The school, zone and leader
    // versions answer in the same way.
    return motion.IsSaturated();
}

bool Creature::ClampVertical()
{
    const float up = motion.steering.y;
    if (up == 0.f || !g_CreatureManager)
        return false;
    const BoxCorners& box = worldCorners;
    float top = box.corners[0].y, bottom = box.corners[0].y;
    for (const D3DXVECTOR3& corner : box.corners) {
        top = std::max(top, corner.y);
        bottom = std::min(bottom, corner.y);
    }
    // Only steering that leads further out is stopped, so a creature already past a limit can
    // still steer back.
    const bool clamp = up > 0.f ? top >= g_CreatureManager->ceiling : bottom <= g_CreatureManager->tankBox.min.y;
    if (!clamp)
        return false;
    motion.steering.y = 0.f;
    // Lasts until ResetPriority in the next frame; till then, creatures updated after this one are
    // more likely to give way to it in ComputeSchoolForce.
    priority += 99.f;
    return true;
}

bool Creature::AvoidObstacles(float dt)
{
    D3DXVECTOR3 normal(0.f, 0.f, 0.f);
    // Past the water's sides the wall is met like an obstacle: its push stands alone, so that no rock,
    // zone or school holds the creature outside the glass.
    bool hit = OutsideWater(normal);
    if (!hit && collisionInstance && g_ObstacleList) {
        for (const CollisionObject* obstacle : *g_ObstacleList) {
            D3DXVECTOR3 v(0.f, 0.f, 0.f);
            if (collisionInstance->Collide(obstacle->instance, &normal, &v)) {
                // Only the first obstacle touched is used, and a touch without a finite normal
                // counts as no hit, which keeps broken numbers out of the steering.
                hit = FiniteVector(normal);
                break;
            }
        }
    }
    if (!hit) {
        obstacleContact = 0.f;
        motion.steering = D3DXVECTOR3(0.f, 0.f, 0.f);
        motion.magnitude = 0.f;
        return false;
    }
    // Assigned, not added: any steering left from before is dropped.
    motion.steering = motion.maxForce * normal;
    motion.magnitude = D3DXVec3Length(&motion.steering);
    float c = D3DXVec3Dot(&motion.steering, &motion.velocity);
    // The harder the creature swims into the obstacle, the more negative c is and the more urgent
    // it becomes.
    priority += kObstaclePriority - c;
    if (c < 0.1f) {
        c -= 0.1f;
        // Brakes a creature that is not yet leaving. Swimming straight in at 0.5 with a push of
        // 1.2, c goes from -0.6 to -0.7 and the speed asked for is 0.5 - 0.42 = 0.08.
        motion.ClampSpeed(motion.speed + 0.5f * c * motion.magnitude);
    }
    // Stored after the 0.1 was taken off, so a creature resting against a rock has -0.1 and not 0,
    // which would read as clear.
    obstacleContact = c;
    obstacleContactTime += dt;
    return true;
}

void Creature::ComputeSchoolForce(D3DXVECTOR3& out, const Creature* excluded) const
{
    out = D3DXVECTOR3(0.f, 0.f, 0.f);
    // Equal priorities count, so two calm creatures both give way, while one held by an obstacle
    // ignores its calm neighbours and they yield to it.
    for (const NeighbourEntry& entry : neighbours)
        if (entry.creature != excluded && entry.creature->priority >= priority)
            out += entry.offset;
    out *= motion.maxForce;
}

bool Creature::ApplySchoolForce(const Creature* excluded)
{
    if (neighbours.count == 0)
        return false;
    D3DXVECTOR3 force;
    ComputeSchoolForce(force, excluded);
    motion.AddSteering(force);
    return motion.IsSaturated();
}

bool Creature::ApplyZoneRepulsion()
{
    // Only creatures with zone key 0 are kept out of zones.
    if (zoneKey != 0 || !g_TankZoneSet)
        return false;
    D3DXVECTOR3 out(0.f, 0.f, 0.f);
    if (!g_TankZoneSet->Repel(0, Position(), out, 1.0f))
        return false;
    motion.AddSteering(out * motion.maxForce);
    return motion.IsSaturated();
}

void Creature::ComputeLeaderFollow(D3DXVECTOR3& out) const
{
    out = D3DXVECTOR3(0.f, 0.f, 0.f);
    if (!school)
        return;
    const D3DXVECTOR3 toLeader = school->leaderPosition - Position();
    const float d = D3DXVec3Length(&toLeader);
    // A school weight equal to the school's scale gives no force at all; a smaller one follows
    // more closely.
    const float e = school->weightScale - schoolWeight;
    const float near = 3.f * motion.bodyLength;
    if (d < near && school->alignWeight != 0.f)
        out = (school->heading - Forward()) * (e * school->alignWeight);
    // Dividing by the distance makes the pull equally strong however far the leader is.
    if (d > near && d > 0.f)
        out += toLeader * (e * school->pullWeight / d);
}

bool Creature::ApplyLeaderFollow()
{
    if (!school || school->leader == this)
        return false;
    D3DXVECTOR3 force;
    ComputeLeaderFollow(force);
    motion.AddSteering(force);
    return motion.IsSaturated();
}

void Creature::OpenMouth(float duration)
{
    PartPlayer* mouth = partPlayers.FindByPartType(CreaturePart::Mouth);
    if (!mouth)
        return;
    mouth->amplitude = 1.0f;
    // Any other kind of player just starts from the beginning and takes no account of the
    // duration.
    if (mouth->controller->kind != kPartMorph) {
        mouth->phase = 0.f;
        mouth->Start();
        return;
    }
    // Out to the open frame and back once, over the duration.
    auto* morph = static_cast<MorphPlayer*>(mouth);
    morph->ChooseSequence(1);
    morph->hold = 0.f;
    const float sequenceTime = static_cast<const MorphController*>(morph->controller)->params.sequenceTime;
    if (duration > 0.f && sequenceTime > 0.f)
        morph->speed = sequenceTime / duration;
}

void Creature::ResetFins()
{
    for (PartPlayer* player : partPlayers) {
        if (!IsFin(player->controller->partType))
            continue;
        // A negative factor marks a backward beat, and the phase restarts only when the direction
        // turns, so repeated calls do not hold the fins at their first frame.
        if (player->speedFactor < 0.f)
            player->phase = 0.f;
        player->speedFactor = 1.0f;
    }
    motion.turnState = D3DXVECTOR3(0.f, 0.f, 0.f);
}

void Creature::SetFinRate(float rate)
{
    for (PartPlayer* player : partPlayers) {
        if (!IsFin(player->controller->partType))
            continue;
        if (player->speedFactor > 0.f)
            player->phase = 0.f;
        // A rate of 0.8 gives -0.4, and negative rates count as 0.
        player->speedFactor = -0.5f * std::max(0.f, rate);
    }
}

void Creature::Reset(const D3DXMATRIX* matrix)
{
    SetAimCurve(nullptr);
    ResetMotion();
    motion.maxForce = kMaxForce;
    // Named with its class because Creature's own SetWorld calls Reset and would recurse without
    // end.
    SceneObject::SetWorld(matrix);
    // Lets tests made right after a placement, such as the manager's search for a free spot, see
    // the new position.
    bodyCentre = Position();
}

void Creature::StepBehaviour(float dt)
{
    if (currentState)
        currentState->Update(dt);
    needsTimer += dt;
    if (needsTimer > needsInterval) {
        // Keeps the remainder, so a timer at 1.1 with an interval of 1 starts the next one at 0.1.
        // At most one tick happens per call.
        needsTimer -= needsInterval;
        needs.Tick(needsInterval);
        // Read again because the update above may have changed the state.
        if (currentState)
            currentState->CheckTransitions();
        needsInterval = RandomAround(1.5f, 0.5f);
    }
    // Last, so that it also cuts the vertical steering added by the state.
    ClampVertical();
}

void Creature::Dash(float f) { motion.AddSteering(f * Forward()); }

void Creature::SetAttachPoint(const char* pointSetName)
{
    if (!attachFrame || !model || !model->pointSets)
        return;
    const PointSet* set = model->pointSets->FindByName(pointSetName);
    D3DXVECTOR3 centre;
    if (!set || !set->Centroid(0, &centre))
        return;
    D3DXMATRIX inverse;
    if (!MatrixInverseTo(*attachFrame, inverse))
        return;
    const D3DXVECTOR3 point = centre + attachOffset * motion.unitLength;
    // Stored relative to the attach frame, so that PlaceMouth can multiply by the frame's world
    // matrix and the mouth follows it. Each early return above keeps the former point.
    Vec3TransformCoordTo(point, attachPoint, inverse);
}

void Creature::PlaceMouth(const D3DXMATRIX& attachFrameWorld)
{
    D3DXVECTOR3 mouth;
    Vec3TransformCoordTo(attachPoint, mouth, attachFrameWorld);
    // FindPellet and MouthPosition read this matrix, so their answers are as old as the last call.
    mouthMatrix = attachFrameWorld;
    mouthMatrix._41 = mouth.x;
    mouthMatrix._42 = mouth.y;
    mouthMatrix._43 = mouth.z;
}

FoodPellet* Creature::FindPellet() const
{
    if (!attachFrame || !g_FoodManager || !g_FoodManager->liveList)
        return nullptr;
    // A pellet in a narrow, short cone wins over those found only in the wider ones; for a body
    // length of 0.5 the reaches are 1, 2, 4 and 6.
    for (const FoodCone& cone : kFoodCones)
        if (FoodPellet* pellet = g_FoodManager->FindInCone(mouthMatrix, cone.reach * motion.bodyLength, cone.cosine))
            return pellet;
    return nullptr;
}

void Creature::SetAimCurve(LinearMover* curve)
{
    // Writes into the old curve, which must therefore still exist. Setting the same curve again
    // leaves it running.
    if (aimCurve && aimCurve != curve)
        aimCurve->duration = -1.f;
    aimCurve = curve;
}

float Creature::InBodyLengths(float distance) const
{
    return motion.bodyLength > 0.f ? distance / motion.bodyLength : distance;
}

bool Creature::SeekPoint(const D3DXVECTOR3& point, float arrival, float gain)
{
    const D3DXVECTOR3 d = point - Position();
    if (InBodyLengths(D3DXVec3Length(&d)) <= arrival)
        return true;
    // The offset is not normalised, so the force grows with the distance.
    motion.AddSteering(d * gain);
    return false;
}

bool Creature::SeekPointFrom(const D3DXVECTOR3& target, const D3DXVECTOR3& from, float& radius, float gain)
{
    const D3DXVECTOR3 d = target - from;
    const float lengths = InBodyLengths(D3DXVec3Length(&d));
    if (lengths <= radius)
        return true;
    // Overwrites the caller's threshold: given 0.5 with 3 body lengths to go, radius comes back as
    // 3. It has to be set afresh before the next call, or 3 would count as arrival.
    radius = lengths;
    motion.AddSteering(d * gain);
    return false;
}

bool Creature::SeekPointFromRaw(const D3DXVECTOR3& target, const D3DXVECTOR3& from, float& radius, float gain)
{
    const D3DXVECTOR3 d = target - from;
    const float distance = D3DXVec3Length(&d);
    if (distance <= radius)
        return true;
    // The unit changes here: for a body length of 0.5, a miss at 2 world units gives back 4.
    radius = InBodyLengths(distance);
    motion.AddSteering(d * gain);
    return false;
}

const NeighbourEntry* Creature::StrongestNeighbour(bool otherSpeciesOnly, bool availableOnly) const
{
    const NeighbourEntry* best = nullptr;
    // Below any weight the manager gives, so a neighbour of weight 0 can still be chosen.
    float bestWeight = -1.f;
    for (const NeighbourEntry& entry : neighbours) {
        if (otherSpeciesOnly && entry.creature->speciesId == speciesId)
            continue;
        if (availableOnly && !entry.creature->IsAvailable())
            continue;
        if (entry.weight > bestWeight) {
            best = &entry;
            bestWeight = entry.weight;
        }
    }
    // Points into the neighbour list, which the manager empties every frame, so it must not be
    // kept.
    return best;
}

void Creature::ResetStates()
{
    BehaviourState* current = currentState;
    BehaviourState* previous = previousState;
    // Settled before the exits, which may hand partners back to their own states.
    currentState = previousState = defaultState;
    basePriority = 0.f;
    if (current)
        current->Exit();
    // A state that is both current and previous exits once. The default state is neither entered
    // nor resumed here.
    if (previous && previous != current)
        previous->Exit();
}

void Creature::ReturnToPreviousState()
{
    BehaviourState* leaving = currentState;
    currentState = previousState ? previousState : defaultState;
    // Only one step back is remembered; a second return leads to the default state.
    previousState = defaultState;
    // The state that ended may have raised the base priority; the one resumed has that of a new state.
    basePriority = 0.f;
    if (leaving)
        leaving->Exit();
    if (currentState)
        currentState->Resume();
}

void Creature::ForgetPartner(const Creature* gone)
{
    if (!currentState || currentState->partner != gone)
        return;
    // Cleared before the return, so that the state's exit cannot reach the creature that is going.
    currentState->partner = nullptr;
    ReturnToPreviousState();
}

void Creature::SwitchToState(BehaviourState* state, const StateArgument& argument)
{
    if (currentState)
        currentState->Exit();
    currentState = state;
    // Set before Enter, which may raise it. The previous state is not recorded here, so that is
    // left to the caller.
    basePriority = 0.f;
    if (currentState)
        currentState->Enter(argument);
}

void Creature::SetMorphRange(float low, float high)
{
    for (PartPlayer* player : morphPlayers) {
        auto* morph = static_cast<MorphPlayer*>(player);
        // std::clamp is undefined when the upper bound is below the lower one, hence the inner
        // max.
        morph->speed = std::clamp(morph->speed, low, std::max(low, high));
    }
}

void Creature::UpdateMorphBySpeed()
{
    const float speed = motion.speed;
    // A speed of 0.5 keeps the morphs between 0.3 and 0.5.
    if (speed > 0.2f)
        SetMorphRange(speed - 0.2f, speed);
    else
        SetMorphRange(0.f, 0.3f);
}

bool Creature::IsFinite() const
{
    return FiniteMatrix(world) && FiniteVector(motion.steering) && FiniteVector(motion.velocity) &&
           std::isfinite(motion.speed) && std::isfinite(motion.magnitude) && FiniteVector(bodyCentre);
}
