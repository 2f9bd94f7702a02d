/*
 * Moves a tidewren between behaviours, one state steering its owner at a time: Enter sets speeds,
 * timers and lean, Update steers each frame, and the checks pick what follows. What the next state
 * needs travels in a StateArgument, as when the approach hands its pellet to the bite. A dock is
 * held from the moment the idle state occupies it, through the swim and the rest, until an Exit
 * gives it back through ReleaseDock. A call that may switch states is followed by a return or a
 * test of currentState where further work would disturb the new state.
 */
#include "aquarium/TidewrenStates.h"

#include "aquarium/CreatureManager.h"
#include "aquarium/FeedingCursor.h"
#include "aquarium/RandomValues.h"
#include "aquarium/Tidewren.h"
#include "core/MatrixHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

bool FeedToolActive() { return g_FeedingCursor && g_FeedingCursor->IsFeedToolActive(); }

}  // namespace

void ReleaseDock(Tidewren* tidewren, DockHandle& dock)
{
    // The handle is cleared last because the release and the comparison both need it. After a
    // handover it is already empty, so it differs from the dock the tidewren holds, and that hold
    // stays.
    g_DockPointList.Release(dock, tidewren);
    if (tidewren->dock == dock)
        tidewren->dock = {};
    dock = {};
}

TidewrenStateBase::TidewrenStateBase(Tidewren* stateOwner, int tableIndex)
    : BehaviourState(stateOwner, tableIndex), tidewren(stateOwner)
{
}

TidewrenIdleState::TidewrenIdleState(Tidewren* stateOwner) : TidewrenStateBase(stateOwner, TidewrenState::Idle) {}

void TidewrenIdleState::Enter(const StateArgument&)
{
    cruiseSpeed = RandomAround(0.4f, 0.2f);
    swayAmplitude = RandomAround(0.8f, 0.2f);
    swayPhase = 0.f;
    animationTimer = 10.f * RandomUnit();
    tidewren->tiltLimit = 0.5f;
}

void TidewrenIdleState::Resume() { tidewren->PlayRow(TidewrenRow::Idle, -1); }

void TidewrenIdleState::Update(float dt)
{
    // The timer runs down only in frames where the animation is near its end, so it is no plain
    // clock: 0.1 left with a dt of 0.03 drops below zero on the fourth such frame.
    if (tidewren->AnimationNearEnd()) {
        animationTimer -= dt;
        if (animationTimer < 0.f) {
            animationTimer = 3.f * RandomUnit();
            tidewren->PlayRow(TidewrenRow::Swim, -1);
        }
    }
    if (ApplyStandardForces(nullptr))
        return;
    // The bob is added only when nothing has steered up or down yet, so it does not pile onto
    // another vertical push. The phase stands still in other frames and the wave resumes where it
    // stopped; at 0.5 per unit of dt, one full bob takes about 12.6 units.
    if (!motion.Accelerate(cruiseSpeed) && motion.steering.y == 0.f) {
        swayPhase += 0.5f * dt;
        motion.AddSteering(D3DXVECTOR3(0.f, std::sin(swayPhase) * swayAmplitude, 0.f));
    }
}

void TidewrenIdleState::CheckTransitions()
{
    // The order is the priority: food before a dock, a dock before mood. The first check to return
    // true ends the chain, so a later one cannot replace the state just chosen.
    if (CheckFood() || CheckDock() || CheckMood())
        return;
    if (FeedToolActive())
        SetOwnerState(TidewrenState::FollowFeeder, {});
}

bool TidewrenIdleState::CheckDock()
{
    const CreatureNeeds& needs = owner->needs;
    // A roam rate of zero rules docking out whatever the urge. The negated comparison also turns
    // away an urge that is not a number.
    if (tidewren->kind != 1 || needs.roamRate == 0.f || !(needs.roamUrge >= 1.f))
        return false;
    // The dock is occupied before the state changes, so no other tidewren can fill that place
    // during the swim. From here on, an Exit of the dock states has to release it.
    const DockHandle taken = g_DockPointList.Occupy(tidewren, owner->Position(), lastDock);
    if (!taken)
        return false;
    // Enter leaves this field alone, so it lasts from one idle spell to the next and the search
    // can pass over the dock used before.
    lastDock = taken;
    tidewren->dock = taken;
    StateArgument argument;
    argument.dock = taken;
    SetOwnerState(TidewrenState::GoToDock, argument);
    return true;
}

TidewrenGoToPointState::TidewrenGoToPointState(Tidewren* stateOwner)
    : FishGoToPointState(stateOwner, TidewrenState::GoToPoint), tidewren(stateOwner)
{
}

