/*
 * Loads one image as a texture on each device and hands drawing code the one for the current
 * device. The public loaders differ only in where the bytes come from; they meet in
 * LoadEverywhere, which makes each device current, calls the given creator and swaps the result
 * into that device's pair. The lookups return borrowed pointers and fall back to the cache's
 * default textures, or to null when there are no current formats.
 */
#include "render/DeviceTexture.h"

#include "core/PackFile.h"
#include "render/DXDeviceList.h"
#include "render/TextureCache.h"
#include "render/TextureLoading.h"

#include <memory>

DeviceTexture::DeviceTexture() { ResetSlots(); }

DeviceTexture::~DeviceTexture() { Release(); }

void DeviceTexture::ResetSlots()
{
    // Textures still in the pairs would be lost, so call this only on an array that is new or
    // released.
    pairs.RemoveAll();
    uint32_t devices = (uint32_t)g_DeviceList.DeviceCount();
    if (devices && pairs.Reserve(devices)) {
        for (uint32_t i = 0; i < devices; ++i)
            pairs.Add(DeviceTexturePair{nullptr, nullptr});
    }
}

void DeviceTexture::Release()
{
    for (DeviceTexturePair& pair : pairs) {
        if (pair.main)
            pair.main->Release();
        if (pair.companion)
            pair.companion->Release();
    }
    // The empty array gives a second Release nothing to do and lets the next load size it to the
    // devices of that time.
    pairs.RemoveAll();
}

IDirect3DTexture9* DeviceTexture::GetTexture(const DeviceTexture* entry)
{
    int i = g_CurrentDeviceIndex;
    // An index past the pairs, as after the device list has grown, also gets the default.
    if (entry && i >= 0 && i < entry->pairs.count && entry->pairs[(uint32_t)i].main)
        return entry->pairs[(uint32_t)i].main;
    const DeviceTextureFormats* formats = g_TextureCache.CurrentFormats();
    return formats ? formats->white : nullptr;
}

IDirect3DTexture9* DeviceTexture::GetCompanion(const DeviceTexture* entry)
{
    int i = g_CurrentDeviceIndex;
    if (entry && i >= 0 && i < entry->pairs.count && entry->pairs[(uint32_t)i].companion)
        return entry->pairs[(uint32_t)i].companion;
    const DeviceTextureFormats* formats = g_TextureCache.CurrentFormats();
    return formats ? formats->black : nullptr;
}

template <typename Create>
IDirect3DTexture9* DeviceTexture::LoadEverywhere(int companion, Create create)
{
    if (pairs.count == 0)
        ResetSlots();
    for (uint32_t i = 0; i < (uint32_t)pairs.count; ++i) {
        g_DeviceList.MakeCurrent((int)i);
        IDirect3DTexture9* texture = nullptr;
        // A device that fails is passed over; the others still load.
        if (FAILED(create(&texture)) || !texture)
            continue;
        IDirect3DTexture9*& slot = companion ? pairs[i].companion : pairs[i].main;
        // The old texture goes only once its replacement exists.
        if (slot)
            slot->Release();
        slot = texture;
    }
    g_DeviceList.MakeCurrent(0);
    if (pairs.count == 0)
        return nullptr;
    // Non-null does not prove that this load worked: it may be the texture device 0 had before.
    return companion ? pairs[0].companion : pairs[0].main;
}

IDirect3DTexture9* DeviceTexture::LoadFromFile(const char* path, int companion, D3DCOLOR colourKey, int mipLevels)
{
    return LoadEverywhere(companion, [&](IDirect3DTexture9** texture) {
        return CreateTextureFromFile(texture, 0, 0, path, nullptr, colourKey, mipLevels);
    });
}

IDirect3DTexture9* DeviceTexture::LoadFromMemory(const Blob* image, int companion, D3DCOLOR colourKey, int mipLevels)
{
    return LoadEverywhere(companion, [&](IDirect3DTexture9** texture) {
        return CreateTextureFromMemory(texture, 0, 0, image, nullptr, colourKey, mipLevels);
    });
}

IDirect3DTexture9* DeviceTexture::LoadFromArchiveEntry(PackFile* archive, const char* name, int companion,
                                                       D3DCOLOR colourKey, int mipLevels)
{
    if (!archive || !name)
        return nullptr;
    // The archive keeps the entry it read.
    const Blob* image = archive->ReadEntry(name);
    if (!image)
        return nullptr;
    return LoadFromMemory(image, companion, colourKey, mipLevels);
}
