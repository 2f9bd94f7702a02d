// A placed copy of a cached model: its world matrix and its own vertex buffer per device, in the
// vertex format its owner needs, so that the owner can rewrite vertices without touching the model or
// other copies; the index buffer, materials and subsets stay the model's. Base of every scene object
// and creature.
#pragma once

#include "core/BoxCorners.h"
#include "core/Ray.h"
#include "models/MeshFrame.h"
#include "render/DXPerDeviceArray.h"

class MeshInstance {
public:
    char* name = nullptr;  // a copy of the model's
    MeshFrame* model = nullptr;  // the root shown, one reference held
    DWORD fvf = 0;
    DWORD stride = 0;
    DXPerDeviceArray vertexBuffers;  // managed pool, in fvf
    D3DXMATRIX world;
    D3DXMATRIX inverseWorld;
    BoxCorners worldCorners = {};  // the model box under the world matrix; zero without a model
    bool visible = true;  // set by the owner's culling

    MeshInstance();
    MeshInstance(const MeshInstance&) = delete;
    MeshInstance& operator=(const MeshInstance&) = delete;
    // Gives back the buffers and the model (through the mesh cache when it holds the model: the last
    // holder's release takes the model out of the cache and deletes it).
    virtual ~MeshInstance();

    virtual UINT TriangleCount() const;
    virtual bool IsReady() const { return true; }
    // Copies the matrix (identity for null) and updates the derived values.
    virtual void SetWorld(const D3DXMATRIX* matrix);
    // The inverse world matrix and the world corners.
    virtual void UpdateDerived();
    // Nothing for null. Becomes a copy of other: its model (a reference of its own), format and
    // placement, its vertex buffers shared or copied.
    virtual void CopyFrom(const MeshInstance* other, bool shareBuffers);
    // Nothing for a null model. Shows the model (giving back the one shown before) with its master
    // vertices converted to fvf (0: the model's own) in a managed buffer on every device.
    virtual void SetMesh(DWORD targetFvf, MeshFrame* newModel);
    virtual void Update(float dt) { (void)dt; }

    // Drawing on the current device under the world matrix with the instance's own vertices and the
    // model's indices, declaration and materials; nothing without a model or a vertex buffer here.
    virtual void Draw();
    // Every subset's draw call in file order, with no state changes (for effect-driven drawing).
    virtual void DrawSubsets();
    virtual void DrawOpaque();
    virtual void DrawAlpha();
    // Debug outlines of the world box and of every subset box under the world matrix.
    virtual void DrawWorldBox(D3DCOLOR colour);
    virtual void DrawSubsetBoxes(D3DCOLOR colour);
    // Planar texture coordinates of the world positions into set `set` of the instance's vertices.
    virtual void TransformVertices(const float scale[2], UINT set, int axes);

    // Picks the model under the world matrix. True when it hits the model root itself nearer than
    // what result already holds (result null: at all); result then holds the hit with this instance.
    // A result passed to several instances ends with the nearest hit among them.
    virtual bool Pick(const Ray& ray, bool boxOnly, PickResult* result);
    // Casts a ray straight down from just above the world box at the point's x and z: on a hit the
    // point's y becomes the height hit.
    virtual bool ProbeHeight(D3DXVECTOR3* point, bool boxOnly);

protected:
    // Binds the instance's vertices with the model's declaration or the instance's FVF, and the
    // world matrix; false when there is nothing to draw.
    bool BindForDrawing();

private:
    void ReleaseModel();
};
