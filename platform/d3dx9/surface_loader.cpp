// Surface loading: source pixels (from memory, a surface or an image file) are read into working
// pixels, keyed, resampled to the destination rectangle and written in the destination's format.
#include "platform/d3dx9/images.h"

#include "platform/d3dx9/image_decode.h"
#include "platform/d3dx9/image_filter.h"
#include "platform/d3dx9/pixel_format.h"

#include <vector>

namespace tw::d3dx {
namespace {

// The pixels are packed: width times height 32-bit values with no padding between rows. The size
// is that of the source rectangle, not of the whole source, so coordinates start again at 0 at the
// rectangle's corner.
struct WorkingImage {
    UINT width = 0;
    UINT height = 0;
    std::vector<uint32_t> pixels;
};

// Right and bottom are exclusive, so an empty or inverted rectangle fails. Left and top are known
// to be at least 0 before the casts, which makes right and bottom positive there. On a 64x64
// surface {32, 0, 64, 64} passes and {32, 0, 65, 64} fails.
bool RectInside(const RECT& r, UINT width, UINT height)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && (UINT)r.right <= width &&
           (UINT)r.bottom <= height;
}

RECT WholeRect(UINT width, UINT height) { return RECT{0, 0, (LONG)width, (LONG)height}; }

// The rectangle must already be known to be non-empty, with left and top not negative: an inverted
// one would wrap to a huge size in the subtractions.
bool ReadRect(D3DFORMAT format, const BYTE* bits, size_t pitch, const RECT& r, WorkingImage& out)
{
    out.width = (UINT)(r.right - r.left);
    out.height = (UINT)(r.bottom - r.top);
    out.pixels.resize((size_t)out.width * out.height);
    return ReadPixels(format, bits, pitch, (UINT)r.left, (UINT)r.top, out.width, out.height, out.pixels.data());
}

// Last stage shared by the loaders. It keys the source in place, so the working image is used up
// by the call. The rectangle and format are checked first, before the surface is locked.
HRESULT Store(IDirect3DSurface9* dest, const RECT* destRect, WorkingImage& source, DWORD filter, D3DCOLOR key)
{
    D3DSURFACE_DESC desc;
    HRESULT hr = dest->GetDesc(&desc);
    if (FAILED(hr))
        return hr;
    RECT r = destRect ? *destRect : WholeRect(desc.Width, desc.Height);
    if (!RectInside(r, desc.Width, desc.Height) || !FindPixelFormat(desc.Format))
        return D3DERR_INVALIDCALL;
    // Keying comes before resampling because filtering blends neighbours: an edge pixel mixed with
    // the key colour would no longer equal the key.
    ApplyColourKey(source.pixels.data(), source.pixels.size(), key);
    UINT width = (UINT)(r.right - r.left), height = (UINT)(r.bottom - r.top);
    std::vector<uint32_t> scaled;
    const uint32_t* pixels = source.pixels.data();
    // Equal sizes skip the resampling whatever the filter is. Otherwise, say for 128x128 into
    // 64x64, pixels points into scaled, which therefore has to outlive the WritePixels call.
    if (width != source.width || height != source.height) {
        scaled.resize((size_t)width * height);
        Resample(filter, source.pixels.data(), source.width, source.height, scaled.data(), width, height);
        pixels = scaled.data();
    }
    // The whole surface is locked, not just the rectangle, because WritePixels is given left and
    // top as offsets from the surface's origin. With only the rectangle locked, pBits would
    // already stand at its corner and the offset would count twice.
    D3DLOCKED_RECT locked;
    hr = dest->LockRect(&locked, nullptr, 0);
    if (FAILED(hr))
        return hr;
    bool dither = filter == D3DX_DEFAULT || (filter & D3DX_FILTER_DITHER);
    WritePixels(desc.Format, static_cast<BYTE*>(locked.pBits), (size_t)locked.Pitch, desc.Width, desc.Height,
                (UINT)r.left, (UINT)r.top, width, height, pixels, dither);
    return dest->UnlockRect();
}

// Level 0 (or the given level) of a decoded image, cut to the source rectangle.
HRESULT ReadImageLevel(const DecodedImage& image, size_t levelIndex, const RECT* srcRect, WorkingImage& out)
{
    // The index is not checked here: callers must pass one below levels.size(). The texture loader
    // tests it first, and the file loader passes 0.
    const ImageLevel& level = image.levels[levelIndex];
    RECT r = srcRect ? *srcRect : WholeRect(level.width, level.height);
    if (!RectInside(r, level.width, level.height))
        return D3DERR_INVALIDCALL;
    return ReadRect(image.pixelFormat, level.bits.data(), level.pitch, r, out) ? S_OK : D3DXERR_INVALIDDATA;
}

}  // namespace

