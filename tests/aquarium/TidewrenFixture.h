// Tidewrens of the test rig in a tank of the content's size (10 wide, 6 high, 4 deep, the front glass
// at z = 0) run by a creature manager, with both kinds' pools, food, docks and a feeding cursor that
// the test holds.
#pragma once

#include "aquarium/CreatureManager.h"
#include "aquarium/DockPoint.h"
#include "aquarium/FeedingCursor.h"
#include "aquarium/FishAttributes.h"
#include "aquarium/SceneBox.h"
#include "aquarium/Tidewren.h"
#include "models/ANAnimSet.h"
#include "models/ANAnimSetList.h"
#include "tests/aquarium/TidewrenRig.h"
#include "tests/models/ModelFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace tw::test {

// The feeding tool as the test sets it: the drop point under the "cursor" is wherever the test puts it.
class TestFeedingCursor : public FeedingCursor {
public:
    bool IsFeedToolActive() const override { return active; }
    void TrackCursorTarget() override
    {
        ++tracked;
        if (g_CreatureManager)
            g_CreatureManager->dropPoint = dropPoint;
    }

    bool active = false;
    D3DXVECTOR3 dropPoint{0.f, 0.f, 0.f};
    int tracked = 0;
};

class TidewrenFixture : public ModelFixture {
protected:
    static constexpr float kStep = 1.f / 30.f;

    void SetUp() override;
    void TearDown() override;
    // Where a test draws on a device of its own: made before the rig is, released after it.
    virtual void MakeDevice() {}
    virtual void ReleaseDevice() {}

    // A tidewren of the kind (its own model for each kind), rigged from the kind's pool, at scale 1,
    // placed at position facing yaw (0: +z), in the manager's list.
    Tidewren* Add(int kind, const D3DXVECTOR3& position, float yaw = 0.f);
    // Docks at the given places, collected as a tank load does.
    void SetDocks(const std::vector<D3DXVECTOR3>& places);
    // The manager's frames for that long; stops early when until answers true (checked every frame).
    template <typename Until>
    bool RunUntil(float seconds, Until until)
    {
        for (float t = 0.f; t < seconds; t += kStep) {
            manager_->Update(kStep);
            if (until())
                return true;
        }
        return false;
    }
    void Run(float seconds)
    {
        RunUntil(seconds, [] { return false; });
    }

    // A tidewren's record: a slow swimmer, as the species give it.
    FishAttributes attributes_{10103};
    std::unique_ptr<MeshFrame> models_[2];
    ANAnimSetList pools_[2];
    std::unique_ptr<CreatureManager> manager_;
    SceneBox ocean_;
    SceneBoxList docks_;
    TestFeedingCursor cursor_;
};

// The state a tidewren is in by its table entry (the follow-the-feeder state records another index).
int TableIndexOf(const Tidewren* tidewren);

}  // namespace tw::test
