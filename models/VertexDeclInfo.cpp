/*
 * Keeps a private copy of a vertex declaration and derives lookup data from it. Assignment and
 * reading from a device both end in Init, which copies the list, measures it and has Recognise
 * point at the elements of interest. Those pointers lead into the object's own array, so they hold
 * only until the list changes and Init runs again.
 */
#include "models/VertexDeclInfo.h"

#include "platform/d3dx9/d3dx9.h"

VertexDeclInfo& VertexDeclInfo::operator=(const VertexDeclInfo& other)
{
    // Init is run on the other's list instead of copying members, since copied pointers would
    // still lead into the other object's array.
    if (this != &other)
        Init(other.elements);
    return *this;
}

void VertexDeclInfo::Init(const D3DVERTEXELEMENT9* source)
{
    // The copy comes first: the length, the size and Recognise all read the member array, not the
    // source.
    CopyVertexElements(elements, source);
    length = D3DXGetDeclLength(elements);
    // Only elements of stream 0 count towards this size.
    vertexSize = D3DXGetDeclVertexSize(elements, 0);
    Recognise();
}

bool VertexDeclInfo::InitFromDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    D3DVERTEXELEMENT9 read[kMaxDeclElements];
    UINT count = kMaxDeclElements;
    // Gives the local array a valid end marker even when there is no declaration to read.
    EmptyVertexDecl(read);
    const bool ok = declaration && SUCCEEDED(declaration->GetDeclaration(read, &count));
    if (!ok)
        EmptyVertexDecl(read);
    Init(read);
    return ok;
}

void VertexDeclInfo::Recognise()
{
    // Cleared first, so that a kind absent from the new list does not keep its pointer from an
    // earlier one.
    position = blendWeights = blendIndices = normal = diffuse = specular = tangent = binormal = nullptr;
    for (auto& set : texCoords)
        set = nullptr;
    // The float types are the lowest values, 0 to 3, so one comparison covers them.
    auto isFloat = [](BYTE type) { return type <= D3DDECLTYPE_FLOAT4; };
    for (UINT i = 0; i < length; ++i) {
        const D3DVERTEXELEMENT9* e = elements + i;
        const BYTE type = e->Type;
        switch (e->Usage) {
        case D3DDECLUSAGE_POSITION:
            if (type == D3DDECLTYPE_FLOAT3)
                position = e;
            break;
        case D3DDECLUSAGE_BLENDWEIGHT:
            if (isFloat(type))
                blendWeights = e;
            break;
        case D3DDECLUSAGE_BLENDINDICES:
            if (type == D3DDECLTYPE_D3DCOLOR || type == D3DDECLTYPE_UBYTE4)
                blendIndices = e;
            break;
        case D3DDECLUSAGE_NORMAL:
            if (type == D3DDECLTYPE_FLOAT3)
                normal = e;
            break;
        case D3DDECLUSAGE_COLOR:
            if (type == D3DDECLTYPE_FLOAT4 || type == D3DDECLTYPE_D3DCOLOR) {
                if (e->UsageIndex == 0)
                    diffuse = e;
                else if (e->UsageIndex == 1)
                    specular = e;
            }
            break;
        case D3DDECLUSAGE_TANGENT:
            if (type == D3DDECLTYPE_FLOAT3)
                tangent = e;
            break;
        case D3DDECLUSAGE_BINORMAL:
            if (type == D3DDECLTYPE_FLOAT3)
                binormal = e;
            break;
        case D3DDECLUSAGE_TEXCOORD:
            if (e->UsageIndex < 8 && isFloat(type))
                texCoords[e->UsageIndex] = e;
            break;
        default:
            break;
        }
    }
    // Counts filled slots, not the highest index: sets 0 and 2 alone give 2, and a repeated index
    // counts once.
    texCoordSets = 0;
    for (const auto* set : texCoords)
        texCoordSets += set != nullptr;
}
