// A school: the creatures of one schooling species, one of them the leader that the others follow.
// The heading is the members' weighted mean direction; the leader changes every 10 to 30 seconds,
// going to the member that touched obstacles least.
#pragma once

#include "core/DynArray.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

class Creature;

class FishSchool {
public:
    static constexpr float kWeightScale = 1.2f;

    FishSchool(int32_t species, float pullWeight, float rangeFactor);

    // New member weights and a new leader with a new term.
    void PickLeader();
    // The leader's term runs down; the leader's position and the heading are brought up to date.
    void Update(float dt);

    DynArray<Creature*> members;  // not owned
    int32_t speciesId;
    float pullWeight;
    float rangeFactor;
    float alignWeight = 0.f;
    float weightSum = 0.f;
    float weightScale = kWeightScale;
    D3DXVECTOR3 heading{0.f, 0.f, 0.f};
    D3DXVECTOR3 leaderPosition{0.f, 0.f, 0.f};
    float leaderTimer = 0.f;
    Creature* leader = nullptr;
};
