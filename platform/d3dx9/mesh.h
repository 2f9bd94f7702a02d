// D3DX meshes: an indexed triangle list with one attribute (subset id) per face and an attribute table,
// kept in vertex and index buffers of a Direct3D device.
#pragma once

#include "platform/d3d9/d3d9.h"

// Room for a declaration of the longest length with its end marker.
#define MAX_FVF_DECL_SIZE (MAXD3DDECLLENGTH + 1)

// Mesh options: the index width and the pools of the buffers. The system-memory and managed pairs
// set both buffers' pool; a mesh with neither lives in the default pool.
#define D3DXMESH_32BIT 0x001u
#define D3DXMESH_VB_SYSTEMMEM 0x010u
#define D3DXMESH_VB_MANAGED 0x020u
#define D3DXMESH_IB_SYSTEMMEM 0x100u
#define D3DXMESH_IB_MANAGED 0x200u
#define D3DXMESH_SYSTEMMEM 0x110u
#define D3DXMESH_MANAGED 0x220u

// One subset's run of faces and the vertices they use.
struct D3DXATTRIBUTERANGE {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
};
static_assert(sizeof(D3DXATTRIBUTERANGE) == 20);

struct ID3DXMesh;

struct ID3DXBaseMesh : IUnknown {
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    // The FVF whose declaration is the mesh's; 0 after UpdateSemantics gave it one no FVF describes.
    virtual DWORD GetFVF() = 0;
    // The elements with their end marker; the array has room for MAX_FVF_DECL_SIZE.
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements) = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    virtual DWORD GetOptions() = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // A new mesh in the options and the FVF on the device (null: this mesh's): each element of the new
    // layout takes the element of the same usage and usage index (floats converted by count, missing
    // floats 0; other types copied only when equal), anything else is 0. Indices (converted to the new
    // width), attributes and the attribute table are copied. A 16-bit clone of a mesh with an index
    // above 65535 fails.
    virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) = 0;
    // The buffers with one reference for the caller.
    virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) = 0;
    virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) = 0;
    // Locks of the whole buffer with the Direct3D lock flags.
    virtual HRESULT LockVertexBuffer(DWORD flags, void** data) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD flags, void** data) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
    // The count of ranges; with ranges, also the whole table into them.
    virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* ranges, DWORD* count) = 0;
    // Gives the vertices new meanings without touching their bytes: the declaration must have the
    // mesh's vertex size in stream 0 and elements of known types only.
    virtual HRESULT UpdateSemantics(const D3DVERTEXELEMENT9* elements) = 0;
};

struct ID3DXMesh : ID3DXBaseMesh {
    // One DWORD per face, the face's attribute id; all 0 in a new mesh.
    virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
    // Replaces the table; ranges must lie within the faces and vertices of the mesh.
    virtual HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* ranges, DWORD count) = 0;
};
typedef ID3DXMesh* LPD3DXMESH;

// A mesh of faces triangles (three indices each) over vertices vertices of the FVF, zero-filled, with
// an empty attribute table. A mesh needs at least one face and one vertex, 16-bit indices at most
// 65535 vertices; the buffers are created on the device.
HRESULT D3DXCreateMeshFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh);
