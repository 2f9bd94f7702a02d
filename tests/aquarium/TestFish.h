// A small fish made the way species are made, for the fish's tests: a lofted body along +z with a
// tail, a dorsal and two pectoral fins, in the 40-byte fish layout with blend fields, a painted body
// and fin texture, the point sets "mo", "ey", "pel", "per" with their part controllers; and a fixture
// that caches it and has the fish effects loaded.
#pragma once

#include "aquarium/CreatureManager.h"
#include "aquarium/Fish.h"
#include "aquarium/FishAttributes.h"
#include "aquarium/SceneBox.h"
#include "models/ModelWriter.h"
#include "models/PointSetList.h"
#include "render/EffectFile.h"
#include "render/FrameTimer.h"
#include "tests/models/ModelFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace tw::test {

// A species that swims with a clear tail beat.
FishAttributeBlock TestFishAttributes();

// The model node (nose at +length/2, tail fin tip at -length/2) and the point sets it refers to.
struct TestFishModel {
    explicit TestFishModel(float length = 1.f);

    ModelNode node;
    PointSetList pointSets;
};

class FishFixture : public ModelFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The test fish's archive ("m8" and its textures, with the body's normal map when asked) read into
    // the mesh cache under name.
    MeshFrame* CachedFish(const char* name, bool normalMapped);
    // A fish of the test model and attributes, drawn by the fixture's fish effect.
    std::unique_ptr<Fish> MakeFish(bool normalMapped = false);

    FishAttributes attributes_{10401};
    EffectFile fishEffect_;
};

// Test fish in a creature manager over the content's tank of water (10 wide, 6 high, 4 deep, the front
// glass at z = 0), with its pool of food pellets.
class FishTankFixture : public FishFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fish at the position heading along yaw (0: +z, away from the viewer) in the tank.
    Fish* Add(const D3DXVECTOR3& position, float yaw);
    // The manager's frames of dt over the given time; stops early when done returns true.
    template <typename Done>
    bool RunUntil(float seconds, Done done, float dt = 1.f / 60)
    {
        for (float t = 0.f; t < seconds; t += dt) {
            g_FrameTimer.frameTime = dt;
            g_FrameTimer.runTime += dt;
            manager_->Update(dt);
            if (done())
                return true;
        }
        return false;
    }
    void Run(float seconds, float dt = 1.f / 60)
    {
        RunUntil(seconds, [] { return false; }, dt);
    }

    std::unique_ptr<CreatureManager> manager_;
    SceneBox ocean_;
};

}  // namespace tw::test
