/*
 * Makes textures from an image file or an encoded image in memory. The two CreateTextureFrom
 * functions check their arguments, read the image's description and pass both forms on to one
 * shared routine, which settles size, format and level count, creates the texture and fills it.
 * The level loaders and the mip builder can also be called alone on an existing texture. All work
 * goes through the current device, and the texture cache supplies the default mip count and the
 * formats that device can hold.
 */
#include "render/TextureLoading.h"

#include "core/Blob.h"
#include "render/DdsMipChain.h"
#include "render/DXDeviceList.h"
#include "render/SurfaceFunctions.h"
#include "render/TextureCache.h"

namespace {

// Box filter with dither: for images that are resized or converted on the way in.
constexpr DWORD kConvertFilter = D3DX_FILTER_BOX | D3DX_FILTER_DITHER;

// Turns a null texture into an error code, so the level loaders need no test of their own. On
// success the caller holds a reference to the surface and must release it.
HRESULT WithLevel(IDirect3DTexture9* texture, UINT level, IDirect3DSurface9** surface)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    return texture->GetSurfaceLevel(level, surface);
}

// Where the pixels come from: the public functions set either the path or the blob, and the other
// stays null. The pointers are borrowed for the length of the call.
struct Source {
    D3DXIMAGE_INFO info{};
    const char* path = nullptr;
    const Blob* blob = nullptr;
};

// The path decides the form, so a source with a null path is taken to have a blob.
HRESULT LoadLevel(IDirect3DTexture9* texture, const RECT* destRect, UINT level, const Source& source,
                  const RECT* srcRect, D3DCOLOR colourKey, DWORD filter)
{
    return source.path ? LoadTextureLevelFromFile(texture, destRect, level, source.path, srcRect, colourKey, filter)
                       : LoadTextureLevelFromMemory(texture, destRect, level, source.blob, srcRect, colourKey,
                                                    filter);
}

// The steps shared by the file and memory forms, once the image's description is known.
HRESULT CreateFromSource(IDirect3DTexture9** out, UINT width, UINT height, const Source& source, const RECT* srcRect,
                         D3DCOLOR colourKey, int mipLevels)
{
    // Zero is not replaced here: it asks Direct3D for the full chain down to 1x1, whose lower
    // levels are filled further on.
    if (mipLevels < 0)
        mipLevels = g_TextureCache.DefaultMipLevels();
    UINT requestedWidth, requestedHeight;
    // Both sides must be given to count. A width of 64 with height 0 ignores the 64 and takes the
    // size of the rectangle or the image.
    if (width && height) {
        requestedWidth = width;
        requestedHeight = height;
    } else if (srcRect) {
        requestedWidth = (UINT)(srcRect->right - srcRect->left);
        requestedHeight = (UINT)(srcRect->bottom - srcRect->top);
    } else {
        requestedWidth = source.info.Width;
        requestedHeight = source.info.Height;
    }
    // The requested size is kept beside the adjusted one, because the choice of filter below
    // depends on whether they differ.
    UINT textureWidth = requestedWidth, textureHeight = requestedHeight;
    TextureCache::AdjustSize(&textureWidth, &textureHeight);
    D3DFORMAT format = source.info.Format;
    // The format is replaced in place by one the device has. Unknown means there is none, and the
    // function leaves before any texture exists that would need releasing.
    g_TextureCache.ChooseFormat(&format, colourKey);
    if (format == D3DFMT_UNKNOWN)
        return D3DERR_INVALIDCALL;

    // A DDS loaded whole brings its own chain, copied level by level.
    bool ownChain = source.blob && !srcRect && source.info.MipLevels > 1;
    // The image's own count overrides the caller's: a DDS in memory with 9 levels gets 9, even if
    // one was asked for. A source rectangle rules this out, since the stored levels belong to the
    // whole image.
    UINT levels = ownChain ? source.info.MipLevels : (UINT)mipLevels;
    IDirect3DTexture9* texture = nullptr;
    // Managed textures keep a system memory copy, so they survive a device reset without being
    // loaded again.
    HRESULT hr = CreateTexture(&texture, textureWidth, textureHeight, format, levels, 0, D3DPOOL_MANAGED);
    if (FAILED(hr))
        return hr;
    if (ownChain) {
        hr = LoadDdsMipChain(texture, source.blob, colourKey);
    } else {
        // An unfiltered load does no scaling, so it is used only when neither the size nor the
        // format was changed; otherwise the box filter resamples and the dither softens the loss
        // of colour depth.
        DWORD filter = textureWidth == requestedWidth && textureHeight == requestedHeight && format == source.info.Format
                           ? D3DX_FILTER_NONE
                           : kConvertFilter;
        hr = LoadLevel(texture, nullptr, 0, source, srcRect, colourKey, filter);
        // With one level there is nothing below level 0 to fill. An image with its own chain never
        // gets here, so its stored levels are not overwritten.
        if (SUCCEEDED(hr) && mipLevels != 1)
            hr = BuildMipLevels(texture);
    }
    // The texture is still held only by the local pointer, so releasing it here leaves the
    // caller's pointer untouched.
    if (FAILED(hr)) {
        texture->Release();
        return hr;
    }
    *out = texture;
    return S_OK;
}

}  // namespace

