// The headless device with the shared and model effects, a tank scene and its camera, and tank
// archives written the way the content makers write them: models through the model writer,
// "Model.info" through its writer, "SeaSet.AN" and the marker boxes through the tank writer.
#pragma once

#include "aquarium/ModelInfo.h"
#include "aquarium/SceneBox.h"
#include "aquarium/TankParams.h"
#include "aquarium/TankScene.h"
#include "render/Camera.h"
#include "tests/models/ModelFixture.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw::test {

struct BoxSpec {
    std::string name;
    D3DXVECTOR3 centre;
    D3DXVECTOR3 size;
};

// Everything a tank archive may hold; a missing part is left out of the archive.
struct TankSpec {
    std::vector<std::pair<std::string, ModelNode>> models;  // named without ".vmf"
    std::optional<std::string> modelInfo;                   // the entry's bytes
    bool withModelArchive = true;
    std::optional<std::string> seaSet;
    std::optional<std::vector<BoxSpec>> boxes;
};

// A placement at (x, y, z).
D3DXMATRIX At(float x, float y, float z);
// A box of opaque faces, one subset, white.
ModelNode BoxModel(const D3DXVECTOR3& min, const D3DXVECTOR3& max);
// A vertical quad facing -z at depth z, from (x0, y0) to (x1, y1), as a subset of its own with a
// translucent (or opaque) material of its own.
void AddPane(ModelNode& node, float x0, float y0, float x1, float y1, float z, bool translucent, D3DCOLOR colour);
// The whole record of a lit, camera-facing tank: eye in front of the origin, light from above.
TankParams SampleTankParams();
std::string BytesOfParams(const TankParams& params);
std::string BytesOf(const ModelInfoWriter& writer);

class TankFixture : public ModelFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes "Scene/<name>.vmf" into the program folder; returns the path the scene loads it by
    // (without the extension).
    std::string WriteTank(const std::string& name, const TankSpec& spec);
    // The camera placed as the tank's parameters say, over the ocean box, on the whole back buffer.
    void PlaceCamera();

    TankScene scene_;
    std::unique_ptr<TankCamera> camera_;
};

}  // namespace tw::test
