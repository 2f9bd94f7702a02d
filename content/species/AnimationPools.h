// The animation pools "Fish\ASPool1.vmf" and "Fish\ASPool2.vmf": the sets that pose the skeletons of
// the first and the second kind of tidewren, one ".ami" entry each, named by one row letter and digits
// ("M" first: the set a new controller starts with). Each set keys every frame of the skeleton, the
// root under "Scene_Root", and none loops, since the states wait for their ends.
//   M, N  idle gestures; the bite ends on "M1"          A, G  swimming
//   C, H  the snap at a pellet                          D, I  startled by a poke
//   B0    the tail curls round a dock (kind 1)          B1    it lets go again
//   F     resting while anchored, the tail still curled
// Every set starts and ends on the rest pose, except B0 (it ends curled), F (curled throughout) and B1
// (it starts curled); while anchored, "T04" keeps its place, since the tip holds the tidewren on its
// dock. The second kind never docks and has no B or F sets.
#pragma once

#include "content/common/AnimationSetWriter.h"
#include "content/species/TidewrenDesign.h"

#include <string>
#include <vector>

// The sets of the pool for the design's kind, in pool order.
std::vector<AnimationSetKeys> TidewrenPoolSets(const TidewrenDesign& design);
// The pool's file name: "ASPool" + kind + ".vmf".
std::string PoolFileName(int kind);
// Writes the pool archive at path; false, with the reason in error, when a set or the file cannot be.
bool WritePool(const std::vector<AnimationSetKeys>& sets, const std::string& path, std::string& error);
