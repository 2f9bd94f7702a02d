/*
 * Keeps loaded textures in a list searched by file name, so a repeated request returns the
 * existing entry without reading again. OnCreateDevice builds one row per device with the usable
 * formats and a white and a black default texture, and ChooseFormat answers from the current
 * device's row. Loading puts the main texture at index 0 and an optional companion at index 1, and
 * an entry joins the list only after its main texture has loaded. OnDestroyDevice empties both the
 * list and the rows.
 */
#include "render/TextureCache.h"

#include "core/Blob.h"
#include "core/PackFile.h"
#include "core/PathString.h"
#include "render/DXDeviceList.h"
#include "render/SurfaceFunctions.h"
#include "render/TextureLoading.h"
#include "core/GlobalOrder.h"

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>

TextureCache g_TextureCache TW_GLOBAL_RENDER;

namespace {

constexpr const char* kDefaultSuffix = "-b.dds";

char* HeapCopy(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

bool FileExists(const char* path)
{
    PathString file;
    return file.Set(path) && file.Exists();
}

// The file name of a path, for the cache's keys.
struct FileNameOf {
    // The name may point into whole, so the object has to live as long as the name is used.
    explicit FileNameOf(const char* path) { whole.Set(path); }
    const char* operator()() { return whole.FileName(); }
    PathString whole;
};

UINT NextPowerOfTwo(UINT v)
{
    UINT p = 1;
    // 300 becomes 512, 256 stays and 0 gives 1. The upper bound stops the shift before it would
    // turn p into 0 and loop forever.
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

}  // namespace

TextureCache::TextureCache() : companionSuffix(HeapCopy(kDefaultSuffix)) {}

TextureCache::~TextureCache()
{
    std::free(companionSuffix);
    formats.RemoveAll();
}

void TextureCache::SetCompanionSuffix(const char* suffix)
{
    // Copied before the old one is freed, so passing the current suffix itself works. A null
    // suffix turns companions off.
    char* copy = HeapCopy(suffix);
    std::free(companionSuffix);
    companionSuffix = copy;
}

const DeviceTextureFormats* TextureCache::CurrentFormats() const
{
    int i = g_CurrentDeviceIndex;
    // The pointer is good only until the rows are rebuilt or released.
    return i >= 0 && i < formats.count ? &formats[(uint32_t)i] : nullptr;
}

DeviceTextureFormats TextureCache::PickFormats(const std::function<bool(D3DFORMAT)>& supported)
{
    auto first = [&](std::initializer_list<D3DFORMAT> candidates) {
        for (D3DFORMAT f : candidates)
            if (supported(f))
                return f;
        return D3DFMT_UNKNOWN;
    };
    DeviceTextureFormats f{};
    // Candidates stand in order of preference, and the first supported one wins.
    f.opaque = first({D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5});
    f.oneBitAlpha = first({D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8});
    // The fallbacks build on fields set just above, so the order of these lines matters. If
    // A1R5G5B5 is the only alpha format supported, the four-bit, eight-bit, DXT3 and DXT5 choices
    // all become A1R5G5B5.
    f.fourBitAlpha = supported(D3DFMT_A4R4G4B4) ? D3DFMT_A4R4G4B4 : f.oneBitAlpha;
    f.eightBitAlpha = supported(D3DFMT_A8R8G8B8) ? D3DFMT_A8R8G8B8 : f.fourBitAlpha;
    f.dxt1 = supported(D3DFMT_DXT1) ? D3DFMT_DXT1 : f.oneBitAlpha;
    // DXT2 and DXT4 hold premultiplied alpha, which the other formats here do not imply, so there
    // is no substitute and the choice is D3DFMT_UNKNOWN.
    f.dxt2 = supported(D3DFMT_DXT2) ? D3DFMT_DXT2 : D3DFMT_UNKNOWN;
    f.dxt3 = supported(D3DFMT_DXT3) ? D3DFMT_DXT3 : f.fourBitAlpha;
    f.dxt4 = supported(D3DFMT_DXT4) ? D3DFMT_DXT4 : D3DFMT_UNKNOWN;
    f.dxt5 = supported(D3DFMT_DXT5) ? D3DFMT_DXT5 : f.eightBitAlpha;
    return f;
}

void TextureCache::ReleaseDefaults()
{
    for (DeviceTextureFormats& f : formats) {
        if (f.black)
            f.black->Release();
        if (f.white)
            f.white->Release();
    }
    formats.RemoveAll();
}

void TextureCache::OnCreateDevice()
{
    // Defaults of an earlier pass are given back rather than forgotten.
    ReleaseDefaults();
    uint32_t devices = (uint32_t)g_DeviceList.DeviceCount();
    if (devices && formats.Reserve(devices))
        for (uint32_t i = 0; i < devices; ++i)
            formats.Add(DeviceTextureFormats{});
    for (uint32_t i = 0; i < (uint32_t)formats.count; ++i) {
        g_DeviceList.MakeCurrent((int)i);
        // A format is supported when the device's adapter takes it for textures with its display format.
        D3DCAPS9 caps{};
        IDirect3D9* d3d = nullptr;
        if (!g_CurrentDevice || FAILED(g_CurrentDevice->GetDeviceCaps(&caps)) ||
            FAILED(g_CurrentDevice->GetDirect3D(&d3d)))
            break;
        D3DDISPLAYMODE mode{};
        d3d->GetAdapterDisplayMode(caps.AdapterOrdinal, &mode);
        DeviceTextureFormats& f = formats[i];
        f = PickFormats([&](D3DFORMAT format) {
            return SUCCEEDED(d3d->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, mode.Format, 0,
                                                    D3DRTYPE_TEXTURE, format));
        });
        // GetDirect3D added a reference. It is returned only now because the lambda above still
        // needed the interface.
        d3d->Release();
        IDirect3DTexture9** defaults[2] = {&f.white, &f.black};
        const D3DCOLOR colours[2] = {0xFFFFFFFFu, 0xFF000000u};
        for (int k = 0; k < 2; ++k) {
            // f.opaque must be chosen by this point. The managed pool lets these textures survive
            // a device reset, and if one cannot be made the other is still tried.
            if (FAILED(CreateTexture(defaults[k], 1, 1, f.opaque, 1, 0, D3DPOOL_MANAGED)))
                continue;
            IDirect3DSurface9* surface = nullptr;
            if (SUCCEEDED((*defaults[k])->GetSurfaceLevel(0, &surface))) {
                FillSurfaceColor(surface, colours[k]);
                surface->Release();
            }
        }
    }
    g_DeviceList.MakeCurrent(0);
}

void TextureCache::OnDestroyDevice()
{
    DeleteAll();
    ReleaseDefaults();
}

void TextureCache::AdjustSize(UINT* width, UINT* height)
{
    if (!width || !height || !g_CurrentDevice)
        return;
    D3DCAPS9 caps{};
    g_CurrentDevice->GetDeviceCaps(&caps);
    AdjustSize(caps, width, height);
}

void TextureCache::AdjustSize(const D3DCAPS9& caps, UINT* width, UINT* height)
{
    // Rounding comes first, then the limits, then squaring: 300 x 200 becomes 512 x 256, and 512 x
    // 512 on a square-only device whose limits are at least 512.
    if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
        *width = NextPowerOfTwo(*width);
        *height = NextPowerOfTwo(*height);
    }
    // A limit reported as 0 is taken as 256, since clamping to 0 would leave no texture at all.
    UINT maxWidth = caps.MaxTextureWidth ? caps.MaxTextureWidth : 256;
    UINT maxHeight = caps.MaxTextureHeight ? caps.MaxTextureHeight : 256;
    *width = std::min(*width, maxWidth);
    *height = std::min(*height, maxHeight);
    if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY)
        *width = *height = std::max(*width, *height);
}

