// A creature with the plainest body, for the tests of the creature base and the creature manager: it
// swims along its velocity, turning its forward axis towards it, and keeps its body centre, collision
// box and mouth at its own placement. Its table holds a default state that cruises (the standard
// forces, the leader, a cruising speed) and a recording state for every other index. Also the box
// models it is shown with, and a fixture with a creature manager over the content's tank of water.
#pragma once

#include "aquarium/Creature.h"
#include "aquarium/CreatureManager.h"
#include "aquarium/SceneBox.h"
#include "models/MeshFrame.h"
#include "tests/models/ModelFixture.h"

#include <memory>

namespace tw::test {

// A state that counts what happens to it and keeps what it was entered with.
class RecordingState : public BehaviourState {
public:
    using BehaviourState::BehaviourState;

    void Enter(const StateArgument& a) override
    {
        ++entered;
        argument = a;
        partner = a.creature;
        owner->basePriority = enterPriority;
    }
    void Resume() override { ++resumed; }
    void Update(float) override { ++updates; }
    void CheckTransitions() override { ++checks; }
    void Exit() override { ++exited; }
    bool IsInterruptible() const override { return interruptible; }

    int entered = 0, resumed = 0, updates = 0, checks = 0, exited = 0;
    bool interruptible = true;
    float enterPriority = 0.f;
    StateArgument argument;
};

// The default state: what a cruising creature adds each frame.
class TestCruiseState : public RecordingState {
public:
    using RecordingState::RecordingState;

    void Update(float dt) override
    {
        RecordingState::Update(dt);
        if (ApplyStandardForces(nullptr) || owner->ApplyLeaderFollow())
            return;
        motion.Accelerate(cruiseSpeed);
    }

    float cruiseSpeed = 0.4f;
};

class TestCreature : public Creature {
public:
    static constexpr int kStates = 8;

    TestCreature(int32_t species, MeshFrame* shownModel, FishAttributes* attributeRecord);

    void UpdateDerived() override;
    void Update(float dt) override;
    Creature* Clone() const override;
    void SetState(int stateIndex, const StateArgument& argument) override;
    void OnPoked() override { ++pokes; }
    void Draw() override { drawnAt = s_draws++; }

    RecordingState* State(int stateIndex) const { return static_cast<RecordingState*>(states[uint32_t(stateIndex)]); }

    int pokes = 0;
    int updatedAt = -1;  // the value of s_updates when it last updated
    int drawnAt = -1;    // the value of s_draws when it was last drawn
    static inline int s_updates = 0;
    static inline int s_draws = 0;
};

// A box model centred on the origin, length along z, with a point set "mo" of one point at the nose.
std::unique_ptr<MeshFrame> MakeBodyModel(float length, float height, float width);

// The content's tank: 10 wide, 6 high, 4 deep, the front glass at z = 0.
SceneBox OceanBox();
D3DXMATRIX Placement(const D3DXVECTOR3& position, float yaw = 0.f);

// A manager over the tank's water and a body model 1 long, 0.3 high, 0.15 wide.
class CreatureFixture : public ModelFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    TestCreature* Add(const D3DXVECTOR3& position, float yaw = 0.f, int32_t species = 10403,
                      FishAttributes* attributes = nullptr);

    std::unique_ptr<MeshFrame> model_;
    std::unique_ptr<CreatureManager> manager_;
    SceneBox ocean_;
};

}  // namespace tw::test
