/*
 * Fills numbered slots with creatures, picks the class and effect for each, and owns the device
 * resources they use. The slots hold second pointers to creatures that the base manager also
 * lists, so both must be updated together: a removal that leaves its slot set would leave a
 * dangling entry. Creatures also keep pointers to the effects and animation pools here, so they
 * have to go before those resources do. Device loss and reset are only passed on to the food and
 * the effects.
 */
#include "aquarium/AquariumCreatures.h"

#include "aquarium/Creature.h"
#include "aquarium/Fish.h"
#include "aquarium/RandomValues.h"
#include "aquarium/SceneBox.h"
#include "aquarium/Tidewren.h"
#include "core/PackFile.h"
#include "core/PathString.h"
#include "core/UserSettings.h"
#include "models/MeshFrame.h"
#include "render/Camera.h"
#include "render/DeviceCaps.h"
#include "render/ModelEffect.h"
#include "render/TextureCache.h"

#include <cstdlib>
#include <cstring>

AquariumCreatures::AquariumCreatures() { filePrefix = "TW"; }

AquariumCreatures::~AquariumCreatures()
{
    EmptySlots();
    ClearAll();
}

void AquariumCreatures::EmptySlots()
{
    for (Creature*& creature : slotCreatures)
        creature = nullptr;
}

void AquariumCreatures::Clear()
{
    EmptySlots();
    CreatureManager::Clear();
}

Creature* AquariumCreatures::CreateCreature(int32_t id, MeshFrame* model, FishAttributes* attributeRecord, uint8_t kind)
{
    if (!model || !attributeRecord)
        return nullptr;
    // A skinned root is a tidewren's body, played from its kind's pool; every other model bends along a
    // fish's spine.
    if (model->skin) {
        // Any kind other than 2 counts as 1, so the pool index below can only be 0 or 1.
        const int tidewrenKind = kind == 2 ? 2 : 1;
        auto* tidewren = new Tidewren(id, model, attributeRecord);
        tidewren->SetupRig(tidewrenKind, &animationPools[tidewrenKind - 1]);
        return tidewren;
    }
    return new Fish(id, model, attributeRecord);
}

void AquariumCreatures::FollowFocused()
{
    if (g_FollowCamera)
        g_FollowCamera->Follow(focused ? &focused->world : nullptr);
}

bool AquariumCreatures::SpawnInSlot(int32_t id, int slot, PackFile* archive)
{
    if (slot < 0 || slot >= kSlotCapacity)
        return false;
    // The old creature goes before the new one is loaded, so a failed load leaves the slot empty
    // and not with its former occupant.
    if (slotCreatures[slot]) {
        RemoveCreature(slotCreatures[slot]);
        slotCreatures[slot] = nullptr;
    }
    Creature* creature = CreatureManager::AddFish(id, archive);
    if (!creature)
        return false;
    slotCreatures[slot] = creature;
    if (creature->Kind() == 0) {
        // A draw of 0.5 gives a fish a scale of 0.9; the same draw gives a tidewren 0.95.
        creature->SetScale(0.8f + 0.2f * RandomUnit());
        creature->SetEffect(&fishEffect);
    } else {
        creature->SetScale(0.9f + 0.1f * RandomUnit());
        creature->SetEffect(&tidewrenEffect);
    }
    return true;
}

void AquariumCreatures::RemoveSlot(int32_t, int slot)
{
    if (slot < 0 || slot >= kSlotCapacity)
        return;
    RemoveCreature(slotCreatures[slot]);
    slotCreatures[slot] = nullptr;
}

void AquariumCreatures::ClearSlotCreatures()
{
    EmptySlots();
    ClearAll();
}

void AquariumCreatures::FeedAll()
{
    if (!g_Camera)
        return;
    const D3DVIEWPORT9& view = g_Camera->viewport;
    // With 10 creatures and 4 pellets drawn, 6 drops are tried. The first refused drop ends the
    // loop, since the food has then taken what it can.
    for (int n = creatures.count - food.drawnCount; n > 0; --n) {
        const float x = float(view.X) + (0.15f + 0.8f * RandomUnit()) * float(view.Width);
        const float y = float(view.Y) + (0.05f + 0.15f * RandomUnit()) * float(view.Height);
        if (!DropFoodAt(int(x), int(y)))
            break;
    }
}

