/*
 * Holds the checks shared by creature states, which turn the owner's needs into a change of state.
 * Each check returns true once it has asked for a new state. The steering forces are tried in a
 * fixed order, and the first that reports true ends the chain.
 */
#include "aquarium/BehaviourState.h"

#include "aquarium/Creature.h"
#include "aquarium/RandomValues.h"

#include <algorithm>

int g_PelletChasers = 0;

BehaviourState::BehaviourState(Creature* stateOwner, int tableIndex)
    : index(tableIndex), owner(stateOwner), motion(stateOwner->motion)
{
}

void BehaviourState::SetOwnerState(int stateIndex, const StateArgument& argument)
{
    owner->SetState(stateIndex, argument);
}

void BehaviourState::End() { owner->ReturnToPreviousState(); }

bool BehaviourState::CheckMood()
{
    if (!(owner->needs.mood > 1.f))
        return false;
    SetOwnerState(CreatureState::ApproachViewer, {});
    return true;
}

bool BehaviourState::CheckZone() { return false; }

bool BehaviourState::CheckFood()
{
    // With 3 pellets drawn the check still passes at 6 chasers and refuses at 7.
    if (!g_FoodManager || 2 * g_FoodManager->drawnCount < g_PelletChasers)
        return false;
    const CreatureNeeds& needs = owner->needs;
    if (needs.hungerRate == 0.f || !(needs.hunger >= 0.8f))
        return false;
    FoodPellet* pellet = owner->FindPellet();
    if (!pellet)
        return false;
    StateArgument argument;
    argument.pellet = g_FoodManager->HandleOf(pellet);
    SetOwnerState(CreatureState::ChasePellet, argument);
    return true;
}

bool BehaviourState::CheckNeighbours(bool otherSpeciesOnly, float moodLimit, float chaseTime)
{
    const int n = owner->neighbours.count;
    // The loss grows with the crowd: temper 1, a draw of 0.03, magnitude 1 and 4 neighbours take
    // 0.12 off the mood.
    if (n > 0)
        owner->needs.mood -= owner->needs.temper * RandomAround(0.03f, 0.01f) * motion.magnitude * float(n);
    if (!(owner->needs.mood < moodLimit))
        return false;
    // A sour mood alone changes nothing; without a suitable neighbour the owner stays in its
    // state.
    const NeighbourEntry* strongest = owner->StrongestNeighbour(otherSpeciesOnly, true);
    if (!strongest)
        return false;
    StartChase(strongest->creature, chaseTime);
    return true;
}

void BehaviourState::StartChase(Creature* target, float chaseTime)
{
    StateArgument argument;
    argument.creature = target;
    argument.time = chaseTime;
    SetOwnerState(CreatureState::Chase, argument);
}

bool BehaviourState::ApplyStandardForces(const Creature* excluded)
{
    if (!owner->IsNotAvoiding())
        return true;
    return owner->ApplyZoneRepulsion() || owner->ApplySchoolForce(excluded) || owner->ApplyWallAvoidance();
}

void StateTimer::Advance(float dt)
{
    // A timer whose limit was lowered below its elapsed time keeps that time, and a limit of 0
    // counts as reached at once.
    if (elapsed >= limit)
        return;
    elapsed = std::min(elapsed + dt, limit);
}
