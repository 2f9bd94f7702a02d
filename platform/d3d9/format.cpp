/*
 * Looks up how a Direct3D pixel format is stored and uploaded, and sizes images from the answer.
 * FindFormat hands out an entry of one constant table, which RowPitch and RowCount take to work
 * out the bytes in a row and the rows in an image. The yes/no tests look at the enum value alone,
 * not at the table.
 */
#include "platform/d3d9/format.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace tw::d3d9 {
namespace {

constexpr uint32_t kRgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
// For formats without alpha: sampling returns alpha 1 whatever the fourth channel stores, so the X
// byte of X8R8G8B8 never shows.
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

}  // namespace

const FormatInfo* FindFormat(D3DFORMAT format)
{
    // The result points into the static table, so it stays valid and is not freed. Depth formats
    // have no entry and give null.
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
    // The two additions are X8R8G8B8 and X1R5G5B5 with alpha.
    return IsDisplayFormat(format) || format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5;
}

uint32_t RowPitch(const FormatInfo& info, uint32_t width)
{
    // A partial block counts as a whole one: a DXT1 row 5 pixels wide is (5 + 3) / 4 = 2 blocks,
    // 16 bytes. Width 0 still gives one block.
    if (info.compressed)
        return std::max(1u, (width + 3) / 4) * info.blockBytes;
    // Rows carry no padding: 3 pixels of R8G8B8 take 9 bytes, not 12.
    return width * info.blockBytes;
}

uint32_t RowCount(const FormatInfo& info, uint32_t height)
{
    return info.compressed ? std::max(1u, (height + 3) / 4) : height;
}

}  // namespace tw::d3d9