void TidewrenGoToPointState::Enter(const StateArgument& argument)
{
    FishGoToPointState::Enter(argument);
    tidewren->PlayRow(TidewrenRow::Swim, -1);
    tidewren->tiltLimit = 0.5f;
}

void TidewrenGoToPointState::CheckTransitions()
{
    if (tidewren->AnimationNearEnd())
        tidewren->PlayRow(TidewrenRow::Swim, -1);
}

TidewrenApproachViewerState::TidewrenApproachViewerState(Tidewren* stateOwner)
    : FishApproachViewerState(stateOwner, TidewrenState::ApproachViewer), tidewren(stateOwner)
{
}

void TidewrenApproachViewerState::Enter(const StateArgument& argument)
{
    FishApproachViewerState::Enter(argument);
    tidewren->PlayRow(TidewrenRow::Swim, -1);
    tidewren->tiltLimit = 0.5f;
}

void TidewrenApproachViewerState::Update(float dt)
{
    // The first test that claims the frame ends it, so the wait below counts only undisturbed
    // frames and a tidewren being pushed about stays longer.
    if (!owner->IsNotAvoiding() || owner->ApplyZoneRepulsion() || owner->ApplySchoolForce(nullptr))
        return;
    // At the glass a tidewren waits without bobbing.
    if (gain == 0.f) {
        timer -= dt;
        if (timer < 0.f)
            End();
        return;
    }
    Approach();
}

void TidewrenApproachViewerState::CheckTransitions()
{
    if (CheckFood())
        return;
    // This call may already have switched states. Without the test that follows, the swim row
    // would replace the row the new state's Enter chose.
    FishApproachViewerState::CheckTransitions();
    if (owner->currentState == this && tidewren->AnimationNearEnd())
        tidewren->PlayRow(TidewrenRow::Swim, -1);
}

TidewrenChasePelletState::TidewrenChasePelletState(Tidewren* stateOwner)
    : FishChasePelletState(stateOwner, TidewrenState::ChasePellet), tidewren(stateOwner)
{
}

void TidewrenChasePelletState::Enter(const StateArgument& argument)
{
    // The fish's Enter goes first so that the values below replace its own. A draw of 0.5 gives a
    // gain of 3.5 and a timeout of 7.5.
    FishChasePelletState::Enter(argument);
    tidewren->PlayRow(TidewrenRow::Idle, 0);
    gain = 2.f + 3.f * RandomUnit();
    timeout = 5.f + 5.f * RandomUnit();
    arrival = radius = 0.3f;
    tidewren->tiltLimit = 0.2f;
}

TidewrenApproachPelletState::TidewrenApproachPelletState(Tidewren* stateOwner)
    : TidewrenStateBase(stateOwner, TidewrenState::ApproachPellet)
{
}

void TidewrenApproachPelletState::Enter(const StateArgument& argument)
{
    pellet = argument.pellet;
    // Cleared before the pellet is looked up, so that the early return leaves no slide over from
    // an earlier approach; Update then finds the pellet gone and ends the state.
    mover = LinearMover{};
    FoodPellet* target = g_FoodManager ? g_FoodManager->Resolve(pellet) : nullptr;
    if (!target)
        return;
    // The slide is aimed once, here, and Update does not aim it again, so the pellet must hardly
    // sink meanwhile.
    target->sinkSpeed = 0.001f;
    ++target->approachCount;
    const D3DXVECTOR3 mouth = owner->MouthPosition();
    // The mover carries the mouth, while the matrix holds the body's position. With the mouth at x
    // 3 and the body at x 2 the offset is 1, so a mover at 3.4 puts the body at 2.4.
    snoutOffset = mouth - owner->Position();
    mover.Start(mouth, target->position, 0.5f);
    tidewren->PlayRow(TidewrenRow::Snap, -1);
    tidewren->tiltLimit = 0.f;
}

void TidewrenApproachPelletState::Update(float dt)
{
    motion.SetSpeedLimit(0.05f);
    if (!g_FoodManager || !g_FoodManager->Resolve(pellet)) {
        End();
        return;
    }
    // The frame that finishes the slide still places the body, then falls through. The bite
    // therefore needs both the slide finished and the snap near its end, whichever comes last.
    if (mover.duration > 0.f) {
        const bool moving = mover.Update(dt);
        const D3DXVECTOR3 position = mover.current - snoutOffset;
        owner->world._41 = position.x;
        owner->world._42 = position.y;
        owner->world._43 = position.z;
        if (moving)
            return;
    }
    if (tidewren->AnimationNearEnd()) {
        StateArgument argument;
        argument.pellet = pellet;
        SetOwnerState(TidewrenState::BitePellet, argument);
    }
}

