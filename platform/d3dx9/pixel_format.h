// Inside the layer: what the image services know of each device format, and conversion of pixel rows
// to and from 32-bit A8R8G8B8 working pixels (0xAARRGGBB), the form in which images are keyed and filtered.
#pragma once

#include "platform/d3d9/types.h"

#include <cstddef>
#include <cstdint>

namespace tw::d3dx {

struct PixelFormatInfo {
    D3DFORMAT format;
    UINT bitsPerPixel;  // 0 for block-compressed formats
    UINT blockBytes;    // bytes of one 4x4 block; 0 for plain formats
    bool hasAlpha;
};

// Null for a format the image services cannot convert.
const PixelFormatInfo* FindPixelFormat(D3DFORMAT format);
bool IsBlockFormat(D3DFORMAT format);

// Bytes of one packed row (block formats: one row of 4x4 blocks, rounded up to whole blocks) and the
// number of such rows; 0 for unknown formats.
size_t PackedRowBytes(D3DFORMAT format, UINT width);
UINT PackedRowCount(D3DFORMAT format, UINT height);
// Bytes of a whole packed level; 0 for unknown formats or a size that does not fit in memory.
size_t PackedLevelBytes(D3DFORMAT format, UINT width, UINT height);

// Reads the rectangle (x, y, width, height) of an image in format into width x height working pixels.
// Formats without alpha read alpha as 0xFF. Returns false for formats it cannot convert.
bool ReadPixels(D3DFORMAT format, const BYTE* bits, size_t pitch, UINT x, UINT y, UINT width, UINT height,
                uint32_t* out);

// Writes width x height working pixels to the rectangle at (x, y) of an image of imageWidth x imageHeight
// in format. Block formats re-encode every block the rectangle touches, keeping the pixels of those blocks
// that lie outside it. With dither, formats of fewer than 8 bits a channel get an ordered dither.
bool WritePixels(D3DFORMAT format, BYTE* bits, size_t pitch, UINT imageWidth, UINT imageHeight, UINT x, UINT y,
                 UINT width, UINT height, const uint32_t* pixels, bool dither);

}  // namespace tw::d3dx
