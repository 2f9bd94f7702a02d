// An indexed triangle list with its vertex format, master vertex and index buffers on every device,
// materials with their textures, subsets and a draw order that puts the translucent subsets last.
#pragma once

#include "core/AxisBox.h"
#include "core/Blob.h"
#include "core/MeshHit.h"
#include "core/NamedObject.h"
#include "core/Ray.h"
#include "models/MeshMaterial.h"
#include "platform/d3dx9/d3dx9.h"
#include "render/DXPerDeviceArray.h"

#include <cstdint>
#include <memory>
#include <vector>

class DeviceTexture;
struct ID3DXMesh;

class Mesh : public NamedObject {
public:
    DWORD fvf = 0;
    DWORD stride = 0;  // the FVF's vertex size
    DWORD vertexCount = 0;
    DWORD indexCount = 0;
    DXPerDeviceArray indexBuffers;   // 16-bit
    DXPerDeviceArray vertexBuffers;  // the master vertices, in the mesh's FVF
    DXPerDeviceArray declarations;   // empty: the mesh draws with its FVF
    D3DPRIMITIVETYPE primitiveType = D3DPT_TRIANGLELIST;
    AxisBox box = {};  // object space
    // Stored with the box in the model entry and copied with the mesh; nothing reads them.
    uint8_t storedBytes[12] = {};
    uint32_t storedValue = 0;
    std::vector<MeshMaterial> materials;
    std::vector<DeviceTexture*> textures;  // one per material, a cache reference each, or null
    std::vector<MeshSubset> subsets;
    std::vector<AxisBox> subsetBoxes;  // one per subset, or none
    std::unique_ptr<Blob> faceAttributes;  // one uint32 (subset) per triangle, or none
    uint32_t alphaSubsetCount = 0;
    std::vector<uint32_t> drawOrder;  // subset indices: the opaque ones, then the translucent ones; or none
    std::unique_ptr<SwayRecord> sway;
    // The part-controller block: its tag ("ACTI", "DEFO", ...) and its bytes; none without a block.
    uint32_t partControllerTag = 0;
    std::unique_ptr<Blob> partControllerData;

    Mesh();
    ~Mesh() override;

    // Every count 0, every array empty (what they held given back), triangle list, box cleared.
    virtual void Reset();
    // Gives back the buffers, declarations and textures and frees the arrays; then Reset when asked.
    virtual void Release(bool reset);
    // Becomes a copy of other: the per-device buffers and declarations shared, the rest copied, each
    // texture with a cache reference of its own.
    virtual void CopyFrom(const Mesh& other);
    // Replaces the master vertex buffer by a copy converted to fvf; false without a buffer or when the
    // copy cannot be made.
    virtual bool SetFVF(DWORD newFvf, DWORD usage, D3DPOOL pool);

    // Drawing on the current device; with bind the mesh's own streams are bound first.
    virtual void Draw(bool bind);
    // Every subset in file order, without state or material changes (for effect-driven drawing).
    virtual void DrawAllSubsets(bool bind);
    virtual void DrawOpaqueSubsets(bool bind);
    virtual void DrawAlphaSubsets(bool bind);
    // The subset at that position of the draw order.
    virtual void DrawSubset(UINT position, bool bind);
    // Debug outlines: the mesh box under matrix; every subset box under matrix; axes from the box
    // centre; each vertex's normal. Nothing in the program draws them.
    virtual void DrawSubsetBoxes(const D3DXMATRIX& matrix, D3DCOLOR colour);
    virtual void DrawSubsetBoxesTransformed(const D3DXMATRIX& matrix, D3DCOLOR colour);
    virtual void DrawAxes(float length);
    virtual void DrawNormals(float length, D3DCOLOR colour);

    UINT MaterialCount() const { return UINT(materials.size()); }
    UINT SubsetCount() const { return UINT(subsets.size()); }
    // Releases the old texture of the material through the texture cache and holds the new one;
    // ignored for a material out of range.
    void SetMaterialTexture(UINT material, DeviceTexture* texture);
    // The subset's material; a material index out of range gives a plain white, culled material.
    const MeshMaterial& SubsetMaterial(UINT subset) const;
    // Materials whose texture has a companion normal map on the current device.
    UINT CountNormalMappedMaterials() const;

    // Stream 0, the mesh's index buffer and the FVF or declaration, on the current device.
    void BindStreamsFVF(IDirect3DVertexBuffer9* buffer, DWORD vertexFvf, UINT vertexStride);
    void BindStreamsDecl(IDirect3DVertexBuffer9* buffer, IDirect3DVertexDeclaration9* declaration, UINT vertexStride);
    void BindStreams();
    // Cull mode, material and texture stage 0 of the subset's material; answers the material index.
    UINT ApplySubsetMaterial(UINT subset);
    void ApplySubsetCull(UINT subset);
    // Only the draw call of the subset (by subset index).
    void DrawSubsetRange(UINT subset);

    // Picking in object space. With a record the nearest hit goes into it when it is nearer than
    // what the record holds (or the record is empty); the answer is whether that happened. Without
    // one the first hit answers true.
    bool PickSubset(const Ray& ray, UINT subset, MeshHit* hit);
    bool PickSubsets(const Ray& ray, MeshHit* hit);

    // Where instances of this mesh find the normal in their vertices: the first declaration's normal
    // element, else the mesh's FVF; 0 without a normal.
    UINT NormalOffset() const;
    // From master vertices (in the mesh's own FVF): the position, and the normal (zero for an index
    // not below the vertex count or without normals).
    static D3DXVECTOR3 ReadPosition(const void* vertices, UINT vertexStride, UINT index);
    D3DXVECTOR3 ReadNormal(const void* vertices, UINT index) const;

    // One declaration per device; true when made.
    bool SetVertexDeclaration(const D3DVERTEXELEMENT9* elements);
    // A converted copy of the master buffer on the current device, or null.
    IDirect3DVertexBuffer9* CloneVertexBuffer(DWORD targetFvf, DWORD usage, D3DPOOL pool) const;
    // The box of every subset from the vertices its indices use (one subset: the mesh box).
    void ComputeSubsetBoxes();
    // Whether a vertex normal of the subset faces up in the world: turned by the inverse transpose of
    // the world matrix, as the effects turn normals, its y is positive. True too when the mesh has no
    // normals or its vertices cannot be read.
    bool SubsetFacesUp(UINT subset, const D3DXMATRIX& inverseWorld) const;
    // A D3DX mesh of the current device with the master vertices in fvf (0: the mesh's own) and the
    // options (made in system memory first and cloned when the format changes); unless verticesOnly
    // also the indices, face attributes and one attribute range per subset. Null on failure.
    ID3DXMesh* CreateD3DXMesh(DWORD targetFvf, DWORD options, bool verticesOnly) const;
    // Converts the master vertices to fvf with tangents and binormals computed in place and the
    // declaration elements (when given) made the mesh's. True at once for the mesh's own FVF; false,
    // the mesh unchanged, on any failure.
    bool ConvertWithTangents(DWORD targetFvf, const D3DVERTEXELEMENT9* elements);

private:
    void ReleaseResources();
    // Draws the draw-order positions [first, last) whose material is shown, with blending when asked.
    void DrawOrderRange(UINT first, UINT last, bool blend);
};
