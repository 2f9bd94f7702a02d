// The two tidewrens of the default content:
//   10103 the ochre tidewren (kind 1, anchors its tail at docks): upright, leaning forward, a curled
//         tail, a long snout, a small dorsal fin; ochre with dark bands;
//   10109 the leafy tidewren (kind 2, never docks): slimmer, leafy skin flaps along the body;
//         green-brown.
#pragma once

#include "content/species/TidewrenDesign.h"

#include <vector>

std::vector<TidewrenDesign> DefaultTidewrenDesigns();
