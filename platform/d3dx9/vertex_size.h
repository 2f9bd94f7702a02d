// Vertex sizes of FVF codes and declarations.
#pragma once

#include "platform/d3d9/d3d9.h"

// Bytes of one vertex of the FVF; 0 for an FVF without a position.
UINT D3DXGetFVFVertexSize(DWORD fvf);
// Elements before the end marker, looking at no more than MAXD3DDECLLENGTH: a list without an end
// marker among them counts MAXD3DDECLLENGTH. 0 for null.
UINT D3DXGetDeclLength(const D3DVERTEXELEMENT9* elements);
// Bytes of one vertex of the given stream: the end of its furthest element among those that
// D3DXGetDeclLength counts.
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* elements, DWORD stream);
