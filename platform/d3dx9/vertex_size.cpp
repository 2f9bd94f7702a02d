/*
 * Measures vertices and declarations, with the element count bounding the walk that finds a
 * stream's size.
 */
#include "platform/d3dx9/vertex_size.h"

#include "platform/d3d9/vertex_declaration.h"

#include <algorithm>

UINT D3DXGetFVFVertexSize(DWORD fvf) { return tw::d3d9::FvfVertexSize(fvf); }

UINT D3DXGetDeclLength(const D3DVERTEXELEMENT9* elements)
{
    UINT length = 0;
    if (elements)
        while (length < MAXD3DDECLLENGTH && elements[length].Stream != 0xFF)
            ++length;
    return length;
}

UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* elements, DWORD stream)
{
    UINT size = 0;
    const UINT length = D3DXGetDeclLength(elements);
    // Elements may come in any order, so the furthest end counts: FLOAT3 at 0 and FLOAT2 at 12
    // give 20.
    for (UINT i = 0; i < length; ++i)
        if (elements[i].Stream == stream)
            size = std::max(size, UINT(elements[i].Offset + tw::d3d9::DeclTypeSize(elements[i].Type)));
    return size;
}
