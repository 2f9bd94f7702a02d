// Textures made from image files: sized and formatted from the file unless the caller says otherwise,
// level 0 loaded with the filter, further levels copied from the file's own chain where it has them
// at the right size, otherwise made from the level above with the mip filter.
#include "platform/d3dx9/images.h"

#include "platform/d3dx9/image_decode.h"
#include "platform/d3dx9/pixel_format.h"

#include <algorithm>

namespace tw::d3dx {
// Defined in surface_loader.cpp and declared again here, so a change to its signature has to be
// made in both places or linking fails.
HRESULT LoadSurfaceFromImage(IDirect3DSurface9* dest, const RECT* destRect, const DecodedImage& image,
                             size_t levelIndex, const RECT* srcRect, DWORD filter, D3DCOLOR key);
}

using namespace tw::d3dx;

namespace {

// D3DX_FROM_FILE is not among these; the callers test for it separately.
bool IsDefaultSize(UINT size) { return size == 0 || size == D3DX_DEFAULT || size == D3DX_DEFAULT_NONPOW2; }

// The smallest power of two not below v: 100 gives 128, 64 stays 64 and 0 gives 1. The bound at
// 0x80000000 stops the loop before the shift drops the only bit, after which p would stay 0
// forever.
UINT NextPowerOfTwo(UINT v)
{
    UINT p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

// Counts levels down to 1x1 by halving the longer side: 100x50 goes 100, 50, 25, 12, 6, 3, 1,
// which is 7.
UINT FullChain(UINT width, UINT height)
{
    UINT levels = 1;
    for (UINT side = std::max(width, height); side > 1; side /= 2)
        ++levels;
    return levels;
}

// Colour keying needs an alpha channel to mark the keyed pixels. A format without one, or one not
// in the table, becomes A8R8G8B8.
D3DFORMAT WithAlpha(D3DFORMAT format)
{
    const PixelFormatInfo* info = FindPixelFormat(format);
    return info && info->hasAlpha ? format : D3DFMT_A8R8G8B8;
}

}  // namespace

// The texture and the image description are handed out only after every level is filled. When
// anything fails past the argument check, *texture stays null and info is untouched.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                            PALETTEENTRY*, IDirect3DTexture9** texture)
{
    if (!device || !data || !size || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    DecodedImage image;
    HRESULT hr = DecodeImage(static_cast<const BYTE*>(data), size, false, image);
    if (FAILED(hr))
        return hr;

    // Zeroed first, so that if the query fails the sizes are neither rounded nor limited.
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    // D3DX_DEFAULT_NONPOW2 in either dimension turns rounding off for both.
    bool roundUp = width != D3DX_DEFAULT_NONPOW2 && height != D3DX_DEFAULT_NONPOW2 &&
                   (caps.TextureCaps & D3DPTEXTURECAPS_POW2);
    UINT w = IsDefaultSize(width) || width == D3DX_FROM_FILE ? image.info.Width : width;
    UINT h = IsDefaultSize(height) || height == D3DX_FROM_FILE ? image.info.Height : height;
    if (roundUp) {
        w = NextPowerOfTwo(w);
        h = NextPowerOfTwo(h);
    }
    // The limits come after the rounding: with a maximum of 2048 a width of 3000 becomes 4096 and
    // then 2048. A maximum of zero is taken as no limit, since clamping to it would leave no
    // texture.
    if (caps.MaxTextureWidth)
        w = std::min<UINT>(w, caps.MaxTextureWidth);
    if (caps.MaxTextureHeight)
        h = std::min<UINT>(h, caps.MaxTextureHeight);
    // The shorter side grows to match the longer: 256x64 becomes 256x256.
    if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY)
        w = h = std::max(w, h);

    UINT levels = mipLevels == D3DX_FROM_FILE ? image.info.MipLevels
                  : (mipLevels == 0 || mipLevels == D3DX_DEFAULT) ? FullChain(w, h)
                                                                   : std::min(mipLevels, FullChain(w, h));
    // Remembered before format is overwritten, because the retry below is allowed only for a
    // format the caller left open. A format asked for explicitly is never replaced.
    bool defaultFormat = format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE || (DWORD)format == D3DX_DEFAULT;
    if (defaultFormat)
        format = colorKey ? WithAlpha(image.info.Format) : image.info.Format;

    IDirect3DTexture9* created = nullptr;
    hr = device->CreateTexture(w, h, levels, usage, format, pool, &created, nullptr);
    if (FAILED(hr) && defaultFormat) {
        // The file's own format may not be one the device offers for textures (24-bit, luminance).
        const PixelFormatInfo* formatInfo = FindPixelFormat(format);
        format = formatInfo && formatInfo->hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        hr = device->CreateTexture(w, h, levels, usage, format, pool, &created, nullptr);
    }
    if (FAILED(hr))
        return hr;

    // Levels are filled from the top down, so the level above is complete when a smaller one is
    // made from it. Level 0 takes the file's image at any size; later ones need an exact match. A
    // 100x100 file in a 128x128 texture has a 50x50 second level where 64x64 is needed, so that
    // level is filtered from level 0.
    for (UINT i = 0; i < levels && SUCCEEDED(hr); ++i) {
        IDirect3DSurface9* surface = nullptr;
        hr = created->GetSurfaceLevel(i, &surface);
        if (FAILED(hr))
            break;
        D3DSURFACE_DESC desc;
        surface->GetDesc(&desc);
        if (i < image.levels.size() && (i == 0 || (image.levels[i].width == desc.Width &&
                                                  image.levels[i].height == desc.Height))) {
            hr = LoadSurfaceFromImage(surface, nullptr, image, i, nullptr, filter, colorKey);
        } else {
            IDirect3DSurface9* above = nullptr;
            hr = created->GetSurfaceLevel(i - 1, &above);
            if (SUCCEEDED(hr)) {
                // The colour key is 0 here because the level above was keyed when the file's
                // pixels were loaded into the chain.
                hr = D3DXLoadSurfaceFromSurface(surface, nullptr, nullptr, above, nullptr, nullptr,
                                                mipFilter == D3DX_DEFAULT ? D3DX_FILTER_BOX : mipFilter, 0);
                above->Release();
            }
        }
        // GetSurfaceLevel adds a reference, which is given back in each round, also when filling
        // the level failed.
        surface->Release();
    }
    // A texture with a level that could not be filled is released rather than returned half made.
    if (FAILED(hr)) {
        created->Release();
        return hr;
    }
    if (info)
        *info = image.info;
    *texture = created;
    return S_OK;
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* path, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                     IDirect3DTexture9** texture)
{
    if (!device || !path || !texture)
        return D3DERR_INVALIDCALL;
    std::vector<BYTE> bytes;
    HRESULT hr = ReadImageFile(path, bytes);
    if (FAILED(hr))
        return hr;
    return D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), (UINT)bytes.size(), width, height, mipLevels,
                                               usage, format, pool, filter, mipFilter, colorKey, info, palette,
                                               texture);
}
