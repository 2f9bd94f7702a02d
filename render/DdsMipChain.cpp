/*
 * Finds a mip level inside a DDS image by stepping over the levels before it, and fills a texture
 * from such levels. The header's pixel-format record is turned into a D3DFORMAT, that format gives
 * each level's byte size, and the walk adds the sizes up while checking them against the image.
 * The loader repeats the walk from the top for each texture level and hands the data to D3DX with
 * the matching packed pitch.
 */
#include "render/DdsMipChain.h"

#include "core/Blob.h"
#include "render/DXEnumeration.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// The 4 magic bytes and the 124-byte header.
constexpr size_t kDataStart = 128;
constexpr DWORD kAlphaPixels = 0x1, kFourCC = 0x4;

DWORD Read32(const BYTE* p)
{
    // Copied, because p need not be aligned for a DWORD.
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}

bool IsDxt(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

// The display formats' sizes, and A8 besides, so that alpha-only chains load too.
UINT StoredBitsPerPixel(D3DFORMAT format) { return format == D3DFMT_A8 ? 8 : FormatBitsPerPixel(format); }

}  // namespace

UINT CountMaskBits(DWORD mask) { return (UINT)std::popcount(mask); }

D3DFORMAT DdsPixelFormatToFormat(const BYTE* pf)
{
    DWORD flags = Read32(pf + 4), fourCC = Read32(pf + 8), bits = Read32(pf + 12);
    // For DXT the four-character code is itself the D3DFORMAT value; other codes, DX10 among them,
    // are refused.
    if (flags & kFourCC)
        return IsDxt((D3DFORMAT)fourCC) ? (D3DFORMAT)fourCC : D3DFMT_UNKNOWN;
    // Formats are told apart by the number of bits per mask: 0xF800, 0x07E0 and 0x001F give 5, 6,
    // 5 and so R5G6B5.
    UINT r = CountMaskBits(Read32(pf + 16)), g = CountMaskBits(Read32(pf + 20)), b = CountMaskBits(Read32(pf + 24));
    UINT a = CountMaskBits(Read32(pf + 28));
    bool alpha = flags & kAlphaPixels;
    switch (bits) {
    case 32:
        if (r == 8 && g == 8 && b == 8)
            return alpha && a == 8 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        break;
    case 24:
        if (r == 8 && g == 8 && b == 8)
            return D3DFMT_R8G8B8;
        break;
    case 16:
        if (r == 5 && g == 6 && b == 5)
            return D3DFMT_R5G6B5;
        if (r == 5 && g == 5 && b == 5)
            return alpha && a == 1 ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
        if (r == 4 && g == 4 && b == 4)
            return alpha && a == 4 ? D3DFMT_A4R4G4B4 : D3DFMT_X4R4G4B4;
        break;
    case 8:
        if (r == 3 && g == 3 && b == 2)
            return D3DFMT_R3G3B2;
        if (a == 8)
            return D3DFMT_A8;
        break;
    }
    return D3DFMT_UNKNOWN;
}

UINT GetRowPitch(D3DFORMAT format, UINT width)
{
    if (IsDxt(format))
        return GetPackedRowPitch(format, width);
    // Rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 16 bytes, against 15
    // packed.
    return (UINT)(((uint64_t)width * StoredBitsPerPixel(format) + 31) / 32 * 4);
}

UINT GetPackedRowPitch(D3DFORMAT format, UINT width)
{
    if (IsDxt(format))
        return (format == D3DFMT_DXT1 ? 8u : 16u) * std::max(1u, (width + 3) / 4);
    return (UINT)(((uint64_t)width * StoredBitsPerPixel(format) + 7) / 8);
}

UINT GetLevelSize(UINT width, UINT height, D3DFORMAT format)
{
    uint64_t rows = IsDxt(format) ? std::max(1u, (height + 3) / 4) : height;
    uint64_t bytes = rows * GetPackedRowPitch(format, width);
    // A size beyond 32 bits becomes 0, which WalkDdsMipChain takes as failure.
    return bytes > 0xFFFFFFFFu ? 0 : (UINT)bytes;
}

const BYTE* WalkDdsMipChain(const Blob* image, UINT level, UINT* width, UINT* height, D3DFORMAT* format)
{
    if (!image || !image->data || image->size < kDataStart || std::memcmp(image->data, "DDS ", 4) != 0 || !width ||
        !height || !format)
        return nullptr;
    UINT w = Read32(image->data + 16), h = Read32(image->data + 12);
    D3DFORMAT f = DdsPixelFormatToFormat(image->data + 76);
    if (!w || !h || f == D3DFMT_UNKNOWN)
        return nullptr;
    size_t at = kDataStart;
    for (UINT i = 0;; ++i) {
        size_t bytes = GetLevelSize(w, h, f);
        // The offset never passes the image size, so the subtraction cannot wrap. The check comes
        // before the level test, so the wanted level is known to fit too.
        if (bytes == 0 || bytes > image->size - at)
            return nullptr;
        if (i == level)
            break;
        at += bytes;
        // A 256x64 DXT1 image has 8192 bytes at level 0 and 2048 at level 1, so level 2 (64x16)
        // starts at 10368.
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    *width = w;
    *height = h;
    *format = f;
    return image->data + at;
}

HRESULT LoadDdsMipChain(IDirect3DTexture9* texture, const Blob* image, D3DCOLOR)
{
    if (!texture || !image)
        return D3DERR_INVALIDCALL;
    DWORD levels = texture->GetLevelCount();
    for (DWORD i = 0; i < levels; ++i) {
        UINT width, height;
        D3DFORMAT format;
        // A level the image does not hold whole leaves the texture incomplete: that is a failure.
        const BYTE* data = WalkDdsMipChain(image, i, &width, &height, &format);
        if (!data)
            return D3DXERR_INVALIDDATA;
        IDirect3DSurface9* surface = nullptr;
        HRESULT hr = texture->GetSurfaceLevel(i, &surface);
        if (FAILED(hr))
            return hr;
        RECT rect{0, 0, (LONG)width, (LONG)height};
        hr = D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, data, format, GetPackedRowPitch(format, width),
                                       nullptr, &rect, D3DX_FILTER_NONE, 0);
        // Released before the result is tested, so that a failed load does not keep the surface.
        surface->Release();
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}
