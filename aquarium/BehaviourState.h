// One behaviour of a creature (cruising, chasing a pellet, fleeing, docking...): a state of the
// creature's state table that sets its goal force, speeds and priority every frame and decides at
// each needs check whether to hand over to another state. Also the checks that every kind of
// creature shares, and the time-limited counter the states use.
#pragma once

#include "aquarium/DockPoint.h"
#include "aquarium/FoodManager.h"
#include "platform/d3dx9/d3dx9math.h"

class Creature;
struct CreatureMotion;

// What a state is entered with; each state reads the members it needs.
struct StateArgument {
    PelletHandle pellet;          // the pellet chased, approached or bitten
    Creature* creature = nullptr;  // the chase's target, or the chaser of a fleeing creature
    float time = 0.f;              // seconds of a chase; 0 draws one
    float gain = 0.f;              // of the seek towards point
    float arrival = 0.f;           // body lengths from point that count as arrived
    D3DXVECTOR3 point{0.f, 0.f, 0.f};
    DockHandle dock;
};

// Indices of the states that the shared checks and the creature manager ask for; the others belong
// to each kind of creature.
namespace CreatureState {
enum : int {
    Default = 0,
    GoToPoint = 1,
    ApproachViewer = 2,
    ChasePellet = 3,
    Chase = 6,
    Flee = 7,
};
}

// Creatures now in a pellet-chasing state, of every kind.
extern int g_PelletChasers;

class BehaviourState {
public:
    // index -1 while a state exits, so that a partner's exit does not come back to it.
    static constexpr int kExiting = -1;

    BehaviourState(Creature* stateOwner, int tableIndex);
    BehaviourState(const BehaviourState&) = delete;
    BehaviourState& operator=(const BehaviourState&) = delete;
    virtual ~BehaviourState() = default;

    virtual void Enter(const StateArgument& argument) { (void)argument; }
    virtual void Resume() {}
    virtual void Update(float dt) { (void)dt; }
    // At each needs check (every 1 to 2 seconds).
    virtual void CheckTransitions() {}
    virtual void Exit() {}
    virtual bool IsInterruptible() const { return true; }

    // The owner's SetState.
    virtual void SetOwnerState(int stateIndex, const StateArgument& argument);
    // Back to the owner's previous state (the default one).
    virtual void End();
    // A good mood sends the owner to the viewer.
    virtual bool CheckMood();
    // Zones are visited only by creatures of a zone key other than 0, and none has one.
    virtual bool CheckZone();
    // A hungry owner that finds a pellet ahead starts chasing it, unless pellets are so few that
    // two chasers already share each one drawn.
    virtual bool CheckFood();
    // Crowding sours the mood; a sour enough owner chases its strongest available neighbour.
    virtual bool CheckNeighbours(bool otherSpeciesOnly, float moodLimit, float chaseTime);
    virtual void StartChase(Creature* target, float chaseTime);

    // The forces that come before any goal, in their order: nothing while the owner is pushed off an
    // obstacle, then the zones, the school (without the excluded creature) and the walls. True as soon
    // as the steering is saturated (or the obstacle push stands alone): nothing more is added then.
    bool ApplyStandardForces(const Creature* excluded);

    int index;
    Creature* owner;
    CreatureMotion& motion;
    // The creature this state chases or flees from, kept here by the states that have one, so that
    // the state ends when that creature leaves the tank.
    Creature* partner = nullptr;
};

// A state's timer: elapsed grows by dt up to the limit and stays there.
struct StateTimer {
    float elapsed = 0.f;
    float limit = 0.f;

    void Advance(float dt);
    bool Reached() const { return elapsed >= limit; }
};
