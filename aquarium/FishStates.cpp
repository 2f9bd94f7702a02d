/*
 * Drives a fish by adding steering in Update and swapping states when a timer, a pellet or another
 * creature calls for it. A meal runs through three states that hand on a pellet handle, which is
 * resolved again at each use because the pellet may be gone by then. A chase and a flight are a
 * pair: each state holds the other creature as partner, and whichever exits first sends the other
 * back. What Enter changes outside the state, such as the force limit, the chaser count or the aim
 * curve, is undone in Exit.
 */
#include "aquarium/FishStates.h"

#include "aquarium/Creature.h"
#include "aquarium/Fish.h"
#include "aquarium/FoodManager.h"
#include "aquarium/RandomValues.h"
#include "core/MatrixHelpers.h"
#include "models/HingeController.h"
#include "models/MorphController.h"
#include "render/Camera.h"
#include "render/FrameTimer.h"
#include "render/SharedEffect.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

FoodPellet* Resolve(PelletHandle handle) { return g_FoodManager ? g_FoodManager->Resolve(handle) : nullptr; }

D3DXVECTOR3 ForwardOf(const D3DXMATRIX& m)
{
    // The third row is the matrix's own z axis in world space; normalising removes any scale in
    // it.
    D3DXVECTOR3 forward(m._31, m._32, m._33);
    D3DXVec3Normalize(&forward, &forward);
    return forward;
}

D3DXVECTOR3 CameraEye() { return g_Camera ? g_Camera->eye : g_SharedEffect.eyePosition; }

// Whether the state in charge of the creature is of that slot and holds partner.
bool HeldBy(const Creature* creature, int stateIndex, const Creature* partner)
{
    return creature && creature->currentState && creature->currentState->index == stateIndex &&
           creature->currentState->partner == partner;
}

// A mouth that beats (a hinge) ends a cycle with each period; one that plays frames, when it is idle.
bool MouthCycleDone(const PartPlayer* mouth)
{
    if (mouth->controller->kind == kPartHinge)
        return mouth->phase >= static_cast<const HingeController*>(mouth->controller)->period;
    if (mouth->controller->kind == kPartMorph)
        return static_cast<const MorphPlayer*>(mouth)->stepTime == 0.f;
    // Other kinds of mouth never report an end, so the bite never restarts them.
    return false;
}

void RestartMouth(PartPlayer* mouth, float speed)
{
    if (mouth->controller->kind == kPartMorph) {
        auto* morph = static_cast<MorphPlayer*>(mouth);
        morph->ChooseSequence(1);
        morph->hold = 0.f;
        morph->speed = speed;
        return;
    }
    mouth->phase = 0.f;
    mouth->speedFactor = speed;
}

// A pellet let go of: no longer chased nor held, sinking as it was dropped.
void LetGo(FoodPellet* pellet)
{
    pellet->flags &= ~(FoodPellet::kTargeted | FoodPellet::kInMouth);
    pellet->sinkSpeed = pellet->initialSpeed;
}

}  // namespace

BehaviourState* CreateFishState(Fish* owner, int stateIndex)
{
    switch (stateIndex) {
    case FishStateIndex::Cruise: return new FishCruiseState(owner, stateIndex);
    case FishStateIndex::GoToPoint: return new FishGoToPointState(owner, stateIndex);
    case FishStateIndex::ApproachViewer: return new FishApproachViewerState(owner, stateIndex);
    case FishStateIndex::ChasePellet: return new FishChasePelletState(owner, stateIndex);
    case FishStateIndex::ApproachPellet: return new FishApproachPelletState(owner, stateIndex);
    case FishStateIndex::BitePellet: return new FishBitePelletState(owner, stateIndex);
    case FishStateIndex::Chase: return new FishChaseState(owner, stateIndex);
    case FishStateIndex::Flee: return new FishFleeState(owner, stateIndex);
    default: return nullptr;
    }
}

FishCruiseState::FishCruiseState(Fish* fishOwner, int tableIndex) : BehaviourState(fishOwner, tableIndex), fish(fishOwner)
{
}

void FishCruiseState::Enter(const StateArgument&)
{
    cruiseSpeed = RandomAround(0.4f, 0.2f);
    swayAmplitude = RandomAround(0.8f, 0.2f);
    swayPhase = 0.f;
    timer = 0.f;
}