HRESULT LoadSurfaceFromImage(IDirect3DSurface9* dest, const RECT* destRect, const DecodedImage& image,
                             size_t levelIndex, const RECT* srcRect, DWORD filter, D3DCOLOR key)
{
    WorkingImage source;
    // A bad source rectangle or unreadable pixels end the call here, before the destination is
    // touched.
    HRESULT hr = ReadImageLevel(image, levelIndex, srcRect, source);
    return SUCCEEDED(hr) ? Store(dest, destRect, source, filter, key) : hr;
}

}  // namespace tw::d3dx

using namespace tw::d3dx;

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* dest, const PALETTEENTRY*, const RECT* destRect,
                                  const void* src, D3DFORMAT srcFormat, UINT srcPitch, const PALETTEENTRY*,
                                  const RECT* srcRect, DWORD filter, D3DCOLOR colorKey)
{
    // Unlike the other loaders this one demands a source rectangle, since bare memory has no
    // description to take a whole one from. The memory must cover the rectangle at the given
    // pitch.
    if (!dest || !src || !srcRect || srcRect->left < 0 || srcRect->top < 0 || srcRect->left >= srcRect->right ||
        srcRect->top >= srcRect->bottom || !FindPixelFormat(srcFormat))
        return D3DERR_INVALIDCALL;
    WorkingImage source;
    ReadRect(srcFormat, static_cast<const BYTE*>(src), srcPitch, *srcRect, source);
    return Store(dest, destRect, source, filter, colorKey);
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const PALETTEENTRY*, const RECT* destRect,
                                   IDirect3DSurface9* src, const PALETTEENTRY*, const RECT* srcRect, DWORD filter,
                                   D3DCOLOR colorKey)
{
    if (!dest || !src)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    HRESULT hr = src->GetDesc(&desc);
    if (FAILED(hr))
        return hr;
    RECT r = srcRect ? *srcRect : WholeRect(desc.Width, desc.Height);
    if (!RectInside(r, desc.Width, desc.Height) || !FindPixelFormat(desc.Format))
        return D3DERR_INVALIDCALL;
    // The source is read and unlocked before the destination is locked: both may be one surface.
    D3DLOCKED_RECT locked;
    hr = src->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr))
        return hr;
    WorkingImage source;
    // ReadRect copies the pixels into source, so nothing refers to the locked bits once the
    // surface is unlocked.
    ReadRect(desc.Format, static_cast<const BYTE*>(locked.pBits), (size_t)locked.Pitch, r, source);
    src->UnlockRect();
    return Store(dest, destRect, source, filter, colorKey);
}

HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* dest, const PALETTEENTRY*, const RECT* destRect,
                                        const void* data, UINT size, const RECT* srcRect, DWORD filter,
                                        D3DCOLOR colorKey, D3DXIMAGE_INFO* info)
{
    if (!dest || !data || !size)
        return D3DERR_INVALIDCALL;
    DecodedImage image;
    HRESULT hr = DecodeImage(static_cast<const BYTE*>(data), size, false, image);
    if (FAILED(hr))
        return hr;
    // Filled as soon as decoding succeeds, so the caller gets the image's description even when
    // storing into the surface fails afterwards.
    if (info)
        *info = image.info;
    return LoadSurfaceFromImage(dest, destRect, image, 0, srcRect, filter, colorKey);
}

HRESULT D3DXLoadSurfaceFromFileA(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect,
                                 const char* path, const RECT* srcRect, DWORD filter, D3DCOLOR colorKey,
                                 D3DXIMAGE_INFO* info)
{
    if (!dest || !path)
        return D3DERR_INVALIDCALL;
    std::vector<BYTE> bytes;
    HRESULT hr = ReadImageFile(path, bytes);
    if (FAILED(hr))
        return hr;
    return D3DXLoadSurfaceFromFileInMemory(dest, destPalette, destRect, bytes.data(), (UINT)bytes.size(), srcRect,
                                           filter, colorKey, info);
}
