// The six fish of the default content, each made from nothing by code:
//   10201 a silver angelfish: tall disc body, long trailing dorsal and anal fins, vertical black bars;
//   10403 a cardinal tetra (schooling): small and slender, forked tail, a blue line over red;
//   10202 a sunset veiltail: long-finned, a veil tail, deep orange to white;
//   10301 a spotted puffer: round body, small fins, big eyes, yellow with dark spots;
//   10404 a tail-spot tetra (schooling): small, silver-green, a black spot at the tail;
//   10501 an olive ribbon eel: long, bending in more places, a ribbon fin along the back, pale mottling.
#pragma once

#include "content/species/FishDesign.h"

#include <vector>

std::vector<FishDesign> DefaultFishDesigns();
