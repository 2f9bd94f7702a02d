// The pixel formats the layer stores and samples: memory layout (as Direct3D lays it out) and the
// OpenGL upload that reads that layout directly.
#pragma once

#include "platform/d3d9/types.h"

#include <cstdint>

namespace tw::d3d9 {

enum class FormatUse { Texture, Surface, RenderTarget, DepthStencil };

struct FormatInfo {
    D3DFORMAT format;
    uint32_t blockBytes;  // bytes per pixel, or per 4x4 block when compressed
    bool compressed;
    uint32_t alphaBits;
    // OpenGL upload: internal format, client format and type; swizzle of the four channels
    // (GL_RED .. GL_ALPHA, GL_ZERO, GL_ONE).
    uint32_t glInternal;
    uint32_t glFormat;
    uint32_t glType;
    uint32_t swizzle[4];
    bool textures;  // may be a texture
};

// Null for a format the layer does not keep.
const FormatInfo* FindFormat(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
bool IsDisplayFormat(D3DFORMAT format);
bool IsBackBufferFormat(D3DFORMAT format);

// Bytes per row of pixels (per row of blocks when compressed), and rows of bytes in an image.
uint32_t RowPitch(const FormatInfo& info, uint32_t width);
uint32_t RowCount(const FormatInfo& info, uint32_t height);

}  // namespace tw::d3d9
