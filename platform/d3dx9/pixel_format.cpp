/*
 * Converts rectangles of pixels between device formats and 32-bit working pixels, and computes the
 * packed sizes of image levels. A format is first looked up in a table that tells plain formats
 * from block formats. Plain ones then go through a channel layout that drives the shifting and
 * scaling of each pixel word, while block ones are decoded, and on writing re-encoded, in whole
 * 4x4 blocks. The two tables must stay in step: a plain format in kFormats needs an entry in
 * kLayouts, because the lookup result is dereferenced without a check. Rectangles are not checked
 * against the image, so callers must keep them inside it.
 */
#include "platform/d3dx9/pixel_format.h"

#include "platform/d3d9/dxt.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tw::d3dx {
namespace {

// The shift is the position of the channel's lowest bit in the pixel word. A width of 0 bits means
// the format lacks the channel.
struct Channel {
    UINT shift, bits;
};

// Plain formats as channels of a little-endian pixel word; luminance formats store one grey channel in r.
struct PlainLayout {
    D3DFORMAT format;
    Channel a, r, g, b;
    bool luminance;
};

// Each entry gives alpha, red, green and blue as shift and width. R5G6B5, for instance, has red in
// bits 11 to 15, green in 5 to 10 and blue in 0 to 4.
constexpr PlainLayout kLayouts[] = {
    {D3DFMT_R8G8B8, {0, 0}, {16, 8}, {8, 8}, {0, 8}, false},
    {D3DFMT_A8R8G8B8, {24, 8}, {16, 8}, {8, 8}, {0, 8}, false},
    {D3DFMT_X8R8G8B8, {0, 0}, {16, 8}, {8, 8}, {0, 8}, false},
    {D3DFMT_R5G6B5, {0, 0}, {11, 5}, {5, 6}, {0, 5}, false},
    {D3DFMT_X1R5G5B5, {0, 0}, {10, 5}, {5, 5}, {0, 5}, false},
    {D3DFMT_A1R5G5B5, {15, 1}, {10, 5}, {5, 5}, {0, 5}, false},
    {D3DFMT_A4R4G4B4, {12, 4}, {8, 4}, {4, 4}, {0, 4}, false},
    {D3DFMT_R3G3B2, {0, 0}, {5, 3}, {2, 3}, {0, 2}, false},
    {D3DFMT_A8, {0, 8}, {0, 0}, {0, 0}, {0, 0}, false},
    {D3DFMT_X4R4G4B4, {0, 0}, {8, 4}, {4, 4}, {0, 4}, false},
    {D3DFMT_A8B8G8R8, {24, 8}, {0, 8}, {8, 8}, {16, 8}, false},
    {D3DFMT_X8B8G8R8, {0, 0}, {0, 8}, {8, 8}, {16, 8}, false},
    {D3DFMT_L8, {0, 0}, {0, 8}, {0, 0}, {0, 0}, true},
};

// The columns are format, bits per pixel, bytes per block and alpha; exactly one of the two sizes
// is nonzero, and the code picks the plain or the block path by blockBytes.
constexpr PixelFormatInfo kFormats[] = {
    {D3DFMT_R8G8B8, 24, 0, false},  {D3DFMT_A8R8G8B8, 32, 0, true}, {D3DFMT_X8R8G8B8, 32, 0, false},
    {D3DFMT_R5G6B5, 16, 0, false},  {D3DFMT_X1R5G5B5, 16, 0, false}, {D3DFMT_A1R5G5B5, 16, 0, true},
    {D3DFMT_A4R4G4B4, 16, 0, true}, {D3DFMT_R3G3B2, 8, 0, false},    {D3DFMT_A8, 8, 0, true},
    {D3DFMT_X4R4G4B4, 16, 0, false}, {D3DFMT_A8B8G8R8, 32, 0, true}, {D3DFMT_X8B8G8R8, 32, 0, false},
    {D3DFMT_L8, 8, 0, false},       {D3DFMT_DXT1, 0, 8, true},       {D3DFMT_DXT2, 0, 16, true},
    {D3DFMT_DXT3, 0, 16, true},     {D3DFMT_DXT4, 0, 16, true},      {D3DFMT_DXT5, 0, 16, true},
};

const PlainLayout* FindLayout(D3DFORMAT format)
{
    for (const PlainLayout& layout : kLayouts)
        if (layout.format == format)
            return &layout;
    return nullptr;
}

// Assembling the word byte by byte works for three-byte pixels and for unaligned addresses, and
// reads nothing beyond the pixel. At most 4 bytes fit the word.
uint32_t LoadWord(const BYTE* p, UINT bytes)
{
    uint32_t v = 0;
    for (UINT i = 0; i < bytes; ++i)
        v |= (uint32_t)p[i] << (8 * i);
    return v;
}

void StoreWord(BYTE* p, UINT bytes, uint32_t v)
{
    for (UINT i = 0; i < bytes; ++i)
        p[i] = (BYTE)(v >> (8 * i));
}

// Scales a channel to 0..255 with rounding, so that 0 stays 0 and the channel's maximum becomes
// 255. A 5-bit 16 gives (16 * 255 + 15) / 31 = 132. Callers pass 0xFF as the missing value for
// alpha and 0 for colours, so an alpha-only format reads as black.
uint32_t Expand(uint32_t word, Channel c, uint32_t missing)
{
    if (c.bits == 0)
        return missing;
    uint32_t max = (1u << c.bits) - 1;
    uint32_t v = (word >> c.shift) & max;
    return (v * 255 + max / 2) / max;
}

// 4x4 ordered-dither thresholds.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The inverse of Expand, returning the value already shifted into place so that channels can be
// combined with OR. A negative threshold asks for plain rounding: 132 in 5 bits gives (132 * 31 +
// 127) / 255 = 16, the value it was expanded from. Channels of 8 bits are rounded too, as they
// have no lost precision to dither.
uint32_t Quantise(uint32_t v, Channel c, int threshold)
{
    if (c.bits == 0)
        return 0;
    int max = (1 << c.bits) - 1;
    int q;
    if (threshold < 0 || c.bits >= 8) {
        q = ((int)v * max + 127) / 255;
    } else {
        // v scaled to quantisation steps, offset by the threshold in sixteenths of a step.
        q = ((int)v * max * 16 + threshold * 255 + 127) / (255 * 16);
        q = std::clamp(q, 0, max);
    }
    return (uint32_t)q << c.shift;
}

void ReadPlain(const PlainLayout& layout, UINT bytes, const BYTE* bits, size_t pitch, UINT x, UINT y, UINT width,
               UINT height, uint32_t* out)
{
    for (UINT row = 0; row < height; ++row) {
        const BYTE* src = bits + (y + row) * pitch + (size_t)x * bytes;
        uint32_t* dst = out + (size_t)row * width;
        // These two formats already have the layout of the working pixels in memory, so whole rows
        // are copied. The unused byte of X8R8G8B8 may hold anything and is forced to opaque.
        if (layout.format == D3DFMT_A8R8G8B8 || layout.format == D3DFMT_X8R8G8B8) {
            std::memcpy(dst, src, (size_t)width * 4);
            if (layout.format == D3DFMT_X8R8G8B8)
                for (UINT i = 0; i < width; ++i)
                    dst[i] |= 0xFF000000u;
            continue;
        }
        for (UINT i = 0; i < width; ++i, src += bytes) {
            uint32_t word = LoadWord(src, bytes);
            uint32_t a = Expand(word, layout.a, 0xFF);
            uint32_t r, g, b;
            if (layout.luminance) {
                r = g = b = Expand(word, layout.r, 0);
            } else {
                r = Expand(word, layout.r, 0);
                g = Expand(word, layout.g, 0);
                b = Expand(word, layout.b, 0);
            }
            dst[i] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

void WritePlain(const PlainLayout& layout, UINT bytes, BYTE* bits, size_t pitch, UINT x, UINT y, UINT width,
                UINT height, const uint32_t* pixels, bool dither)
{
    for (UINT row = 0; row < height; ++row) {
        BYTE* dst = bits + (y + row) * pitch + (size_t)x * bytes;
        const uint32_t* src = pixels + (size_t)row * width;
        // For X8R8G8B8 the working alpha lands in the unused byte, which ReadPlain overrides when
        // it reads the pixel back.
        if (layout.format == D3DFMT_A8R8G8B8 || layout.format == D3DFMT_X8R8G8B8) {
            std::memcpy(dst, src, (size_t)width * 4);
            continue;
        }
        for (UINT i = 0; i < width; ++i, dst += bytes) {
            uint32_t p = src[i];
            // The pattern follows the position in the image, not in the rectangle, so neighbouring
            // rectangles written separately join without a break in the dither.
            int threshold = dither ? kBayer[(y + row) & 3][(x + i) & 3] : -1;
            uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            uint32_t word;
            // The weights add up to 1000 and the 500 rounds, so white stays 255 and pure green
            // becomes 150185 / 1000 = 150. Alpha is dropped.
            if (layout.luminance)
                word = Quantise((r * 299 + g * 587 + b * 114 + 500) / 1000, layout.r, threshold);
            else
                word = Quantise(a, layout.a, threshold) | Quantise(r, layout.r, threshold) |
                       Quantise(g, layout.g, threshold) | Quantise(b, layout.b, threshold);
            StoreWord(dst, bytes, word);
        }
    }
}

}  // namespace

const PixelFormatInfo* FindPixelFormat(D3DFORMAT format)
{
    for (const PixelFormatInfo& info : kFormats)
        if (info.format == format)
            return &info;
    return nullptr;
}

bool IsBlockFormat(D3DFORMAT format)
{
    const PixelFormatInfo* info = FindPixelFormat(format);
    return info && info->blockBytes != 0;
}

size_t PackedRowBytes(D3DFORMAT format, UINT width)
{
    const PixelFormatInfo* info = FindPixelFormat(format);
    if (!info)
        return 0;
    // A partly covered block still takes its full size: a DXT1 row 5 pixels wide is (5 + 3) / 4 =
    // 2 blocks, or 16 bytes.
    if (info->blockBytes)
        return ((size_t)width + 3) / 4 * info->blockBytes;
    return ((size_t)width * info->bitsPerPixel + 7) / 8;
}

UINT PackedRowCount(D3DFORMAT format, UINT height)
{
    const PixelFormatInfo* info = FindPixelFormat(format);
    if (!info)
        return 0;
    // The sum is widened to 64 bits because adding 3 to a height near the UINT maximum would wrap
    // to a tiny count.
    return info->blockBytes ? (UINT)(((uint64_t)height + 3) / 4) : height;
}

size_t PackedLevelBytes(D3DFORMAT format, UINT width, UINT height)
{
    size_t row = PackedRowBytes(format, width);
    size_t rows = PackedRowCount(format, height);
    // Dividing the maximum by the row count finds an overflow without causing one; the test of
    // rows avoids a division by zero.
    if (rows && row > std::numeric_limits<size_t>::max() / rows)
        return 0;
    return row * rows;
}

bool ReadPixels(D3DFORMAT format, const BYTE* bits, size_t pitch, UINT x, UINT y, UINT width, UINT height,
                uint32_t* out)
{
    const PixelFormatInfo* info = FindPixelFormat(format);
    if (!info)
        return false;
    if (!info->blockBytes) {
        ReadPlain(*FindLayout(format), info->bitsPerPixel / 8, bits, pitch, x, y, width, height, out);
        return true;
    }
    // For block formats the pitch is the distance between rows of blocks. The tests of height and
    // width stop the loops at once for an empty rectangle, where the minus one could wrap to a
    // huge last block. With x = 3 and width = 2 the last block is 4 / 4 = 1, so blocks 0 and 1 are
    // both decoded.
    for (UINT by = y / 4; by <= (y + height - 1) / 4 && height; ++by) {
        for (UINT bx = x / 4; bx <= (x + width - 1) / 4 && width; ++bx) {
            uint32_t block[16];
            d3d9::DecodeDxtBlock(format, bits + by * pitch + (size_t)bx * info->blockBytes, block);
            for (UINT j = 0; j < 16; ++j) {
                UINT px = bx * 4 + j % 4, py = by * 4 + j / 4;
                // Each block is decoded whole, and only the pixels within the rectangle are passed
                // on, since out has room for nothing else.
                if (px >= x && px < x + width && py >= y && py < y + height)
                    out[(size_t)(py - y) * width + (px - x)] = block[j];
            }
        }
    }
    return true;
}

// Dithering applies to plain formats only; the block path does not use the flag.
bool WritePixels(D3DFORMAT format, BYTE* bits, size_t pitch, UINT imageWidth, UINT imageHeight, UINT x, UINT y,
                 UINT width, UINT height, const uint32_t* pixels, bool dither)
{
    const PixelFormatInfo* info = FindPixelFormat(format);
    if (!info)
        return false;
    if (!info->blockBytes) {
        WritePlain(*FindLayout(format), info->bitsPerPixel / 8, bits, pitch, x, y, width, height, pixels, dither);
        return true;
    }
    // Needed before the loops below, whose last block index would wrap for an empty rectangle at
    // the origin.
    if (!width || !height)
        return true;
    for (UINT by = y / 4; by <= (y + height - 1) / 4; ++by) {
        for (UINT bx = x / 4; bx <= (x + width - 1) / 4; ++bx) {
            BYTE* target = bits + by * pitch + (size_t)bx * info->blockBytes;
            uint32_t block[16];
            // The block's present contents are decoded first so that pixels outside the rectangle
            // survive the re-encoding. This means the target memory is read as well as written.
            d3d9::DecodeDxtBlock(format, target, block);
            for (UINT j = 0; j < 16; ++j) {
                UINT px = bx * 4 + j % 4, py = by * 4 + j / 4;
                if (px >= x && px < x + width && py >= y && py < y + height)
                    block[j] = pixels[(size_t)(py - y) * width + (px - x)];
            }
            // Pixels past the image's edge repeat the edge, so they do not pull the block's endpoints.
            for (UINT j = 0; j < 16; ++j) {
                // In an image 6 pixels wide, the second block covers columns 4 to 7, and columns 6
                // and 7 take the colour of column 5, which is column 1 of the block. The source
                // pixel lies inside the image, so it is never one that this loop overwrites.
                UINT px = bx * 4 + j % 4, py = by * 4 + j / 4;
                if (px >= imageWidth || py >= imageHeight)
                    block[j] = block[(std::min(py, imageHeight - 1) % 4) * 4 + std::min(px, imageWidth - 1) % 4];
            }
            d3d9::EncodeDxtBlock(format, block, target);
        }
    }
    return true;
}

}  // namespace tw::d3dx