void AquariumCreatures::FocusRandomCreature()
{
    // Besides having nothing to focus, an empty list would make the remainder below divide by
    // zero.
    if (creatures.count == 0)
        return;
    focused = creatures[uint32_t(rand() % creatures.count)];
    follow = false;
    FollowFocused();
}

void AquariumCreatures::ShowInfoPicture(int32_t id)
{
    const int32_t species = std::abs(id);
    if (species == infoPictureId)
        return;
    infoPictureId = species;
    infoTexture = nullptr;
    if (species == 0 || !g_Settings)
        return;
    PathString path;
    // A failed path or load puts the id back to 0, so that the next request for this species tries
    // again and is not taken as already shown.
    if (!path.Format("%sLayout\\%s\\%s%d.dds", g_BaseFolder.path, g_Settings->skin, filePrefix, int(species)) ||
        !(infoTexture = g_TextureCache.LoadFromFile(path.path, 0, -1)))
        infoPictureId = 0;
}

HRESULT AquariumCreatures::InitDeviceObjects()
{
    PathString path;
    path.Set(g_BaseFolder.path);
    path.Append("System");
    PackFile system;
    if (system.Open(path.path, PackFile::File, nullptr, true))
        foodTexture = g_TextureCache.LoadFromArchive(&system, "Food.dds", 0, -1);
    food.Create(kFoodPellets, kFoodSizes[0], kFoodSizes[1]);
    food.texture = foodTexture;
    LoadShaders();
    for (int pool = 0; pool < 2; ++pool) {
        PathString poolPath;
        poolPath.Format("%sFish\\ASPool%d", g_BaseFolder.path, pool + 1);
        PackFile archive;
        if (archive.Open(poolPath.path, PackFile::File, nullptr, true))
            animationPools[pool].LoadArchive(&archive, true);
    }
    return S_OK;
}

void AquariumCreatures::LoadShaders()
{
    // Bump mapping needs the shader level, loaded settings and the user's flag together; without
    // settings it stays off.
    const bool bump = g_DeviceCaps.shaderLevel > 1 && g_Settings && (g_Settings->flags.low & UserFlag::BumpMapping);
    LoadModelEffect(fishEffect, "ANFish", bump, 0);
    LoadModelEffect(tidewrenEffect, "TWren", bump, 0);
}

void AquariumCreatures::DeleteDeviceObjects()
{
    // Creatures point at the effects and play from the pools released below, so they must be gone
    // first.
    Clear();
    fishEffect.Release();
    tidewrenEffect.Release();
    for (ANAnimSetList& pool : animationPools)
        pool.Clear();
    food.ReleaseBuffers();
    // The texture cache deletes its entries with the device.
    food.texture = foodTexture = infoTexture = nullptr;
    infoPictureId = 0;
}

void AquariumCreatures::InvalidateDeviceObjects()
{
    food.InvalidateDeviceObjects();
    fishEffect.OnLostDevice();
    tidewrenEffect.OnLostDevice();
}

void AquariumCreatures::RestoreDeviceObjects()
{
    food.RestoreDeviceObjects();
    fishEffect.OnResetDevice();
    tidewrenEffect.OnResetDevice();
}

void AquariumCreatures::SetTank(const SceneBox* ocean, const SceneBoxList& boxes)
{
    DropFocus();
    SetTankBox(ocean);
    // The name only has to contain "Tree", in this case of letters: "PalmTree2" would match,
    // "tree" would not.
    for (const SceneBox* box : boxes)
        if (std::strstr(box->name, "Tree"))
            zones.AddZone(2, box->matrix, 1.0f, 99);
}

void AquariumCreatures::ReloadFromSettings()
{
    FishCatalogue::ReloadFromSettings();
    schoolsDirty = true;
}
