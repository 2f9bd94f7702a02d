/*
 * Keeps a texture set for each device at that device's index, so that Current can find it by the
 * current device index alone.
 */
#include "render/PerDeviceTextureSets.h"

#include "render/DXDeviceList.h"

PerDeviceTextureSets::~PerDeviceTextureSets() { Release(); }

void PerDeviceTextureSets::Release()
{
    for (TextureSet* set : sets)
        delete set;
    sets.RemoveAll();
}

bool PerDeviceTextureSets::LoadFrames(PackFile* archive, D3DCOLOR colourKey, int mipLevels)
{
    Release();
    uint32_t devices = (uint32_t)g_DeviceList.DeviceCount();
    if (!devices || !sets.Reserve(devices))
        return false;
    bool all = true;
    for (uint32_t i = 0; i < devices; ++i) {
        // The device must be current before its set loads.
        g_DeviceList.MakeCurrent((int)i);
        auto* set = new TextureSet;
        // Added even when loading has failed, so that indices still match devices.
        sets.Add(set);
        if (all)
            all = set->LoadFrames(archive, colourKey, mipLevels) != 0;
    }
    g_DeviceList.MakeCurrent(0);
    return all;
}

TextureSet* PerDeviceTextureSets::Current() const
{
    int i = g_CurrentDeviceIndex;
    return i >= 0 && i < sets.count ? sets[(uint32_t)i] : nullptr;
}