void FishCruiseState::Update(float dt)
{
    if (ApplyStandardForces(nullptr) || owner->ApplyLeaderFollow())
        return;
    // The timer runs only in steps where Accelerate returns true, so a fish held back by the
    // forces above, or already at speed, does not come nearer to its next whim.
    if (motion.Accelerate(cruiseSpeed)) {
        timer -= dt;
    } else if (motion.steering.y == 0.f) {
        // Drifting gently up and down while at speed.
        swayPhase += 0.5f * dt;
        motion.AddSteering(D3DXVECTOR3(0.f, std::sin(swayPhase) * swayAmplitude, 0.f));
    }
}

void FishCruiseState::CheckTransitions()
{
    // The first check that returns true stops the rest, so food goes before the zone, the
    // neighbours and the mood.
    if (CheckFood() || CheckZone() || CheckNeighbours(false, -1.0f, 0.f) || CheckMood())
        return;
    if (timer >= 0.f || !owner->IsFree())
        return;
    // Redrawn before the chances are tried, so a fish that does nothing this time waits another 3
    // to 7 seconds of timer.
    timer = RandomAround(5.f, 2.f);
    if (RandomChance(26213.6f)) {
        SetOwnerState(FishStateIndex::ApproachViewer, StateArgument{});
        return;
    }
    if (owner->priority == 0.f && RandomChance(9830.1f)) {
        // A spread of -1 gives no turn, 0 gives pi/16 (11.25 degrees) and 1 gives pi/8 (22.5
        // degrees).
        const float angle = (1.f + RandomSpread()) * kPi / 16.f;
        fish->spine.StartTurn(angle, RandomAround(0.2f, 0.1f), false);
    }
}

void FishGoToPointState::Enter(const StateArgument& argument)
{
    gain = argument.gain;
    arrival = argument.arrival;
    point = argument.point;
    arrived = false;
}

void FishGoToPointState::Update(float)
{
    if (ApplyStandardForces(nullptr))
        return;
    // Arriving is only noted: the state goes on seeking the point and does not end itself, which
    // is what keeps the fish there.
    if (owner->SeekPoint(point, arrival, gain))
        arrived = true;
}

void FishApproachViewerState::Enter(const StateArgument&)
{
    owner->needs.mood = 0.f;
    timer = RandomAround(10.f, 5.f);
    // Starts between 0.5 and 1, so 0 is free to mark the wait at the glass.
    gain = 0.5f + 0.5f * RandomUnit();
}

void FishApproachViewerState::Update(float dt)
{
    if (!owner->IsNotAvoiding() || owner->ApplyZoneRepulsion() || owner->ApplySchoolForce(nullptr))
        return;
    if (gain != 0.f) {
        Approach();
        return;
    }
    // The wait at the glass is counted here by dt; the swim up to it is counted in
    // CheckTransitions. Both use the same timer, which Approach sets anew between them.
    timer -= dt;
    if (timer > 0.f) {
        // A square wave rather than a smooth one: the sign of the sine flips about every 0.63
        // seconds (pi / 5), pushing the fish fully up, then fully down.
        const float bob = std::sin(5.f * float(g_FrameTimer.runTime)) >= 0.f ? 1.f : -1.f;
        motion.AddSteering(D3DXVECTOR3(0.f, bob, 0.f));
    } else {
        End();
    }
}

void FishApproachViewerState::Approach()
{
    // Comes before the test, which reads the steering that the walls have added to.
    owner->ApplyWallAvoidance();
    // Pressed against the front glass: stay there.
    if (motion.steering.z > 0.1f && motion.IsSaturated()) {
        gain = 0.f;
        timer = RandomAround(2.5f, 2.f);
        motion.Reset();
    } else {
        owner->SeekPoint(CameraEye(), 0.1f, gain);
    }
}

void FishApproachViewerState::CheckTransitions()
{
    if (gain == 0.f)
        return;
    // Limits the swim to 5 to 15 seconds, charged in steps of needsInterval, so a fish that cannot
    // reach the glass gives up.
    timer -= owner->needsInterval;
    if (timer < 0.f)
        End();
}

void FishChasePelletState::Enter(const StateArgument& argument)
{
    owner->basePriority = 999.f * RandomAround(1.f, 0.5f);
    gain = 2.5f + 2.5f * RandomUnit();
    timeout = RandomAround(3.f, 2.f);
    pellet = argument.pellet;
    if (FoodPellet* p = Resolve(pellet))
        p->flags |= FoodPellet::kTargeted;
    arrival = 0.1f * motion.bodyLength;
    // Counted even when the pellet is already gone, because Exit takes one off in every case.
    ++g_PelletChasers;
}

