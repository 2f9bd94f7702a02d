/*
 * Works out a vertex's byte layout from its FVF code by walking the parts in the fixed order
 * Direct3D stores them, adding each present part's size to a running offset. XYZ with a normal and
 * one two-float texture set puts the normal at 12, the set at 24 and the size at 32.
 */
#include "models/FvfLayout.h"

UINT FvfLayout::TexCoordFloats(DWORD code, UINT set)
{
    static const UINT floats[4] = {2, 3, 4, 1};
    // Two bits per set from bit 16 up: set 1 reads bits 18 and 19.
    return set < kMaxTexCoordSets ? floats[(code >> (set * 2 + 16)) & 3] : 0;
}

UINT FvfLayout::FromFVF(DWORD code)
{
    *this = FvfLayout{};
    fvf = code;
    const DWORD position = code & D3DFVF_POSITION_MASK;
    // XYZRHW lies inside the numeric range tested next, so it has to be caught first.
    if (position == D3DFVF_XYZRHW || position == D3DFVF_XYZW) {
        positionFloats = 4;
    } else if (position >= D3DFVF_XYZ && position <= D3DFVF_XYZB5) {
        // The codes rise in steps of two: XYZB1 is 6 and XYZRHW 4, giving 1 beta.
        betas = position == D3DFVF_XYZ ? 0 : (position - D3DFVF_XYZRHW) / 2;
        positionFloats = 3 + betas;
    } else {
        return 0;
    }
    UINT offset = positionFloats * 4;
    if (code & D3DFVF_NORMAL) {
        normalOffset = offset;
        offset += 12;
    }
    if (code & D3DFVF_PSIZE) {
        pointSizeOffset = offset;
        offset += 4;
    }
    if (code & D3DFVF_DIFFUSE) {
        diffuseOffset = offset;
        offset += 4;
    }
    if (code & D3DFVF_SPECULAR) {
        specularOffset = offset;
        offset += 4;
    }
    texCoordSets = (code & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field can hold more than the offsets array has room for.
    if (texCoordSets > kMaxTexCoordSets)
        texCoordSets = kMaxTexCoordSets;
    for (UINT set = 0; set < texCoordSets; ++set) {
        texCoordOffsets[set] = offset;
        offset += TexCoordFloats(code, set) * 4;
    }
    vertexSize = offset;
    return vertexSize;
}
