// A copy of a vertex declaration with the elements the system's vertex code looks for recognised.
#pragma once

#include "models/VertexElements.h"

struct VertexDeclInfo {
    D3DVERTEXELEMENT9 elements[kMaxDeclElements] = {D3DDECL_END()};
    UINT length = 0;  // elements before the end marker
    UINT vertexSize = 0;
    UINT texCoordSets = 0;  // sets 0..7 recognised
    // Recognised elements (null for none): a later element of the same kind replaces an earlier one;
    // one of a type the kind does not allow is not recognised.
    const D3DVERTEXELEMENT9* position = nullptr;      // POSITION, FLOAT3
    const D3DVERTEXELEMENT9* blendWeights = nullptr;  // BLENDWEIGHT, FLOAT1..FLOAT4
    const D3DVERTEXELEMENT9* blendIndices = nullptr;  // BLENDINDICES, D3DCOLOR or UBYTE4
    const D3DVERTEXELEMENT9* normal = nullptr;        // NORMAL, FLOAT3
    const D3DVERTEXELEMENT9* diffuse = nullptr;       // COLOR 0, FLOAT4 or D3DCOLOR
    const D3DVERTEXELEMENT9* specular = nullptr;      // COLOR 1, FLOAT4 or D3DCOLOR
    const D3DVERTEXELEMENT9* tangent = nullptr;       // TANGENT, FLOAT3
    const D3DVERTEXELEMENT9* binormal = nullptr;      // BINORMAL, FLOAT3
    const D3DVERTEXELEMENT9* texCoords[8] = {};       // TEXCOORD 0..7, FLOAT1..FLOAT4

    VertexDeclInfo() = default;
    // The recognised elements point into the copy's own list.
    VertexDeclInfo(const VertexDeclInfo& other) { *this = other; }
    VertexDeclInfo& operator=(const VertexDeclInfo& other);

    // Copies the elements up to and including the end marker (a list without one within the most
    // elements ends at its last), then the length, the vertex size and the recognised elements.
    void Init(const D3DVERTEXELEMENT9* source);
    // The same from a device declaration; false, leaving an empty list, when it cannot be read.
    bool InitFromDeclaration(IDirect3DVertexDeclaration9* declaration);

private:
    void Recognise();
};
