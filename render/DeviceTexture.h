// One texture shared by file name: for every device a main texture and its companion (the bump map
// beside it), both owned.
#pragma once

#include "core/DynArray.h"
#include "core/NamedObject.h"
#include "platform/d3d9/d3d9.h"

struct Blob;
class PackFile;

struct DeviceTexturePair {
    IDirect3DTexture9* main;
    IDirect3DTexture9* companion;
};

class DeviceTexture : public NamedObject {
public:
    DeviceTexture();
    ~DeviceTexture() override;

    // The pair array sized to the device count and cleared, without releasing anything.
    void ResetSlots();
    // Releases both textures of every pair and frees the pair array.
    void Release();

    // The current device's main (companion) texture of the entry, or the white (black) default when the
    // entry is null or has none on this device.
    static IDirect3DTexture9* GetTexture(const DeviceTexture* entry);
    static IDirect3DTexture9* GetCompanion(const DeviceTexture* entry);

    // Load into the main slot (companion 0) or the companion slot (1) on every device; device 0's
    // texture in that slot afterwards, null when it has none. A failed load keeps what the slot had.
    IDirect3DTexture9* LoadFromFile(const char* path, int companion, D3DCOLOR colourKey, int mipLevels);
    IDirect3DTexture9* LoadFromMemory(const Blob* image, int companion, D3DCOLOR colourKey, int mipLevels);
    // Null for a null name; a missing entry loads nothing.
    IDirect3DTexture9* LoadFromArchiveEntry(PackFile* archive, const char* name, int companion, D3DCOLOR colourKey,
                                            int mipLevels);

    DynArray<DeviceTexturePair> pairs;

private:
    template <typename Create>
    IDirect3DTexture9* LoadEverywhere(int companion, Create create);
};
