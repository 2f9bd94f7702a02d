/*
 * Holds one effect per device and looks handles up once, so that drawing reads them by slot
 * number. LoadFromFile creates the effects and drops earlier tables, so AllocateSlots and then the
 * two handle setters have to follow it, in that order. Drawing code reaches its effect and handles
 * through the global current device index. Effects share parameters only if the effect pools exist
 * before loading, as each effect is made with its device's pool.
 */
#include "render/EffectFile.h"

#include "core/PathString.h"
#include "render/DXDeviceList.h"
#include "render/EffectPools.h"

EffectFile::~EffectFile() { Release(); }

ID3DXEffect* EffectFile::CurrentEffect() const
{
    return g_CurrentDeviceIndex >= 0 && g_CurrentDeviceIndex < effects.count ? effects[uint32_t(g_CurrentDeviceIndex)]
                                                                              : nullptr;
}

D3DXHANDLE EffectFile::Handle(int slot) const
{
    // Tables exist only after AllocateSlots; before that the count is 0 and each lookup gives
    // null.
    if (g_CurrentDeviceIndex < 0 || g_CurrentDeviceIndex >= handleTableCount)
        return nullptr;
    const DynArray<D3DXHANDLE>& table = handleTables[g_CurrentDeviceIndex];
    return slot >= 0 && slot < table.count ? table[uint32_t(slot)] : nullptr;
}

bool EffectFile::LoadFromFile(const char* path)
{
    Release();
    PathString file;
    if (!path || !file.Set(path) || !file.Exists())
        return false;
    SetName(file.FileName());
    const int devices = g_DeviceList.DeviceCount();
    // One null per device first, because AttachEffect stores by device index and a device that
    // fails must keep its place.
    for (int i = 0; i < devices; ++i)
        if (!effects.Add(nullptr)) {
            Release();
            return false;
        }
    for (int i = 0; i < devices; ++i) {
        g_DeviceList.MakeCurrent(i);
        if (!g_CurrentDevice)
            continue;
        ID3DXEffectPool* pool = i < g_EffectPools.count ? g_EffectPools[uint32_t(i)] : nullptr;
        ID3DXEffect* effect = nullptr;
        if (SUCCEEDED(D3DXCreateEffectFromFileA(g_CurrentDevice, path, nullptr, nullptr, 0, pool, &effect, nullptr)))
            AttachEffect(effect);
    }
    g_DeviceList.MakeCurrent(0);
    return effects.count > 0 && effects[0] != nullptr;
}

void EffectFile::AttachEffect(ID3DXEffect* effect)
{
    if (g_CurrentDeviceIndex < 0 || g_CurrentDeviceIndex >= effects.count)
        return;
    effects[uint32_t(g_CurrentDeviceIndex)] = effect;
    D3DXEFFECT_DESC desc{};
    if (!effect || FAILED(effect->GetDesc(&desc)) || desc.Techniques == 0)
        return;
    D3DXHANDLE technique = nullptr;
    // The first technique the device can run becomes current, so the effect is usable before any
    // slot is bound.
    if (effect->FindNextValidTechnique(nullptr, &technique) == D3D_OK && technique)
        effect->SetTechnique(technique);
}

void EffectFile::AllocateSlots(int count)
{
    delete[] handleTables;
    handleTables = nullptr;
    handleTableCount = 0;
    restoreTechniques_.RemoveAll();
    const int devices = g_DeviceList.DeviceCount();
    handleTables = new (std::nothrow) DynArray<D3DXHANDLE>[devices];
    if (!handleTables)
        return;
    handleTableCount = devices;
    for (int i = 0; i < devices; ++i) {
        for (int s = 0; s < count; ++s)
            handleTables[i].Add(nullptr);
        restoreTechniques_.Add(nullptr);
    }
}

void EffectFile::SetParameterHandle(int slot, const char* name, D3DXHANDLE parent)
{
    // Each device's effect has its own handles, so the name is looked up once per device; where no
    // effect was made the slot stays null.
    for (int i = 0; i < effects.count && i < handleTableCount; ++i)
        if (effects[uint32_t(i)] && slot >= 0 && slot < handleTables[i].count)
            handleTables[i][uint32_t(slot)] = effects[uint32_t(i)]->GetParameterByName(parent, name);
}

void EffectFile::SetTechniqueHandle(int slot, const char* name)
{
    for (int i = 0; i < effects.count && i < handleTableCount; ++i)
        if (effects[uint32_t(i)] && slot >= 0 && slot < handleTables[i].count)
            handleTables[i][uint32_t(slot)] = effects[uint32_t(i)]->GetTechniqueByName(name);
}

void EffectFile::SelectTechnique(int slot, bool allDevices)
{
    if (!allDevices) {
        ID3DXEffect* effect = CurrentEffect();
        if (!effect || g_CurrentDeviceIndex >= restoreTechniques_.count)
            return;
        D3DXHANDLE& restore = restoreTechniques_[uint32_t(g_CurrentDeviceIndex)];
        D3DXHANDLE wanted = Handle(slot);
        // With slot 0 selected, switching to 2 saves the current technique, going on to 3 keeps
        // that saved one, and going back to 0 restores and clears it.
        if (slot == selectedTechnique) {
            if (restore)
                wanted = restore;
            restore = nullptr;
        } else if (!restore) {
            restore = effect->GetTechnique();
        }
        // A null handle leaves the technique as it is, though the old one has been saved.
        if (wanted)
            effect->SetTechnique(wanted);
        return;
    }
    for (int i = 0; i < effects.count && i < handleTableCount; ++i)
        if (effects[uint32_t(i)] && slot >= 0 && slot < handleTables[i].count)
            effects[uint32_t(i)]->SetTechnique(handleTables[i][uint32_t(slot)]);
    selectedTechnique = slot;
}

void EffectFile::OnLostDevice()
{
    // Direct3D needs this before the device is reset, and OnResetDevice after it.
    for (ID3DXEffect* effect : effects)
        if (effect)
            effect->OnLostDevice();
}

void EffectFile::OnResetDevice()
{
    for (ID3DXEffect* effect : effects)
        if (effect)
            effect->OnResetDevice();
}

void EffectFile::Release()
{
    // The handles belong to the effects and mean nothing without them, so the tables go too.
    delete[] handleTables;
    handleTables = nullptr;
    handleTableCount = 0;
    restoreTechniques_.RemoveAll();
    effects.ReleaseAll();
}
