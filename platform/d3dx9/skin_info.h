// D3DX skin information: the bones of a skinned mesh with their names, offset matrices and the
// vertices each one moves.
#pragma once

#include "platform/d3dx9/d3dx9math.h"
#include "platform/win/com.h"

// One part of a skinned mesh drawn with one bone palette: its faces, its vertices and the bones of its
// palette. BoneId points at the palette's bone ids (the owner of the record keeps them).
struct D3DXBONECOMBINATION {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
    DWORD* BoneId;
};

struct ID3DXSkinInfo : IUnknown {
    // The bone's influences replace its old ones; every vertex index must be below the vertex count.
    virtual HRESULT SetBoneInfluence(DWORD bone, DWORD count, const DWORD* vertices, const float* weights) = 0;
    // 0 for a bone out of range.
    virtual DWORD GetNumBoneInfluences(DWORD bone) = 0;
    // Fills GetNumBoneInfluences entries of each array.
    virtual HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) = 0;
    // The most bones that move any one vertex.
    virtual HRESULT GetMaxVertexInfluences(DWORD* most) = 0;
    virtual DWORD GetNumBones() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    // The name is copied; null clears it.
    virtual HRESULT SetBoneName(DWORD bone, const char* name) = 0;
    // Null for a bone out of range or without a name; valid until the name changes.
    virtual const char* GetBoneName(DWORD bone) = 0;
    virtual HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* matrix) = 0;
    // Null for a bone out of range; identity until set.
    virtual D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone) = 0;
};
typedef ID3DXSkinInfo* LPD3DXSKININFO;

// Skin information for vertices vertices of the FVF and bones bones, without names or influences.
// D3DERR_INVALIDCALL without a position in the FVF.
HRESULT D3DXCreateSkinInfoFVF(DWORD vertices, DWORD fvf, DWORD bones, ID3DXSkinInfo** skinInfo);
