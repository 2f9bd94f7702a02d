// Windows bitmaps: core and info headers (and their later extensions), 1, 4 and 8 bits through a palette,
// 16 and 32 bits with or without channel masks, 24 bits; bottom-up rows, or top-down for a negative height.
#include "platform/d3dx9/image_decode.h"

#include <bit>

namespace tw::d3dx {
namespace {

constexpr uint32_t kBiRgb = 0, kBiBitfields = 3, kBiAlphaBitfields = 6;

// A channel of the pixel word; bits == 0 means the bitmap does not have it.
struct Mask {
    uint32_t mask = 0;
    UINT shift = 0;
    UINT bits = 0;
};

// Splits a mask into shift and width: 0x07E0 gives shift 5 and 6 bits, and 0x07E0 >> 5 equals 63,
// so it is contiguous. 0x0A00 has 2 bits at shift 9 but leaves 5 where 3 is needed, and is
// refused. A zero mask is valid and means no channel. The 64-bit shift keeps a full 32-bit mask
// defined.
bool MakeMask(uint32_t value, Mask& out)
{
    out = {value, 0, 0};
    if (!value)
        return true;
    out.shift = (UINT)std::countr_zero(value);
    out.bits = (UINT)std::popcount(value);
    return (value >> out.shift) == ((uint64_t(1) << out.bits) - 1);  // contiguous masks only
}

// Scales a channel to 0..255 with rounding: a 5-bit 16 gives (16 * 255 + 15) / 31 = 132, and 31
// gives 255. The product is 64 bits wide because a wide channel times 255 overflows 32.
uint32_t Channel(uint32_t word, const Mask& m)
{
    if (!m.bits)
        return 0;
    uint32_t max = (uint32_t)((uint64_t(1) << m.bits) - 1);
    return (uint32_t)(((uint64_t)((word & m.mask) >> m.shift) * 255 + max / 2) / max);
}

}  // namespace

bool ReadBmp(const BYTE* data, size_t size, bool headerOnly, DecodedImage& image)
{
    // 26 bytes are the 14-byte file header plus the 12-byte core header, which covers every read
    // of the core branch below.
    if (size < 26 || data[0] != 'B' || data[1] != 'M')
        return false;
    uint32_t pixelOffset = ReadLe32(data + 10);
    uint32_t headerSize = ReadLe32(data + 14);
    int64_t width, height;
    UINT bpp;
    uint32_t compression = kBiRgb;
    uint32_t coloursUsed = 0;
    UINT paletteEntryBytes = 4;
    // The core header has unsigned 16-bit sizes, so it cannot be top-down, and its palette entries
    // have 3 bytes instead of 4.
    if (headerSize == 12) {
        width = ReadLe16(data + 18);
        height = ReadLe16(data + 20);
        bpp = ReadLe16(data + 24);
        paletteEntryBytes = 3;
    } else if (headerSize >= 40 && headerSize <= 4096 && size >= 14 + (size_t)headerSize) {
        width = (int32_t)ReadLe32(data + 18);
        height = (int32_t)ReadLe32(data + 22);
        bpp = ReadLe16(data + 28);
        compression = ReadLe32(data + 30);
        coloursUsed = ReadLe32(data + 46);
    } else {
        return false;
    }
    // Height is held in 64 bits, so negating the smallest 32-bit value does not overflow.
    bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (!ImageSizeAllowed(width, height))
        return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;

    // Channel masks: in the header from its version 2 on, after a 40-byte header for bit fields.
    Mask red, green, blue, alpha;
    size_t paletteStart = 14 + (size_t)headerSize;
    if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
        if (bpp != 16 && bpp != 32)
            return false;
        // 54 is 14 + 40: the masks sit at the same offset whether they belong to a longer header
        // or follow a 40-byte one. Only in the second case do they push the palette back. A header
        // shorter than 56 bytes has no room for a fourth mask.
        size_t maskAt = 54;
        size_t maskCount = compression == kBiAlphaBitfields ? 4 : 3;
        if (headerSize == 40)
            paletteStart += maskCount * 4;
        else if (headerSize < 56)
            maskCount = 3;
        if (size < maskAt + maskCount * 4)
            return false;
        if (!MakeMask(ReadLe32(data + maskAt), red) || !MakeMask(ReadLe32(data + maskAt + 4), green) ||
            !MakeMask(ReadLe32(data + maskAt + 8), blue) ||
            !MakeMask(maskCount == 4 ? ReadLe32(data + maskAt + 12) : 0, alpha))
            return false;
    } else if (compression == kBiRgb) {
        if (bpp == 16) {
            MakeMask(0x7C00, red);
            MakeMask(0x03E0, green);
            MakeMask(0x001F, blue);
        } else {
            MakeMask(0xFF0000, red);
            MakeMask(0x00FF00, green);
            MakeMask(0x0000FF, blue);
        }
    } else {
        return false;  // run-length and embedded JPEG/PNG bitmaps are not read
    }

