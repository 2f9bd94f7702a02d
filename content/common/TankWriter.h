// The tank archive's own entries: "Model.info" (the model names and the object records), "SeaSet.AN"
// (the whole parameter block) and the marker-box entry, exactly as the tank scene reads them.
#pragma once

#include "aquarium/SceneBox.h"
#include "aquarium/TankParams.h"

#include <cstdint>
#include <string>
#include <vector>

struct Blob;

// One object record of "Model.info": version 1, then the type (0 lets the model decide), the model's
// index into the names, the world matrix, the object's name (empty for none), the one-byte block with
// the draw-last flag and, for water-shadow objects (type 12), their two values.
struct TankObjectRecord {
    static constexpr uint8_t kWaterShadowType = 12;

    uint8_t type = 0;
    uint16_t model = 0;
    D3DXMATRIX world = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    std::string name;
    bool drawLast = false;
    float waterShadow[2] = {0, 0};
};

// The model names (file names without extension) and the records; null when a count or a name does
// not fit its field or a record names a model past the list.
Blob* WriteModelInfo(const std::vector<std::string>& models, const std::vector<TankObjectRecord>& objects);

// Always the full 112 bytes.
Blob* WriteTankParams(const TankParams& params);

// The boxes with their values and tags; null when a name does not fit its 59 bytes with its NUL or a
// tag key its 7 characters.
Blob* WriteSceneBoxes(const SceneBoxList& boxes);