void TidewrenApproachPelletState::Exit() { owner->SetAimCurve(nullptr); }

TidewrenBitePelletState::TidewrenBitePelletState(Tidewren* stateOwner)
    : FishBitePelletState(stateOwner, TidewrenState::BitePellet), tidewren(stateOwner)
{
}

void TidewrenBitePelletState::Enter(const StateArgument& argument)
{
    FishBitePelletState::Enter(argument);
    tidewren->PlayRow(TidewrenRow::Idle, 0);
    tidewren->tiltLimit = 0.5f;
    // Added to the time the fish's Enter has set, so it has to come after that call.
    timer += 5.f;
}

void TidewrenBitePelletState::Update(float dt)
{
    FishBitePelletState::Update(dt);
    if (owner->currentState == this && tidewren->AnimationNearEnd())
        End();
}

TidewrenPokedState::TidewrenPokedState(Tidewren* stateOwner) : TidewrenStateBase(stateOwner, TidewrenState::Poked) {}

void TidewrenPokedState::Enter(const StateArgument&)
{
    tidewren->PlayRow(TidewrenRow::Startled, -1);
    tidewren->tiltLimit = 0.5f;
}

void TidewrenPokedState::Update(float)
{
    if (tidewren->AnimationNearEnd()) {
        End();
        return;
    }
    ApplyStandardForces(nullptr);
}

// The follow-the-feeder state records the chasing state's index.
TidewrenFollowFeederState::TidewrenFollowFeederState(Tidewren* stateOwner)
    : TidewrenStateBase(stateOwner, TidewrenState::ChasePellet)
{
}

void TidewrenFollowFeederState::Enter(const StateArgument&)
{
    tidewren->tiltLimit = 0.5f;
    counter = 5.f + 15.f * RandomUnit();
    gain = 2.5f + 2.5f * RandomUnit();
}

void TidewrenFollowFeederState::Update(float)
{
    // Leaving does not wait for a frame in which the other forces leave room.
    if (!FeedToolActive()) {
        End();
        return;
    }
    if (ApplyStandardForces(nullptr))
        return;
    // The cursor pointer needs no test here, since FeedToolActive returns false when it is null.
    g_FeedingCursor->TrackCursorTarget();
    if (!g_CreatureManager)
        return;
    float radius = 0.3f;
    owner->SeekPointFrom(g_CreatureManager->dropPoint, owner->MouthPosition(), radius, gain);
}

void TidewrenFollowFeederState::CheckTransitions()
{
    // Counts checks, not time: a counter of 5.5 runs out on the sixth check.
    counter -= 1.f;
    if (counter < 0.f)
        End();
    CheckFood();
}

TidewrenGoToDockState::TidewrenGoToDockState(Tidewren* stateOwner)
    : TidewrenStateBase(stateOwner, TidewrenState::GoToDock)
{
}

void TidewrenGoToDockState::Enter(const StateArgument& argument)
{
    dock = argument.dock;
    if (const DockPoint* point = g_DockPointList.Resolve(dock))
        dockPosition = point->Position();
    gain = 2.5f + 2.5f * RandomUnit();
    // Stands for "not measured yet": the timer is charged in full, and the zone's push is not
    // mistaken for one close to the dock.
    distance = 1e38f;
    timer = 20.f + 10.f * RandomUnit();
    owner->basePriority = 99.f;
    tidewren->tiltLimit = 0.1f;
}

void TidewrenGoToDockState::Update(float)
{
    const DockPoint* point = g_DockPointList.Resolve(dock);
    if (!point || point->occupancy == 0) {
        End();
        return;
    }
    if (!owner->IsNotAvoiding())
        return;
    const Creature* other = nullptr;
    // On a shared dock the neighbour is singled out for the school force; a tidewren alone there
    // passes null.
    if (point->occupancy >= 2)
        other = point->firstOccupant == tidewren ? point->secondOccupant : point->firstOccupant;
    if (owner->ApplySchoolForce(other))
        return;
    const D3DXVECTOR3 tail = tidewren->TailAnchor();
    // More than a body length away, the zone's push takes the whole frame. Nearer than that the
    // tidewren keeps seeking, since a dock inside a repelling zone could otherwise never be
    // reached.
    if (owner->ApplyZoneRepulsion()) {
        if (distance > 1.f)
            return;
        const BoxCorners& box = owner->worldCorners;
        float nearZ = box.corners[0].z, farZ = box.corners[0].z;
        for (const D3DXVECTOR3& corner : box.corners) {
            nearZ = std::min(nearZ, corner.z);
            farZ = std::max(farZ, corner.z);
        }
        // Level with the dock already: the zone's push must not carry it past in depth.
        if (dockPosition.z >= nearZ && dockPosition.z <= farZ) {
            motion.velocity.z = 0.f;
            motion.steering.z = 0.f;
        }
    }
    // Goes in as the arrival distance and comes back as the distance measured, which is kept for
    // the timer and for the test above.
    float radius = kArrival;
    if (owner->SeekPointFrom(dockPosition, tail, radius, gain)) {
        StateArgument argument;
        argument.dock = dock;
        // The anchored state holds the dock now; leaving here must not release it.
        dock = {};
        SetOwnerState(TidewrenState::Docked, argument);
        return;
    }
    distance = radius;
}

