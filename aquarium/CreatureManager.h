// Every animal of the tank and its frame: placing the creatures in the water of the current tank,
// schools of one species, neighbour pairs, the update in order of urgency, drawing interleaved with
// the translucent scene, the food, the obstacles and zones they steer around, and the mouse tools that
// drop food, poke creatures and select one for the camera to follow.
#pragma once

#include "aquarium/FishSchool.h"
#include "aquarium/FoodManager.h"
#include "aquarium/ObstacleList.h"
#include "aquarium/TankZone.h"
#include "core/AxisBox.h"
#include "core/DynArray.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

class Creature;
class FishAttributes;
class MeshFrame;
class PackFile;
class SceneBox;
struct Ray;

struct CreatureDepth {
    float depth;
    Creature* creature;
};

struct CreaturePriority {
    float priority;
    Creature* creature;
};

class CreatureManager {
public:
    static constexpr float kDrawAll = -99999.f;  // DrawUpToDepth: every creature not drawn yet

    // The one manager becomes reachable through g_CreatureManager.
    CreatureManager();
    // Every creature goes (the camera let go of the one it follows first).
    virtual ~CreatureManager();
    CreatureManager(const CreatureManager&) = delete;
    CreatureManager& operator=(const CreatureManager&) = delete;

    // Every creature goes, the tank's zones go and the food is cleared.
    virtual void Clear();
    // A creature of the species' model and attributes; the base makes a fish.
    virtual Creature* CreateCreature(int32_t id, MeshFrame* model, FishAttributes* attributeRecord, uint8_t kind);
    // Where in the tank a creature is placed, as fractions of the box along x, y and z.
    virtual D3DXVECTOR3 PlacementFractions();
    // The neighbour lists of every pair closer than their two body lengths together.
    virtual void BuildNeighbours();
    // Food is dropped only into the upper half of the water.
    virtual bool IsDropPointValid() const;
    // The camera follows the focused creature, or goes home; nothing in the base.
    virtual void FollowFocused() {}

    // A creature of the species: a clone of one already in the tank, else one made from the archive's
    // model and attributes; placed, added, schools to be rebuilt. Null when it cannot be had.
    Creature* AddFish(int32_t id, PackFile* archive);
    // Takes the creature out of every list at once (draw, priority, schools, focus) and deletes it.
    void RemoveCreature(Creature* creature);
    // Every creature and school goes, the focus with them, and the attribute records.
    void ClearAll();
    // Every creature back in its default state; the zones go.
    void ResetForTank();
    void RandomPlace(Creature* creature);
    // The creatures move into the tank's water (or stay in the last one's without a box).
    void SetTankBox(const SceneBox* ocean);
    // Sends every creature out to either side of the tank, or calls them back.
    void ToggleScatter();

    // Mouse tools at window pixels.
    void PokeAt(int x, int y);
    void SelectAt(int x, int y);
    // The point under the cursor at a drop depth that wanders back and forth as the cursor moves.
    bool PickDropPoint(int x, int y);
    bool DropFoodAt(int x, int y);

    void Update(float dt);
    // The draw list, far to near by body centre.
    void SortForDrawing();
    void UpdateVisibility();
    // Draws the visible creatures of the draw list farther than depth, from where the last call ended.
    void DrawUpToDepth(float depth);
    // After the last DrawUpToDepth of a frame.
    void ResetDrawCursor() { drawCursor = 0; }
    void DrawAllVisible();
    void RebuildSchools();
    void SortByPriority();
    // Whether a creature is the focused one and the camera follows it because it was selected.
    bool IsFollowing() const { return follow; }

    OwnedPtrArray<Creature> creatures;
    bool hasOcean = false;  // a tank gave an ocean box; its matrix is kept
    D3DXMATRIX oceanMatrix;
    AxisBox tankBox{{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}};
    D3DXMATRIX inverseTankMatrix;  // world points into the ocean box's unit space, -0.5..+0.5
    DynArray<CreatureDepth> drawList;
    int32_t drawCursor = 0;
    bool schoolsDirty = false;
    OwnedPtrArray<FishSchool> schools;
    TankZoneSet zones;
    ObstacleList obstacles;
    DynArray<CreaturePriority> priorityList;
    FoodManager food;
    float dropDepthFraction = 0.5f;
    double lastPickTime = 0.0;
    float dropDepthRange[2] = {0.2f, 0.4f};
    float pelletSpreadRange[2] = {0.01f, 0.025f};
    float pelletCountRange[2] = {1.0f, 8.0f};
    float sinkSpeedRange[2] = {0.01f, 0.025f};
    float midHeight = 0.f;
    float dropDepthLimits[2] = {0.f, 0.f};  // the tank's min and max z
    D3DXVECTOR3 dropPoint{0.f, 0.f, 0.f};
    int lastCursorY = 0;
    bool follow = false;
    Creature* focused = nullptr;
    bool scatter = false;
    // Highest a creature may rise this frame: the water's top, or the top of the view at the tank's
    // back when that is lower.
    float ceiling = 0.f;
    float frameTime = 0.f;  // the step of the frame being updated

protected:
    // The picking ray under window pixel (x, y); false without a camera.
    bool RayAt(int x, int y, Ray& ray) const;
    // Focus off; the camera goes home.
    void DropFocus();

private:
    void UpdateCeiling();
    // Deletes the schools and clears every creature's school until they are rebuilt.
    void DropSchools();
};

extern CreatureManager* g_CreatureManager;