void FishChasePelletState::Update(float dt)
{
    if (ApplyStandardForces(nullptr))
        return;
    FoodPellet* p = Resolve(pellet);
    if (!p) {
        End();
        return;
    }
    const D3DXVECTOR3 mouth = owner->MouthPosition();
    const D3DXVECTOR3 forward = ForwardOf(owner->mouthMatrix);
    D3DXVECTOR3 u = p->position - mouth;
    D3DXVec3Normalize(&u, &u);
    // Behind the mouth or too steep to swim at: give up after a while.
    if (D3DXVec3Dot(&u, &forward) <= 0.f || std::fabs(u.y) >= 0.6f) {
        timeout -= dt;
        if (timeout <= 0.f)
            End();
        return;
    }
    // Set again each step because the seek overwrites it: it goes in as the arrival distance and
    // comes back in body lengths, which the test against 5 below relies on.
    radius = arrival;
    if (owner->SeekPointFromRaw(p->position, mouth, radius, gain)) {
        StateArgument next;
        next.pellet = pellet;
        SetOwnerState(FishStateIndex::ApproachPellet, next);
        return;
    }
    if (radius >= 5.f)
        return;
    // Close: the pellet slows and is drawn towards the mouth's axis.
    if (p->sinkSpeed > 0.001f)
        p->sinkSpeed *= 1.f - 0.1f * dt;
    D3DXMATRIX toMouth;
    if (!MatrixInverseTo(owner->mouthMatrix, toMouth))
        return;
    D3DXVECTOR3 local;
    Vec3TransformCoordTo(p->position, local, toMouth);
    // Only the sideways offsets shrink, by half their size per second: with dt 0.02 an x of 0.4
    // becomes 0.396. The distance ahead is left for the fish to swim.
    if (std::fabs(local.x) < 0.5f && std::fabs(local.y) < 0.5f) {
        local.x *= 1.f - 0.5f * dt;
        local.y *= 1.f - 0.5f * dt;
        Vec3TransformCoordTo(local, p->position, owner->mouthMatrix);
    }
}

void FishChasePelletState::Exit()
{
    --g_PelletChasers;
    if (FoodPellet* p = Resolve(pellet))
        LetGo(p);
}

void FishApproachPelletState::Enter(const StateArgument& argument)
{
    pellet = argument.pellet;
    FoodPellet* p = Resolve(pellet);
    if (!p)
        return;
    // The mover's end point is fixed when it starts, so the pellet is all but stopped to be still
    // there when the mouth arrives.
    p->sinkSpeed = 0.001f;
    ++p->approachCount;
    const D3DXVECTOR3 mouth = owner->MouthPosition();
    D3DXVECTOR3 toPellet = p->position - mouth;
    // The added 2 keeps the time finite for a fish at rest: a pellet 1 unit away then takes 0.5
    // seconds.
    const float seconds = D3DXVec3Length(&toPellet) / (motion.speed * motion.bodyLength + 2.f);
    mover.Start(mouth, p->position, seconds);
    owner->OpenMouth(seconds);
    owner->SetAimCurve(&mover);
    // Turns the velocity towards the pellet at unchanged speed. The distance had to be measured
    // before this normalising.
    D3DXVec3Normalize(&toPellet, &toPellet);
    motion.velocity = toPellet * motion.speed;
}

void FishApproachPelletState::Update(float dt)
{
    if (!Resolve(pellet)) {
        End();
        return;
    }
    // Advanced before aiming, since the owner aims along this same mover.
    const bool moving = mover.Update(dt);
    owner->AimAtTarget();
    if (!moving) {
        StateArgument next;
        next.pellet = pellet;
        SetOwnerState(FishStateIndex::BitePellet, next);
    }
}

// The owner holds the address of this state's mover, so it must let go of it when the state ends.
void FishApproachPelletState::Exit() { owner->SetAimCurve(nullptr); }

void FishBitePelletState::Enter(const StateArgument& argument)
{
    pellet = argument.pellet;
    FoodPellet* p = Resolve(pellet);
    if (p)
        p->flags |= FoodPellet::kInMouth;
    timer = RandomAround(3.f, 1.f);
    // Decided at the start and carried out in Exit. A pellet below the minimum size is eaten for
    // certain; a larger one depends on the draw.
    eat = (p && g_FoodManager && p->size < g_FoodManager->minSize) || RandomChance(6553.4f);
    mouth = owner->partPlayers.FindByPartType(CreaturePart::Mouth);
    spitStarted = false;
    spit = LinearMover();
}

