// Inside the layer: colour keying and resampling of working pixels (0xAARRGGBB, rows packed).
#pragma once

#include "platform/d3d9/types.h"

#include <cstddef>
#include <cstdint>

namespace tw::d3dx {

// Every pixel equal to key (all four channels) becomes 0x00000000; a key of 0 keys nothing.
void ApplyColourKey(uint32_t* pixels, size_t count, D3DCOLOR key);

// Resamples sw x sh pixels into dw x dh by the filter's low byte: D3DX_FILTER_NONE copies 1:1 to the top
// left, cropping, and leaves the rest transparent black; D3DX_FILTER_POINT takes the nearest pixel;
// every other filter, the default included, is the box filter, an area average at any ratio.
void Resample(DWORD filter, const uint32_t* src, UINT sw, UINT sh, uint32_t* dst, UINT dw, UINT dh);

}  // namespace tw::d3dx