    // Only describes the source format to the caller; the decoded pixels are 32-bit ARGB in every
    // case.
    D3DFORMAT reported = D3DFMT_X8R8G8B8;
    if (bpp == 24)
        reported = D3DFMT_R8G8B8;
    else if (bpp == 16)
        reported = alpha.bits ? D3DFMT_A1R5G5B5 : green.bits == 6 ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5;
    else if (bpp == 32 && alpha.bits)
        reported = D3DFMT_A8R8G8B8;

    // Zero-filled to the full 256 entries, so a pixel index beyond the stored colours reads
    // transparent black and stays inside the array.
    uint32_t palette[256] = {};
    if (bpp <= 8) {
        // A count of 0 stands for the full table, 16 entries at 4 bits.
        uint32_t count = coloursUsed ? coloursUsed : 1u << bpp;
        if (count > (1u << bpp))
            return false;
        if (paletteStart + (size_t)count * paletteEntryBytes > size)
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            const BYTE* e = data + paletteStart + (size_t)i * paletteEntryBytes;
            palette[i] = 0xFF000000u | ((uint32_t)e[2] << 16) | ((uint32_t)e[1] << 8) | e[0];
        }
    }

    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which rounds up to 16 bytes.
    size_t stride = (((size_t)width * bpp + 31) / 32) * 4;
    // The offset is compared with size before the subtraction, which would otherwise wrap, and
    // dividing avoids the overflow that stride * height could cause.
    if (pixelOffset < paletteStart || pixelOffset > size || (size - pixelOffset) / stride < (size_t)height)
        return false;

    StartArgbImage(image, (UINT)width, (UINT)height, reported, D3DXIFF_BMP, headerOnly);
    // Comes after all the checks, so a header-only call refuses the same files as a full decode.
    if (headerOnly)
        return true;
    ImageLevel& level = image.levels[0];
    for (int64_t y = 0; y < height; ++y) {
        const BYTE* src = data + pixelOffset + (size_t)(topDown ? y : height - 1 - y) * stride;
        uint32_t* dst = reinterpret_cast<uint32_t*>(level.bits.data() + (size_t)y * level.pitch);
        for (int64_t x = 0; x < width; ++x) {
            uint32_t argb;
            if (bpp <= 8) {
                size_t bit = (size_t)x * bpp;
                // The leftmost pixel is in the high bits. At 4 bits, x = 0 shifts by 4 and x = 1
                // by 0, both from byte 0.
                UINT index = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                argb = palette[index];
            } else if (bpp == 24) {
                const BYTE* p = src + x * 3;
                argb = 0xFF000000u | ((uint32_t)p[2] << 16) | ((uint32_t)p[1] << 8) | p[0];
            } else {
                uint32_t word = bpp == 16 ? ReadLe16(src + x * 2) : ReadLe32(src + x * 4);
                // Without an alpha mask the pixel is opaque, whatever its unused bits hold.
                uint32_t a = alpha.bits ? Channel(word, alpha) : 0xFF;
                argb = (a << 24) | (Channel(word, red) << 16) | (Channel(word, green) << 8) | Channel(word, blue);
            }
            dst[x] = argb;
        }
    }
    return true;
}

}  // namespace tw::d3dx
