// What a fish does: cruising, going to a point, swimming up to the viewer, hunting a food pellet in
// three stages (chase it, approach it with the mouth, bite it), chasing another creature and fleeing
// from one. Each state sets the fish's goal force, speed limits and priority; the body swims where
// the steering points. Only cruising knows the fish's body; the others need what every creature has,
// and the tidewrens build some of theirs on them.
#pragma once

#include "aquarium/BehaviourState.h"
#include "core/LinearMover.h"

class Fish;
class PartPlayer;

// Slots of a fish's state table; 8 to 13 (pecking and the zone states) are never entered.
namespace FishStateIndex {
enum : int {
    Cruise = 0,
    GoToPoint = 1,
    ApproachViewer = 2,
    ChasePellet = 3,
    ApproachPellet = 4,
    BitePellet = 5,
    Chase = 6,
    Flee = 7,
};
}

// The state of that slot for the fish, or null for a slot without one.
BehaviourState* CreateFishState(Fish* owner, int stateIndex);

// Swims at its own pace, bobbing gently, with its school; now and then turns its body, or goes to the
// viewer.
class FishCruiseState : public BehaviourState {
public:
    FishCruiseState(Fish* fishOwner, int tableIndex);
    void Enter(const StateArgument& argument) override;
    void Update(float dt) override;
    void CheckTransitions() override;

    float cruiseSpeed = 0.f;
    float swayAmplitude = 0.f;
    float swayPhase = 0.f;
    float timer = 0.f;

private:
    Fish* fish;
};

// Heads for a point and stays there (the scatter command).
class FishGoToPointState : public BehaviourState {
public:
    using BehaviourState::BehaviourState;
    void Enter(const StateArgument& argument) override;
    void Update(float dt) override;

    float gain = 0.f;
    float arrival = 0.f;
    D3DXVECTOR3 point{0.f, 0.f, 0.f};
    bool arrived = false;
};

// Swims up to the front glass and bobs there for a while.
class FishApproachViewerState : public BehaviourState {
public:
    using BehaviourState::BehaviourState;
    void Enter(const StateArgument& argument) override;
    void Update(float dt) override;
    void CheckTransitions() override;
    // Towards the eye until pressed against the front glass, where the gain becomes 0 and the wait
    // begins.
    void Approach();

    float timer = 0.f;
    float gain = 0.f;  // 0 once at the glass
};

// Chases a pellet until the mouth is at it, slowing the pellet as the fish closes in.
class FishChasePelletState : public BehaviourState {
public:
    using BehaviourState::BehaviourState;
    void Enter(const StateArgument& argument) override;
    void Update(float dt) override;
    void Exit() override;

    PelletHandle pellet;
    float gain = 0.f;
    float timeout = 0.f;
    float arrival = 0.f;  // world units from the mouth that count as at the pellet
    float radius = 0.f;   // the seek's: the arrival, then the distance in body lengths
};

// The last stretch: the mouth opens and moves along a straight line onto the pellet.
class FishApproachPelletState : public BehaviourState {
public:
    using BehaviourState::BehaviourState;
    void Enter(const StateArgument& argument) override;
    void Update(float dt) override;
    void Exit() override;
    bool IsInterruptible() const override { return false; }

    PelletHandle pellet;
    LinearMover mover;
};

// Holds the pellet in its mouth, chewing, and then eats it or spits it out, smaller.
class FishBitePelletState : public BehaviourState {
public:
    using BehaviourState::BehaviourState;
    void Enter(const StateArgument& argument) override;
    void Update(float dt) override;
    void Exit() override;

    PelletHandle pellet;
    float timer = 0.f;
    bool eat = false;
    bool spitStarted = false;
    PartPlayer* mouth = nullptr;
    LinearMover spit;
};

// Chases another creature for a while; the target flees meanwhile.
class FishChaseState : public BehaviourState {
public:
    using BehaviourState::BehaviourState;
    void Enter(const StateArgument& argument) override;
    void Update(float dt) override;
    void Exit() override;
    bool IsInterruptible() const override { return false; }

    StateTimer chase;
};

// Flees from a chaser, dashing when its mouth comes near; ends when the chase does.
class FishFleeState : public BehaviourState {
public:
    using BehaviourState::BehaviourState;
    void Enter(const StateArgument& argument) override;
    void Update(float dt) override;
    void Exit() override;
    bool IsInterruptible() const override { return false; }
};
