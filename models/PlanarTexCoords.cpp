/*
 * Projects vertex positions onto a coordinate plane and stores the result as one texture
 * coordinate set, finding the set's place in each vertex from the FVF.
 */
#include "models/PlanarTexCoords.h"

#include "models/FvfLayout.h"

#include <cstring>

UINT GeneratePlanarTexCoords(void* vertices, DWORD fvf, UINT count, const float scale[2], UINT set, int axes,
                             const D3DXMATRIX* matrix)
{
    FvfLayout layout;
    if (!layout.FromFVF(fvf) || set >= layout.texCoordSets)
        return layout.texCoordSets;
    const UINT floats = FvfLayout::TexCoordFloats(fvf, set);
    if (floats != 2)
        return floats;
    D3DXMATRIX identity;
    if (!matrix)
        matrix = D3DXMatrixIdentity(&identity);
    BYTE* vertex = static_cast<BYTE*>(vertices);
    for (UINT i = 0; i < count; ++i, vertex += layout.vertexSize) {
        D3DXVECTOR3 position, p;
        std::memcpy(&position, vertex, sizeof position);
        D3DXVec3TransformCoord(&p, &position, matrix);
        // XZ is the default: a value of axes that is neither XY nor YZ ends up here too.
        float a = p.x, b = p.z;
        if (axes == kPlanarXY)
            b = p.y;
        else if (axes == kPlanarYZ)
            a = p.y;
        // The 0.5 puts the origin at the middle of the texture: with scale 0.25, coordinates -2 to
        // 2 map to 0 to 1.
        const float uv[2] = {a * scale[0] + 0.5f, b * scale[1] + 0.5f};
        std::memcpy(vertex + layout.texCoordOffsets[set], uv, sizeof uv);
    }
    return count;
}