// The arguments stand in another order than in the device's method, where levels and usage come
// before the format. Zero levels means a full chain.
HRESULT CreateTexture(IDirect3DTexture9** texture, UINT width, UINT height, D3DFORMAT format, UINT levels,
                      DWORD usage, D3DPOOL pool)
{
    if (!g_CurrentDevice || !texture)
        return D3DERR_INVALIDCALL;
    return g_CurrentDevice->CreateTexture(width, height, levels, usage, format, pool, texture, nullptr);
}

HRESULT LoadTextureLevelFromFile(IDirect3DTexture9* texture, const RECT* destRect, UINT level, const char* path,
                                 const RECT* srcRect, D3DCOLOR colourKey, DWORD filter)
{
    if (!g_CurrentDevice || !path)
        return D3DERR_INVALIDCALL;
    IDirect3DSurface9* surface = nullptr;
    HRESULT hr = WithLevel(texture, level, &surface);
    if (FAILED(hr))
        return hr;
    hr = D3DXLoadSurfaceFromFileA(surface, nullptr, destRect, path, srcRect, filter, colourKey, nullptr);
    // The surface is released whether or not the load succeeded, which is why the result waits in
    // hr.
    surface->Release();
    return hr;
}

// The blob holds a complete image file, header included, not bare pixels: D3DX reads size and
// format from it.
HRESULT LoadTextureLevelFromMemory(IDirect3DTexture9* texture, const RECT* destRect, UINT level, const Blob* image,
                                   const RECT* srcRect, D3DCOLOR colourKey, DWORD filter)
{
    if (!g_CurrentDevice || !image || !image->data || !image->size)
        return D3DERR_INVALIDCALL;
    IDirect3DSurface9* surface = nullptr;
    HRESULT hr = WithLevel(texture, level, &surface);
    if (FAILED(hr))
        return hr;
    hr = D3DXLoadSurfaceFromFileInMemory(surface, nullptr, destRect, image->data, image->size, srcRect, filter,
                                         colourKey, nullptr);
    surface->Release();
    return hr;
}

HRESULT BuildMipLevels(IDirect3DTexture9* texture)
{
    if (!g_CurrentDevice || !texture)
        return D3DERR_INVALIDCALL;
    // Level 0 stays held as the source for the whole loop and is released once after it, also when
    // a level fails. The first failure ends the loop and is the result.
    IDirect3DSurface9* top = nullptr;
    HRESULT hr = texture->GetSurfaceLevel(0, &top);
    if (FAILED(hr))
        return hr;
    // Every level from level 0 itself, so that no level inherits the rounding of the one above.
    for (DWORD level = 1; level < texture->GetLevelCount() && SUCCEEDED(hr); ++level) {
        IDirect3DSurface9* surface = nullptr;
        hr = texture->GetSurfaceLevel(level, &surface);
        if (SUCCEEDED(hr)) {
            // The colour key is 0, which turns keying off; level 0 already had it applied when it
            // was loaded. For a texture 256 wide, level 3 is 32 wide and is reduced straight from
            // the 256.
            hr = D3DXLoadSurfaceFromSurface(surface, nullptr, nullptr, top, nullptr, nullptr, kConvertFilter, 0);
            surface->Release();
        }
    }
    top->Release();
    return hr;
}

HRESULT CreateTextureFromFile(IDirect3DTexture9** texture, UINT width, UINT height, const char* path,
                              const RECT* srcRect, D3DCOLOR colourKey, int mipLevels)
{
    if (!g_CurrentDevice || !texture || !path)
        return D3DERR_INVALIDCALL;
    Source source;
    source.path = path;
    // The description comes first because size and format must be known before the texture can be
    // created; the pixels are read from the path later.
    HRESULT hr = GetImageInfo(&source.info, path);
    if (FAILED(hr))
        return hr;
    return CreateFromSource(texture, width, height, source, srcRect, colourKey, mipLevels);
}

HRESULT CreateTextureFromMemory(IDirect3DTexture9** texture, UINT width, UINT height, const Blob* image,
                                const RECT* srcRect, D3DCOLOR colourKey, int mipLevels)
{
    if (!g_CurrentDevice || !texture || !image || !image->data || !image->size)
        return D3DERR_INVALIDCALL;
    // Setting the blob, not the path, is what lets the shared routine keep a DDS image's own mip
    // chain.
    Source source;
    source.blob = image;
    HRESULT hr = D3DXGetImageInfoFromFileInMemory(image->data, image->size, &source.info);
    if (FAILED(hr))
        return hr;
    return CreateFromSource(texture, width, height, source, srcRect, colourKey, mipLevels);
}
