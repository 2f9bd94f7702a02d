// The skinned model of a tidewren species built from its design: the root node carries every vertex
// (position, one blend weight and the palette slots of its two bones, normal, texture coordinate: 40
// bytes), the body subset (culled) and the fins subset (not culled), each drawn with its own bone
// combination of all nine bones in bone order, and the skin block; under it the frames "B01".."B04" and
// "T01".."T04", each at its joint. The point sets: "mo" (the snout's tip, flaring open), "ey" (the
// eyes), "pel" and "per" (the pectoral fins) and the fins' ripples; and the sets of its kind's pool.
#pragma once

#include "content/species/SpeciesModel.h"
#include "content/species/TidewrenDesign.h"

#include <memory>

// XYZB2 | LASTBETA_UBYTE4 | NORMAL | TEX1: the weight of the first bone, the two bones' slots.
constexpr DWORD kTidewrenFvf = 0x1118;
// "Scene_Root" and the eight frames.
constexpr int kTidewrenBones = 1 + kTidewrenFrames;

std::unique_ptr<SpeciesModel> BuildTidewren(const TidewrenDesign& design);

// The bone each frame of kTidewrenFrameNames hangs from (0 the root, else 1 + its frame's index).
int TidewrenParentBone(int frame);
