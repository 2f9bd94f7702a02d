// One texture set per device, each loaded with the same frames (the caustic animation).
#pragma once

#include "core/DynArray.h"
#include "render/TextureSet.h"

class PerDeviceTextureSets {
public:
    PerDeviceTextureSets() = default;
    ~PerDeviceTextureSets();
    PerDeviceTextureSets(const PerDeviceTextureSets&) = delete;
    PerDeviceTextureSets& operator=(const PerDeviceTextureSets&) = delete;

    // A new set per device, filled with TextureSet::LoadFrames on that device; once one fails the rest
    // are created but not loaded. Device 0 is current afterwards. Whether every set loaded.
    bool LoadFrames(PackFile* archive, D3DCOLOR colourKey, int mipLevels);
    // The current device's set, or null.
    TextureSet* Current() const;
    void Release();

    DynArray<TextureSet*> sets;
};
