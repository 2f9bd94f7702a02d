// The aquarium's creature manager as the application calls it, with the fish catalogue's face.
// Header-only until the creature manager is built: the catalogue keeps its slots, but no slot makes a
// creature yet, so there is nothing to move, place or draw.
#pragma once

#include "aquarium/FishCatalogue.h"
#include "core/DynArray.h"
#include "platform/d3d9/d3d9.h"

class SceneBox;
class SceneBoxList;
class SceneObject;

// The shapes the creatures steer around, one per obstacle object of the tank.
class ObstacleList {
public:
    void Rebuild(const DynArray<SceneObject*>&) {}
};

class AquariumCreatures : public FishCatalogue {
public:
    AquariumCreatures() { filePrefix = "TW"; }

    HRESULT InitDeviceObjects() { return S_OK; }
    void RestoreDeviceObjects() {}
    void InvalidateDeviceObjects() {}
    void DeleteDeviceObjects() {}

    void Update(float) {}
    // The draw list far to near, its cursor at the start.
    void SortForDrawing() {}
    void UpdateVisibility() {}
    // From the cursor, every creature deeper than depth.
    void DrawUpToDepth(float) {}
    void ResetDrawCursor() {}
    void DrawAllVisible() {}
    // The food pellets.
    void DrawFood(bool) {}
    // After every tank load: the water box (or none) and the marker boxes, whose "Tree" boxes are zones.
    void SetTank(const SceneBox*, const SceneBoxList&) {}
    // A creature chosen with the select tool is followed.
    bool IsFollowing() const { return false; }

    ObstacleList obstacles;
};