bool TextureCache::IsSquareOnly()
{
    if (!g_CurrentDevice)
        return false;
    D3DCAPS9 caps{};
    g_CurrentDevice->GetDeviceCaps(&caps);
    return caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY;
}

void TextureCache::ChooseFormat(D3DFORMAT* format, D3DCOLOR colourKey) const
{
    if (!format)
        return;
    const DeviceTextureFormats* f = CurrentFormats();
    if (!f) {
        *format = D3DFMT_UNKNOWN;
        return;
    }
    switch (*format) {
    case D3DFMT_A8R8G8B8:
        *format = f->eightBitAlpha;
        break;
    case D3DFMT_A1R5G5B5:
        *format = f->oneBitAlpha;
        break;
    case D3DFMT_A4R4G4B4:
        *format = f->fourBitAlpha;
        break;
    case D3DFMT_DXT1:
        *format = f->dxt1;
        break;
    case D3DFMT_DXT2:
        *format = f->dxt2;
        break;
    case D3DFMT_DXT3:
        *format = f->dxt3;
        break;
    case D3DFMT_DXT4:
        *format = f->dxt4;
        break;
    case D3DFMT_DXT5:
        *format = f->dxt5;
        break;
    // Any other request, D3DFMT_UNKNOWN included, ends here. A colour key other than 0 needs at
    // least one alpha bit to mark the keyed pixels.
    default:
        *format = colourKey ? f->oneBitAlpha : f->opaque;
        break;
    }
}

