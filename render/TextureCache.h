// The global cache of textures by file name, with per-device format tables and the white and black
// 1x1 defaults that stand in for missing textures.
#pragma once

#include "core/DynArray.h"
#include "core/NamedList.h"
#include "platform/d3d9/d3d9.h"
#include "render/DeviceTexture.h"

#include <functional>

class PackFile;

// Per device, eleven 32-bit words in this order.
struct DeviceTextureFormats {
    IDirect3DTexture9* white;
    IDirect3DTexture9* black;
    D3DFORMAT opaque;
    D3DFORMAT oneBitAlpha;
    D3DFORMAT fourBitAlpha;
    D3DFORMAT eightBitAlpha;
    D3DFORMAT dxt1;
    D3DFORMAT dxt2;
    D3DFORMAT dxt3;
    D3DFORMAT dxt4;
    D3DFORMAT dxt5;
};

class TextureCache : public NamedList {
public:
    TextureCache();
    ~TextureCache();

    // A heap copy of the suffix of companion names; null loads no companions.
    void SetCompanionSuffix(const char* suffix);
    const char* CompanionSuffix() const { return companionSuffix; }

    // Builds the format tables and default textures of every device; stops at a device without
    // settings or capabilities. Device 0 is current afterwards.
    void OnCreateDevice();
    // Deletes every entry and the defaults and frees the tables. The companion suffix is kept, so that
    // companions load again once the device is created anew.
    void OnDestroyDevice();

    // The size made legal for the current device: powers of two, maxima (0 counts as 256), square.
    static void AdjustSize(UINT* width, UINT* height);
    static void AdjustSize(const D3DCAPS9& caps, UINT* width, UINT* height);
    static bool IsSquareOnly();
    // The current device's format for an image format; 0 when the device has none.
    void ChooseFormat(D3DFORMAT* format, D3DCOLOR colourKey) const;
    // The companion's path in a static buffer that later calls overwrite; null without a suffix.
    const char* CompanionName(const char* path) const;

    // The cached or newly loaded entry, or null; mip levels -1 take the default. Lookups add no reference.
    DeviceTexture* LoadFromFile(const char* path, D3DCOLOR colourKey, int mipLevels);
    DeviceTexture* LoadFromArchive(PackFile* archive, const char* name, D3DCOLOR colourKey, int mipLevels);
    bool LoadInto(DeviceTexture* entry, const char* path, D3DCOLOR colourKey, int mipLevels);
    // Gives back one held reference of each entry and frees the array, which came from the C heap.
    void ReleaseArray(DeviceTexture** entries, int count);

    const DeviceTextureFormats* CurrentFormats() const;
    // The eleven entries from what a device supports for textures.
    static DeviceTextureFormats PickFormats(const std::function<bool(D3DFORMAT)>& supported);
    int DefaultMipLevels() const { return defaultMipLevels; }

    char* companionSuffix = nullptr;
    int32_t defaultMipLevels = 1;
    DynArray<DeviceTextureFormats> formats;

private:
    // Releases each device's black and then white default and frees the table.
    void ReleaseDefaults();
};

extern TextureCache g_TextureCache;