void FishBitePelletState::Update(float dt)
{
    timer -= dt;
    FoodPellet* p = Resolve(pellet);
    if (!p || timer <= 0.f) {
        End();
        return;
    }
    if (mouth && MouthCycleDone(mouth))
        RestartMouth(mouth, RandomAround(2.f, 1.f));
    // The spit starts in the last second of the timer and is given 1 second to travel, so it fills
    // what is left of the state.
    if (!eat && timer < 1.f && !spitStarted) {
        spitStarted = true;
        // 16383.5 is half of rand()'s top value 32767, so both signs are about equally likely.
        const float side = RandomChance(16383.5f) ? 1.f : -1.f;
        const float lift = RandomChance(16383.5f) ? 1.f : -1.f;
        const float across = side * RandomAround(0.8f, 0.2f);
        const float up = lift * RandomAround(0.2f, 0.1f);
        D3DXVECTOR3 target;
        Vec3TransformCoordTo(D3DXVECTOR3(across, up, 1.25f * motion.speed), target, owner->mouthMatrix);
        spit.Start(owner->MouthPosition(), target, 1.0f);
        // Keeps 40 to 60 percent of the size, so a pellet spat out again and again ends up below
        // the minimum and is eaten.
        p->size *= RandomAround(0.5f, 0.1f);
        p->flags &= ~FoodPellet::kInMouth;
    }
    if (spitStarted && spit.duration >= 0.f) {
        spit.Update(dt);
        p->position = spit.current;
    }
    if (owner->ApplyZoneRepulsion() || owner->ApplySchoolForce(nullptr))
        return;
    owner->ApplyWallAvoidance();
}

void FishBitePelletState::Exit()
{
    // However the bite ends, the pellet leaves the mouth: swallowed, or let go to sink again.
    FoodPellet* p = Resolve(pellet);
    if (!p)
        return;
    CreatureNeeds& needs = owner->needs;
    if (eat) {
        // The manager exists here, since Resolve returns null without one.
        g_FoodManager->Release(p);
        needs.hunger = 0.f;
        needs.mood += RandomAround(0.5f, 0.2f);
    } else {
        LetGo(p);
        needs.hunger -= 0.4f;
        needs.mood += 0.5f * RandomAround(0.5f, 0.2f);
    }
}

void FishChaseState::Enter(const StateArgument& argument)
{
    owner->basePriority = 9.f;
    owner->needs.mood = 0.f;
    owner->Dash(1.2f);
    motion.maxForce = 2.16f;
    partner = argument.creature;
    if (partner) {
        StateArgument flee;
        flee.creature = owner;
        partner->SetState(FishStateIndex::Flee, flee);
    }
    // A time of 0 in the argument means none was given, and 1.5 to 3.5 seconds are drawn instead.
    chase = StateTimer{0.f, argument.time != 0.f ? argument.time : RandomAround(2.5f, 1.f)};
}

void FishChaseState::Update(float dt)
{
    if (!partner) {
        End();
        return;
    }
    if (ApplyStandardForces(partner))
        return;
    chase.Advance(dt);
    if (chase.Reached()) {
        End();
        return;
    }
    owner->SeekPoint(partner->bodyCentre, 0.1f, motion.maxForce);
}

void FishChaseState::Exit()
{
    // The index and partner are changed before the target is sent back. Its flee state then no
    // longer finds this chase holding it and does not try to end it a second time. The index is
    // restored last, ready for the next chase.
    index = kExiting;
    motion.maxForce = Creature::kMaxForce;
    motion.Reset();
    Creature* target = partner;
    partner = nullptr;
    // A target that has since gone on to another state, or flees from someone else, is left alone.
    if (HeldBy(target, FishStateIndex::Flee, owner))
        target->ReturnToPreviousState();
    index = FishStateIndex::Chase;
}

void FishFleeState::Enter(const StateArgument& argument)
{
    motion.maxForce = 2.4f;
    owner->needs.mood -= RandomAround(0.03f, 0.01f) * owner->needs.temper;
    owner->SetMorphRange(0.f, 0.f);
    partner = argument.creature;
}

// Has no timer of its own: the chaser's timer ends the chase, and that ends the flight.
void FishFleeState::Update(float)
{
    if (!partner) {
        End();
        return;
    }
    if (ApplyStandardForces(nullptr))
        return;
    const D3DXVECTOR3 gap = partner->MouthPosition() - owner->bodyCentre;
    if (D3DXVec3Length(&gap) < motion.bodyLength)
        owner->Dash(motion.maxForce);
}

void FishFleeState::Exit()
{
    // Mirrors the chase's Exit: marked as exiting and without a partner, this state is not ended
    // again by the chaser it sends back.
    index = kExiting;
    motion.maxForce = Creature::kMaxForce;
    owner->SetMorphRange(0.f, 0.f);
    Creature* chaser = partner;
    partner = nullptr;
    if (HeldBy(chaser, FishStateIndex::Chase, owner))
        chaser->ReturnToPreviousState();
    index = FishStateIndex::Flee;
}
