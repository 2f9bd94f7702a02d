// Where each part of a vertex lies for an FVF code: size, position floats, blend betas and the byte
// offsets of the normal, point size, colours and texture-coordinate sets.
#pragma once

#include "platform/d3d9/d3d9.h"

struct FvfLayout {
    static constexpr UINT kMaxTexCoordSets = 8;

    DWORD fvf = 0;
    UINT vertexSize = 0;
    UINT positionFloats = 0;  // 3 for XYZ, 4 for XYZRHW and XYZW, 3 + betas for XYZB1..XYZB5
    UINT betas = 0;
    // Byte offsets, 0 when the part is absent.
    UINT normalOffset = 0;
    UINT pointSizeOffset = 0;
    UINT diffuseOffset = 0;
    UINT specularOffset = 0;
    UINT texCoordSets = 0;  // the FVF's count, at most 8
    UINT texCoordOffsets[kMaxTexCoordSets] = {};

    // Fills the layout and answers the vertex size (0 for an FVF without a position).
    UINT FromFVF(DWORD code);

    // Floats of texture-coordinate set `set` by the FVF's size bits (0 = 2, 1 = 3, 2 = 4, 3 = 1).
    static UINT TexCoordFloats(DWORD code, UINT set);
};
