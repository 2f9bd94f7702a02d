// The aquarium's creature manager: the creatures of the 64 fish slots of the settings, made from the
// species archives as fish or tidewrens with their model effects and animation pools, and the fish
// catalogue's face (spawning and removing slot creatures, feeding, camera follow, the info picture).
#pragma once

#include "aquarium/CreatureManager.h"
#include "aquarium/FishCatalogue.h"
#include "models/ANAnimSet.h"
#include "models/ANAnimSetList.h"
#include "platform/d3d9/d3d9.h"
#include "render/DeviceTexture.h"
#include "render/EffectFile.h"

#include <cstdint>

class SceneBox;
class SceneBoxList;

class AquariumCreatures : public CreatureManager, public FishCatalogue {
public:
    static constexpr int kFoodPellets = 64;
    static constexpr float kFoodSizes[2] = {0.0512f, 0.08f};

    AquariumCreatures();
    ~AquariumCreatures() override;

    // Every creature goes (the slots emptied with them), the zones and the food.
    void Clear() override;
    // None without a model or attributes; a model without skin makes a fish, one with skin a
    // tidewren of kind 2 (kind byte 2) or 1 with its kind's pool.
    Creature* CreateCreature(int32_t id, MeshFrame* model, FishAttributes* attributeRecord, uint8_t kind) override;
    void FollowFocused() override;

    bool SpawnInSlot(int32_t id, int slot, PackFile* archive) override;
    void RemoveSlot(int32_t id, int slot) override;
    void ClearSlotCreatures() override;
    // As many drops near the top of the view as creatures wait for pellets.
    void FeedAll() override;
    void FocusRandomCreature() override;
    // The species' picture (the sign of the id is ignored; 0 shows none) from the current skin's folder.
    void ShowInfoPicture(int32_t id) override;

    // The food texture and pool, the model effects and the two animation pools.
    HRESULT InitDeviceObjects();
    void LoadShaders();
    // Every creature goes (ReloadFromSettings brings the slot creatures back), effects and pools too.
    void DeleteDeviceObjects();
    void InvalidateDeviceObjects();
    void RestoreDeviceObjects();

    // After every tank load: the creatures move into its water; its "Tree" boxes become zones.
    void SetTank(const SceneBox* ocean, const SceneBoxList& boxes);
    // The slot creatures from the settings again.
    void ReloadFromSettings();

    Creature* slotCreatures[kSlotCapacity] = {};
    EffectFile fishEffect;      // "ANFish"
    EffectFile tidewrenEffect;  // "TWren"
    ANAnimSetList animationPools[2];  // the tidewren kinds 1 and 2
    DeviceTexture* foodTexture = nullptr;  // "Food.dds", held by the texture cache
    DeviceTexture* infoTexture = nullptr;  // the species picture shown, held by the texture cache
    int32_t infoPictureId = 0;

private:
    void EmptySlots();
};
