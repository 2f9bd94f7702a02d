/*
 * Weights a school's members at random, favours one as leader and averages where they face. Update
 * counts down the leader's term, which starts at 0, so the first positive dt runs PickLeader. The
 * leader is a plain pointer and has to stay alive until the next pick.
 */
#include "aquarium/FishSchool.h"

#include "aquarium/Creature.h"
#include "aquarium/RandomValues.h"

#include <algorithm>
#include <cmath>

FishSchool::FishSchool(int32_t species, float pull, float range) : speciesId(species), pullWeight(pull), rangeFactor(range)
{
}

void FishSchool::PickLeader()
{
    weightSum = 0.f;
    weightScale = kWeightScale;
    leaderTimer = RandomAround(20.f, 10.f);
    const int n = members.count;
    if (n == 0) {
        leader = nullptr;
        return;
    }
    // A draw of rand()'s largest value gives n itself; every index is kept below n.
    const auto pick = [n] { return std::min(int(std::floor(RandomUnit() * float(n))), n - 1); };
    Creature* candidate = members[uint32_t(pick() < n - 1 ? pick() : n - 1)];
    for (Creature* member : members) {
        member->schoolWeight = (0.4f + 0.2f * RandomUnit()) * 1.2f;
        weightSum += member->schoolWeight;
        if (member->obstacleContactTime < candidate->obstacleContactTime)
            candidate = member;
    }
    leader = candidate;
    // Three members at 0.6 sum to 1.8, so the leader gets 3.6 and weightSum ends at 5.4.
    leader->schoolWeight = 2.f * weightSum;
    weightSum += leader->schoolWeight;
}

void FishSchool::Update(float dt)
{
    leaderTimer -= dt;
    if (leaderTimer < 0.f)
        PickLeader();
    if (!leader)
        return;
    leaderPosition = leader->bodyCentre;
    D3DXVECTOR3 sum(0.f, 0.f, 0.f);
    for (const Creature* member : members)
        sum += member->schoolWeight * member->Forward();
    heading = weightSum != 0.f ? sum / weightSum : D3DXVECTOR3(0.f, 0.f, 0.f);
    if (rangeFactor != 0.f) {
        // Members facing opposite ways cancel out, so a scattered school has a short mean and a
        // weak alignWeight. The length is taken before the heading is normalised.
        const float l = D3DXVec3Length(&heading);
        alignWeight = rangeFactor * l;
        if (l != 0.f)
            heading /= l;
    }
}
