// Two of the tank archive's own entries, exactly as the tank scene reads them: "SeaSet.AN" (the whole
// parameter block) and the marker-box entry. "Model.info" has its writer beside its reader
// (aquarium/ModelInfo.h).
#pragma once

#include "aquarium/SceneBox.h"
#include "aquarium/TankParams.h"

struct Blob;

// Always the full 112 bytes.
Blob* WriteTankParams(const TankParams& params);

// The boxes with their values and tags; null when a name does not fit its 59 bytes with its NUL or a
// tag key its 7 characters.
Blob* WriteSceneBoxes(const SceneBoxList& boxes);
