// Inside the layer: the 4x4 block codecs of DXT1 to DXT5 over working pixels (0xAARRGGBB, row-major 4x4).
#pragma once

#include "platform/d3d9/types.h"

#include <cstdint>

namespace tw::d3dx {

// DXT2 and DXT4 store premultiplied colour; they are decoded as stored.
void DecodeDxtBlock(D3DFORMAT format, const BYTE* block, uint32_t out[16]);
void EncodeDxtBlock(D3DFORMAT format, const uint32_t pixels[16], BYTE* block);

}  // namespace tw::d3dx
