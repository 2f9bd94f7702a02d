// The 4x4 block codecs of DXT1 to DXT5 over working pixels (0xAARRGGBB, row-major 4x4), and the
// whole-image decoder that the texture upload hands GL its compressed levels through.
#pragma once

#include "platform/d3d9/types.h"

#include <cstdint>

namespace tw::d3d9 {

// DXT2 and DXT4 store premultiplied colour; they are decoded as stored.
void DecodeDxtBlock(D3DFORMAT format, const BYTE* block, uint32_t out[16]);
void EncodeDxtBlock(D3DFORMAT format, const uint32_t pixels[16], BYTE* block);

// Expands a whole image of blocks into 32-bit pixels with the bytes B, G, R, A; rows of `width`
// pixels, the image cut to width x height.
void DecodeDxt(D3DFORMAT format, const uint8_t* blocks, uint32_t width, uint32_t height, uint8_t* pixels);

}  // namespace tw::d3d9
