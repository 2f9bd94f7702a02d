#include "platform/d3d9/format.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace tw::d3d9 {
namespace {

constexpr uint32_t kRgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
constexpr uint32_t kOpaque[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ONE};

// Formats laid out as Direct3D does; the GL client format reads those bytes unchanged.
const FormatInfo kFormats[] = {
    {D3DFMT_A8R8G8B8, 4, false, 8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {kRgba[0], kRgba[1], kRgba[2], kRgba[3]}, true},
    {D3DFMT_X8R8G8B8, 4, false, 0, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {kOpaque[0], kOpaque[1], kOpaque[2], kOpaque[3]}, true},
    {D3DFMT_R5G6B5, 2, false, 0, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {kOpaque[0], kOpaque[1], kOpaque[2], kOpaque[3]}, true},
    {D3DFMT_X1R5G5B5, 2, false, 0, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {kOpaque[0], kOpaque[1], kOpaque[2], kOpaque[3]}, true},
    {D3DFMT_A1R5G5B5, 2, false, 1, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {kRgba[0], kRgba[1], kRgba[2], kRgba[3]}, true},
    {D3DFMT_A4R4G4B4, 2, false, 4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {kRgba[0], kRgba[1], kRgba[2], kRgba[3]}, true},
    {D3DFMT_A8, 1, false, 8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, true},
    {D3DFMT_L8, 1, false, 0, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}, true},
    {D3DFMT_DXT1, 8, true, 1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {kRgba[0], kRgba[1], kRgba[2], kRgba[3]}, true},
    {D3DFMT_DXT3, 16, true, 4, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {kRgba[0], kRgba[1], kRgba[2], kRgba[3]}, true},
    {D3DFMT_DXT5, 16, true, 8, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {kRgba[0], kRgba[1], kRgba[2], kRgba[3]}, true},
    // Surfaces only: the 24-bit layout of decoded photos.
    {D3DFMT_R8G8B8, 3, false, 0, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, {kOpaque[0], kOpaque[1], kOpaque[2], kOpaque[3]}, false},
};

void Rgb565(uint16_t c, uint8_t out[3])
{
    out[0] = uint8_t(((c & 0x1F) * 527 + 23) >> 6);          // blue
    out[1] = uint8_t((((c >> 5) & 0x3F) * 259 + 33) >> 6);   // green
    out[2] = uint8_t((((c >> 11) & 0x1F) * 527 + 23) >> 6);  // red
}

// The four colours of a colour block (B, G, R, A each); `threeColour` allows DXT1's transparent mode.
void ColourPalette(const uint8_t* block, bool threeColour, uint8_t palette[4][4])
{
    uint16_t c0 = uint16_t(block[0] | (block[1] << 8));
    uint16_t c1 = uint16_t(block[2] | (block[3] << 8));
    Rgb565(c0, palette[0]);
    Rgb565(c1, palette[1]);
    palette[0][3] = palette[1][3] = 255;
    for (int ch = 0; ch < 3; ++ch) {
        if (c0 > c1 || !threeColour) {
            palette[2][ch] = uint8_t((2 * palette[0][ch] + palette[1][ch] + 1) / 3);
            palette[3][ch] = uint8_t((palette[0][ch] + 2 * palette[1][ch] + 1) / 3);
        } else {
            palette[2][ch] = uint8_t((palette[0][ch] + palette[1][ch]) / 2);
            palette[3][ch] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = (c0 > c1 || !threeColour) ? 255 : 0;
}

}  // namespace

const FormatInfo* FindFormat(D3DFORMAT format)
{
    for (const FormatInfo& info : kFormats)
        if (info.format == format)
            return &info;
    return nullptr;
}

bool IsDepthFormat(D3DFORMAT format)
{
    return format == D3DFMT_D16 || format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D32;
}

bool IsDisplayFormat(D3DFORMAT format)
{
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
}

bool IsBackBufferFormat(D3DFORMAT format)
{
    return IsDisplayFormat(format) || format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5;
}

uint32_t RowPitch(const FormatInfo& info, uint32_t width)
{
    if (info.compressed)
        return std::max(1u, (width + 3) / 4) * info.blockBytes;
    return width * info.blockBytes;
}

uint32_t RowCount(const FormatInfo& info, uint32_t height)
{
    return info.compressed ? std::max(1u, (height + 3) / 4) : height;
}

void DecodeDxt(D3DFORMAT format, const uint8_t* blocks, uint32_t width, uint32_t height, uint8_t* pixels)
{
    const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    const uint32_t blocksWide = std::max(1u, (width + 3) / 4);
    const uint32_t blocksHigh = std::max(1u, (height + 3) / 4);
    for (uint32_t by = 0; by < blocksHigh; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            const uint8_t* block = blocks + (by * blocksWide + bx) * blockBytes;
            const uint8_t* colour = format == D3DFMT_DXT1 ? block : block + 8;
            uint8_t palette[4][4];
            ColourPalette(colour, format == D3DFMT_DXT1, palette);
            uint8_t alpha[16];
            if (format == D3DFMT_DXT3) {
                for (int i = 0; i < 16; ++i)
                    alpha[i] = uint8_t(((block[i / 2] >> ((i & 1) * 4)) & 0xF) * 17);
            } else if (format == D3DFMT_DXT5) {
                uint8_t a[8] = {block[0], block[1]};
                for (int i = 2; i < 8; ++i) {
                    if (a[0] > a[1])
                        a[i] = uint8_t(((8 - i) * a[0] + (i - 1) * a[1] + 3) / 7);
                    else if (i < 6)
                        a[i] = uint8_t(((6 - i) * a[0] + (i - 1) * a[1] + 2) / 5);
                    else
                        a[i] = i == 6 ? 0 : 255;
                }
                uint64_t bits = 0;
                for (int i = 0; i < 6; ++i)
                    bits |= uint64_t(block[2 + i]) << (8 * i);
                for (int i = 0; i < 16; ++i)
                    alpha[i] = a[(bits >> (3 * i)) & 7];
            }
            uint32_t indices = uint32_t(colour[4]) | (uint32_t(colour[5]) << 8) | (uint32_t(colour[6]) << 16) |
                               (uint32_t(colour[7]) << 24);
            for (int i = 0; i < 16; ++i) {
                uint32_t x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
                if (x >= width || y >= height)
                    continue;
                uint8_t* out = pixels + (y * width + x) * 4;
                std::memcpy(out, palette[(indices >> (2 * i)) & 3], 4);
                if (format != D3DFMT_DXT1)
                    out[3] = alpha[i];
            }
        }
    }
}

}  // namespace tw::d3d9
