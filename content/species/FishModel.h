// The model of a fish species built from its design: one root node carrying every vertex in the
// creature layout (the spine writes the blend weight and indices when a fish is made), the body subset
// (culled) and the fins subset (not culled), the point sets "mo" (the lower jaw), "ey" (both eyes),
// "pel" and "per" (the pectoral fins) and any fin ripples with their part controllers, and the painted
// body and fin textures. The box is the model's true extent, centred on the origin, the nose at its
// largest z.
#pragma once

#include "content/species/FishDesign.h"
#include "content/species/SpeciesModel.h"

#include <memory>

std::unique_ptr<SpeciesModel> BuildFish(const FishDesign& design);
