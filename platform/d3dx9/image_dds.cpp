// DirectDraw surfaces: 2D textures in plain formats or DXT1 to DXT5, with their mip chains. Every level
// must lie wholly inside the file; rows are packed as the format stores them (block formats in whole
// 4x4 blocks). Cube maps, volumes and the extended header are not read.
#include "platform/d3dx9/image_decode.h"

#include "platform/d3dx9/pixel_format.h"

#include <algorithm>

namespace tw::d3dx {
namespace {

// Pixel data follows the 4-byte magic and the 124-byte header, so it starts at 4 + 124 = 128.
constexpr uint32_t kHeaderBytes = 124, kDataStart = 128;
constexpr uint32_t kFlagMipCount = 0x20000;
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40, kPfLuminance = 0x20000;
constexpr uint32_t kCaps2CubeMap = 0x200, kCaps2Volume = 0x200000;

struct MaskedFormat {
    D3DFORMAT format;
    UINT bits;
    uint32_t r, g, b, a;
};

// A row matches only when the bit count and all four masks are equal. No two rows are the same, so
// their order does not matter; the A and X variants differ in the alpha mask alone.
constexpr MaskedFormat kMasked[] = {
    {D3DFMT_A8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {D3DFMT_X8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {D3DFMT_A8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {D3DFMT_X8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {D3DFMT_R8G8B8, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {D3DFMT_R5G6B5, 16, 0xF800, 0x07E0, 0x001F, 0},
    {D3DFMT_A1R5G5B5, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
    {D3DFMT_X1R5G5B5, 16, 0x7C00, 0x03E0, 0x001F, 0},
    {D3DFMT_A4R4G4B4, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {D3DFMT_X4R4G4B4, 16, 0x0F00, 0x00F0, 0x000F, 0},
    {D3DFMT_R3G3B2, 8, 0xE0, 0x1C, 0x03, 0},
};

// Turns the 32-byte pixel format block at pf into a device format. A FourCC takes precedence over
// the masks, and D3DFMT_UNKNOWN makes ReadDds refuse the file.
D3DFORMAT FormatOf(const BYTE* pf)
{
    uint32_t flags = ReadLe32(pf + 4), fourCC = ReadLe32(pf + 8), bits = ReadLe32(pf + 12);
    uint32_t r = ReadLe32(pf + 16), g = ReadLe32(pf + 20), b = ReadLe32(pf + 24), a = ReadLe32(pf + 28);
    if (flags & kPfFourCC) {
        // D3DFORMAT uses the FourCC code itself as the value of such formats, so the cast needs no
        // mapping; the lookup only rejects codes that the format table lacks.
        const PixelFormatInfo* info = FindPixelFormat((D3DFORMAT)fourCC);
        return info ? (D3DFORMAT)fourCC : D3DFMT_UNKNOWN;
    }
    // Without its flag the alpha mask is ignored: a 32-bit RGB file with a leftover mask of
    // 0xFF000000 then matches X8R8G8B8, not A8R8G8B8.
    if (!(flags & kPfAlphaPixels))
        a = 0;
    if (flags & kPfRgb) {
        for (const MaskedFormat& m : kMasked)
            if (m.bits == bits && m.r == r && m.g == g && m.b == b && m.a == a)
                return m.format;
        return D3DFMT_UNKNOWN;
    }
    if ((flags & kPfLuminance) && bits == 8 && r == 0xFF && !a)
        return D3DFMT_L8;
    // The mask is read again here because a was zeroed above when the file sets kPfAlpha without
    // kPfAlphaPixels.
    if ((flags & kPfAlpha) && bits == 8 && ReadLe32(pf + 28) == 0xFF)
        return D3DFMT_A8;
    return D3DFMT_UNKNOWN;
}

}  // namespace

bool ReadDds(const BYTE* data, size_t size, bool headerOnly, DecodedImage& image)
{
    // The size test comes first, since every fixed-offset header read below relies on those 128
    // bytes. Offset 76 holds the pixel format block's own size.
    if (size < kDataStart || ReadLe32(data) != TW_MAKEFOURCC('D', 'D', 'S', ' ') ||
        ReadLe32(data + 4) != kHeaderBytes || ReadLe32(data + 76) != 32)
        return false;
    const BYTE* header = data + 4;
    uint32_t flags = ReadLe32(header + 4);
    uint32_t height = ReadLe32(header + 8), width = ReadLe32(header + 12);
    uint32_t caps2 = ReadLe32(header + 108);
    if (caps2 & (kCaps2CubeMap | kCaps2Volume))
        return false;
    if (!ImageSizeAllowed(width, height))
        return false;
    D3DFORMAT format = FormatOf(data + 76);
    if (format == D3DFMT_UNKNOWN)
        return false;

    // A chain longer than the image allows is cut at the 1x1 level.
    UINT fullChain = 1;
    // Halving the longer side to 1 counts the levels: 256x64 takes eight halvings, so the full
    // chain has 9.
    for (uint32_t side = std::max(width, height); side > 1; side /= 2)
        ++fullChain;
    uint32_t levels = (flags & kFlagMipCount) ? ReadLe32(header + 24) : 1;
    levels = std::clamp<uint32_t>(levels, 1, fullChain);

    // Every level inside the file, checked before anything is copied.
    size_t at = kDataStart;
    UINT w = width, h = height;
    for (uint32_t i = 0; i < levels; ++i) {
        size_t bytes = PackedLevelBytes(format, w, h);
        // at never passes size, so the subtraction cannot wrap, and comparing against the
        // remainder avoids overflow in at + bytes.
        if (bytes == 0 || bytes > size - at)
            return false;
        at += bytes;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }

    // Reached only after the level check, so a header-only read also fails on a file whose levels
    // are cut short.
    image.info = {width, height, 1, levels, format, D3DRTYPE_TEXTURE, D3DXIFF_DDS};
    image.pixelFormat = format;
    image.levels.clear();
    if (headerOnly)
        return true;
    // This walk repeats the sizes of the checking loop; the two must stay in step, because the
    // copies below have no bounds test of their own.
    at = kDataStart;
    w = width;
    h = height;
    for (uint32_t i = 0; i < levels; ++i) {
        ImageLevel& level = image.levels.emplace_back();
        level.width = w;
        level.height = h;
        level.pitch = PackedRowBytes(format, w);
        size_t bytes = PackedLevelBytes(format, w, h);
        level.bits.assign(data + at, data + at + bytes);
        at += bytes;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    return true;
}

}  // namespace tw::d3dx
