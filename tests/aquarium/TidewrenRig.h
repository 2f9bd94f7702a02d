// The small tidewren of the tests, made the way a species archive holds one: an upright banded body
// with a curled tail, a snout and a dorsal fin, skinned to the frames "B01".."B04" (body to head) and
// "T01".."T04" (tail, the tip straight below the origin), at most three influences, one bone
// combination per subset, a mouth point group at the snout's tip and painted textures; and animation
// pools whose sets are named by their rows, with the anchoring sets holding the tail tip still.
#pragma once

#include "models/ANAnimSet.h"
#include "models/ANAnimSetList.h"
#include "models/MeshFrame.h"
#include "tests/support/TempFolder.h"

#include <memory>
#include <string>

namespace tw::test {

namespace TidewrenRig {

constexpr float kTipHeight = -0.72f;  // of "T04" at rest
constexpr float kHeight = 1.56f;      // tail tip to crown

// The sets of a pool in pool order, and which of them loop. Kind 2 has no anchoring sets (B, F).
struct SetInfo {
    const char* name;
    bool loops;
    float period;  // seconds
};
inline constexpr SetInfo kSets[] = {
    {"M1", false, 2.0f}, {"N1", false, 2.4f}, {"A1", true, 1.2f},  {"G1", true, 1.6f},
    {"B0", false, 2.0f}, {"B1", false, 1.6f}, {"C1", false, 0.8f}, {"H1", false, 0.9f},
    {"D1", false, 1.0f}, {"I1", false, 1.2f}, {"F1", true, 3.0f},  {"F2", false, 2.5f},
};
bool InPool(const SetInfo& set, int kind);

// The model with its textures, read from an archive written into folder (the caller owns it; it is not
// in the mesh cache). Null when it cannot be had.
std::unique_ptr<MeshFrame> MakeModel(const TempFolder& folder);
// The sets of the kind's pool, in pool order.
void FillPool(ANAnimSetList& pool, int kind);
// One set of the rig's skeleton: the pose its name gives (the rest pose for a name not above), keyed
// over its period, looping or played once.
ANAnimSet* MakeSet(const SetInfo& info);

}  // namespace TidewrenRig

}  // namespace tw::test