const char* TextureCache::CompanionName(const char* path) const
{
    // The result lives in one static buffer: it is valid until the next call and must not be
    // shared between threads.
    static char buffer[PathString::kMaxLength + 1];
    if (!companionSuffix || !path)
        return nullptr;
    PathString name;
    name.Set(path);
    name.SetExtension(nullptr);
    size_t length = std::strlen(name.path);
    // With the suffix "-b.dds", both "wall-d.dds" and "wall.dds" lead to "wall-b.dds". The length
    // test keeps a path that is just "-d" from becoming empty.
    if (length > 2 && std::strcmp(name.path + length - 2, "-d") == 0)
        name.path[length - 2] = '\0';
    if (!name.Append(companionSuffix))
        return nullptr;
    std::memcpy(buffer, name.path, std::strlen(name.path) + 1);
    return buffer;
}

bool TextureCache::LoadInto(DeviceTexture* entry, const char* path, D3DCOLOR colourKey, int mipLevels)
{
    if (!entry || !path)
        return false;
    if (mipLevels == -1)
        mipLevels = defaultMipLevels;
    if (entry->LoadFromFile(path, 0, colourKey, mipLevels)) {
        const char* companion = CompanionName(path);
        // The companion is optional: its load result is ignored, and it gets no colour key.
        if (companion && FileExists(companion))
            entry->LoadFromFile(companion, 1, 0, mipLevels);
        // This name is what FindByName later compares, so it must be built the same way as the
        // lookup key.
        entry->SetName(FileNameOf(path)());
    }
    return entry->pairs.count > 0 && entry->pairs[0].main;
}

DeviceTexture* TextureCache::LoadFromFile(const char* path, D3DCOLOR colourKey, int mipLevels)
{
    if (path) {
        // Only the file name counts: the same name in another folder, or with another colour key
        // or mip count, returns the entry already loaded.
        if (NamedObject* found = FindByName(FileNameOf(path)()))
            return static_cast<DeviceTexture*>(found);
    }
    auto entry = std::make_unique<DeviceTexture>();
    if (!LoadInto(entry.get(), path, colourKey, mipLevels))
        return nullptr;
    // Until release() below, the unique_ptr still owns the entry and would delete it on an early
    // return.
    PushFront(entry.get());
    return entry.release();
}

DeviceTexture* TextureCache::LoadFromArchive(PackFile* archive, const char* name, D3DCOLOR colourKey, int mipLevels)
{
    if (!archive || !name)
        return nullptr;
    // Kept in a local because fileName is used again after loading, to name the entry.
    FileNameOf key(name);
    const char* fileName = key();
    if (NamedObject* found = FindByName(fileName))
        return static_cast<DeviceTexture*>(found);
    if (!archive->FindEntry(name))
        return nullptr;
    if (mipLevels == -1)
        mipLevels = defaultMipLevels;
    auto entry = std::make_unique<DeviceTexture>();
    if (!entry->LoadFromMemory(archive->ReadEntry(name), 0, colourKey, mipLevels))
        return nullptr;
    // The companion is looked for in the same archive, and the entry is kept whether or not it is
    // found.
    if (companionSuffix)
        entry->LoadFromArchiveEntry(archive, CompanionName(name), 1, 0, mipLevels);
    entry->SetName(fileName);
    PushFront(entry.get());
    return entry.release();
}

void TextureCache::ReleaseArray(DeviceTexture** entries, int count)
{
    if (!entries)
        return;
    for (int i = 0; i < count; ++i)
        if (entries[i])
            Release(entries[i]);
    // The array itself is freed too, so it must come from malloc; null slots are skipped.
    std::free(entries);
}
