// The behaviours of a tidewren: idling, swimming to a point or up to the viewer, hunting a pellet in
// three stages, being startled, following the feeding cursor, and (the first kind) swimming to a dock,
// anchoring there by the tail, resting and letting go. Each state also chooses which animation row
// plays and how far the body may lean.
#pragma once

#include "aquarium/BehaviourState.h"
#include "aquarium/FishStates.h"
#include "core/LinearMover.h"

class Tidewren;

// The state's owner as the tidewren it is.
class TidewrenStateBase : public BehaviourState {
public:
    TidewrenStateBase(Tidewren* stateOwner, int tableIndex);

    Tidewren* tidewren;
};

// State 0: swimming about at a cruising speed, bobbing up and down, with idle gestures and then
// swimming animations; from here the tidewren goes for food, for a dock, to the viewer or after the
// feeding cursor.
class TidewrenIdleState : public TidewrenStateBase {
public:
    explicit TidewrenIdleState(Tidewren* stateOwner);

    void Enter(const StateArgument& argument) override;
    void Resume() override;
    void Update(float dt) override;
    void CheckTransitions() override;
    // A first-kind tidewren that longs to roam takes the nearest free dock other than the last one.
    bool CheckDock();

    float cruiseSpeed = 0.f;
    float swayAmplitude = 0.f;
    float swayPhase = 0.f;
    float animationTimer = 0.f;
    DockHandle lastDock;
};

// State 1: as the fish's, swimming meanwhile.
class TidewrenGoToPointState : public FishGoToPointState {
public:
    explicit TidewrenGoToPointState(Tidewren* stateOwner);

    void Enter(const StateArgument& argument) override;
    void CheckTransitions() override;

    Tidewren* tidewren;
};

// State 2: up to the front glass, swimming, and waiting there still for a while.
class TidewrenApproachViewerState : public FishApproachViewerState {
public:
    explicit TidewrenApproachViewerState(Tidewren* stateOwner);

    void Enter(const StateArgument& argument) override;
    void Update(float dt) override;
    void CheckTransitions() override;

    Tidewren* tidewren;
};

// State 3: as the fish's chase, with a tidewren's eagerness and patience, and the mouth arriving
// within a fixed reach of the pellet.
class TidewrenChasePelletState : public FishChasePelletState {
public:
    explicit TidewrenChasePelletState(Tidewren* stateOwner);

    void Enter(const StateArgument& argument) override;

    Tidewren* tidewren;
};

// State 4: the snout slides onto the pellet while the snapping animation plays; then the bite.
class TidewrenApproachPelletState : public TidewrenStateBase {
public:
    explicit TidewrenApproachPelletState(Tidewren* stateOwner);

    void Enter(const StateArgument& argument) override;
    void Update(float dt) override;
    void Exit() override;
    bool IsInterruptible() const override { return false; }

    PelletHandle pellet;
    D3DXVECTOR3 snoutOffset{0.f, 0.f, 0.f};  // world mouth point - position at the start
    LinearMover mover;
};

// State 5: as the fish's bite, chewing longer, until the bite's animation ends.
class TidewrenBitePelletState : public FishBitePelletState {
public:
    explicit TidewrenBitePelletState(Tidewren* stateOwner);

    void Enter(const StateArgument& argument) override;
    void Update(float dt) override;

    Tidewren* tidewren;
};

// State 6: startled by a poke, until the startled animation ends.
class TidewrenPokedState : public TidewrenStateBase {
public:
    explicit TidewrenPokedState(Tidewren* stateOwner);

    void Enter(const StateArgument& argument) override;
    void Update(float dt) override;
};

// State 7 (records 3): the mouth follows the point where the feeding tool would drop food, while the
// tool is in the user's hand, for a number of checks.
class TidewrenFollowFeederState : public TidewrenStateBase {
public:
    explicit TidewrenFollowFeederState(Tidewren* stateOwner);

    void Enter(const StateArgument& argument) override;
    void Update(float dt) override;
    void CheckTransitions() override;

    float counter = 0.f;
    float gain = 0.f;
};

// State 8: swimming tail first to the dock the idle state took, giving up after a while.
class TidewrenGoToDockState : public TidewrenStateBase {
public:
    static constexpr float kArrival = 0.15f;  // body lengths from the tail tip to the dock

    explicit TidewrenGoToDockState(Tidewren* stateOwner);

    void Enter(const StateArgument& argument) override;
    void Update(float dt) override;
    void CheckTransitions() override;
    void Exit() override;

    DockHandle dock;  // held; none once handed on to the anchored state
    D3DXVECTOR3 dockPosition{0.f, 0.f, 0.f};
    float gain = 0.f;
    float distance = 0.f;  // body lengths from the tail tip to the dock, as last measured
    float timer = 0.f;
};

// State 9: the tail tip slides onto the dock while the tail curls round it; then resting there,
// turned to face along the tank's depth, until hunger or the stay's end lets go.
class TidewrenDockedState : public TidewrenStateBase {
public:
    explicit TidewrenDockedState(Tidewren* stateOwner);

    void Enter(const StateArgument& argument) override;
    void Update(float dt) override;
    void CheckTransitions() override;
    void Exit() override;

    DockHandle dock;
    D3DXVECTOR3 target{0.f, 0.f, 0.f};  // where the tail tip is placed
    float restCounter = 0.f;  // checks; negative while settling
    float stayTime = 0.f;     // checks
    float zGap = 0.f;         // dock z - tail tip z on arrival
    LinearMover mover;
};

// Releases the tidewren's hold of the dock (nothing for a dock of an earlier list or one it does not
// hold) and forgets it.
void ReleaseDock(Tidewren* tidewren, DockHandle& dock);