void TidewrenGoToDockState::CheckTransitions()
{
    // Patience is spent by distance: a body length or more costs 1 a check, a quarter of one only
    // 0.25, so a tidewren almost there gets four times as many checks.
    timer -= std::min(distance, 1.f);
    if (timer < 0.f)
        End();
    CheckFood();
}

void TidewrenGoToDockState::Exit()
{
    // Replaces the urge of at least 1 that CheckDock asked for, so the same urge does not send the
    // tidewren straight to another dock.
    owner->needs.roamUrge = RandomUnit();
    ReleaseDock(tidewren, dock);
}

TidewrenDockedState::TidewrenDockedState(Tidewren* stateOwner) : TidewrenStateBase(stateOwner, TidewrenState::Docked) {}

void TidewrenDockedState::Enter(const StateArgument& argument)
{
    dock = argument.dock;
    tidewren->dock = dock;
    if (const DockPoint* point = g_DockPointList.Resolve(dock))
        target = point->Position();
    owner->ResetMotion();
    tidewren->PlayRow(TidewrenRow::Anchor, 0);
    tidewren->dockStage = 1;
    // Below zero the checks return early, so not even food interrupts the settling: from -4, the
    // fourth check is the first to get through.
    restCounter = -(3.f + 2.f * RandomUnit());
    stayTime = 10.f + 20.f * RandomUnit();
    owner->basePriority = 999999.f;
    const D3DXVECTOR3 tail = tidewren->TailAnchor();
    // Measured before the target is shifted, because Exit needs the true gap. The target then
    // stops 0.15 short on the side the tail comes from: tail at z 1 and dock at z 2 give a gap of
    // 1 and a target of 1.85.
    zGap = target.z - tail.z;
    target.z += zGap > 0.f ? -0.15f : 0.15f;
    mover.Start(tail, target, 2.0f);
    tidewren->tiltLimit = 0.f;
}

void TidewrenDockedState::Update(float dt)
{
    const DockPoint* point = g_DockPointList.Resolve(dock);
    if (!point || point->occupancy == 0) {
        End();
        return;
    }
    // Sideways on, it turns to face along the tank's depth.
    const D3DXVECTOR3 forward = owner->Forward();
    // Turns until the heading is within about 27 degrees of the depth axis, either way along it.
    // Opposite headings need the same turn, so the sign of the product picks the direction.
    if (std::fabs(forward.x) > 0.5f * std::fabs(forward.z))
        MatrixRotateBasisY(owner->world, forward.x * forward.z > 0.f ? -dt : dt);
    if (tidewren->dockStage == 1) {
        // Placing the tail after the turn puts the tip back on the slide's path, wherever the turn
        // has swung it.
        if (mover.duration > 0.f) {
            mover.Update(dt);
            tidewren->PlaceTailAt(mover.current);
        }
        if (tidewren->AnimationNearEnd())
            tidewren->dockStage = 2;
    } else if (tidewren->AnimationNearEnd()) {
        tidewren->PlayRow(TidewrenRow::Anchored, -1);
    }
}

void TidewrenDockedState::CheckTransitions()
{
    restCounter += 1.f;
    if (restCounter < 0.f)
        return;
    if (CheckFood())
        return;
    // The counter passes zero when settling ends, so the stay does not include the settling
    // checks.
    if (restCounter > stayTime)
        End();
}

void TidewrenDockedState::Exit()
{
    owner->needs.roamUrge = RandomUnit();
    tidewren->PlayRow(TidewrenRow::Anchor, 1);
    tidewren->dockStage = 0;
    // Pushes back to the side it came from: a dock 1 deeper than the arriving tail gives a push of
    // -1 in z.
    motion.AddSteering(D3DXVECTOR3(0.f, 0.f, -zGap));
    ReleaseDock(tidewren, dock);
}
