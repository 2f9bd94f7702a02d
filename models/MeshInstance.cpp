/*
 * Places a shared model in the world and draws, picks and probes it there. SetMesh or CopyFrom
 * gives the instance a counted model reference, a vertex format and vertex buffers; SetWorld
 * stores the placement, and UpdateDerived refreshes the inverse matrix and world corners from it.
 * Mesh drawing passes through BindForDrawing, which binds the instance's vertices, and then hands
 * over to the model. ProbeHeight builds on Pick and on the world corners, so code that writes the
 * world matrix directly must call UpdateDerived afterwards.
 */
#include "models/MeshInstance.h"

#include "core/MatrixHelpers.h"
#include "models/DebugLines.h"
#include "models/MeshCache.h"
#include "models/PlanarTexCoords.h"
#include "render/DXDeviceList.h"
#include "render/VertexBufferHelpers.h"

#include <cstdlib>
#include <cstring>

MeshInstance::MeshInstance()
{
    // D3DXMATRIX's default constructor leaves its values unset, so both matrices need a start
    // value here.
    D3DXMatrixIdentity(&world);
    D3DXMatrixIdentity(&inverseWorld);
}

MeshInstance::~MeshInstance()
{
    vertexBuffers.ReleaseAll();
    std::free(name);
    ReleaseModel();
}

void MeshInstance::ReleaseModel()
{
    if (!model)
        return;
    // Models read outside the cache belong to their reader; the instance only gives its count back.
    if (g_MeshCache.IndexOf(model) >= 0)
        g_MeshCache.Release(model);
    else
        --model->refCount;
    // Cleared so that a second call cannot give the same reference back twice.
    model = nullptr;
}

UINT MeshInstance::TriangleCount() const { return model ? model->indexCount / 3 : 0; }

void MeshInstance::SetWorld(const D3DXMATRIX* matrix)
{
    if (matrix)
        world = *matrix;
    else
        D3DXMatrixIdentity(&world);
    UpdateDerived();
}

void MeshInstance::UpdateDerived()
{
    // A matrix without an inverse, such as one with a zero scale, gets identity, so the member
    // never keeps the inverse of an earlier placement.
    if (!MatrixInverseTo(world, inverseWorld))
        D3DXMatrixIdentity(&inverseWorld);
    if (model)
        worldCorners.FromAxisBoxTransformed(world, model->box);
    else
        worldCorners = {};
}

void MeshInstance::CopyFrom(const MeshInstance* other, bool shareBuffers)
{
    if (!other || other == this)
        return;
    // The other instance holds its own reference, so releasing first cannot delete the model even
    // when both show the same one.
    ReleaseModel();
    vertexBuffers.ReleaseAll();
    char* copy = other->name ? strdup(other->name) : nullptr;
    std::free(name);
    name = copy;
    model = other->model;
    if (model)
        ++model->refCount;
    fvf = other->fvf;
    stride = other->stride;
    if (shareBuffers) {
        vertexBuffers.CopyAddRef(other->vertexBuffers);
    } else if (IDirect3DVertexBuffer9* source = other->vertexBuffers.VertexBuffer(0)) {
        // The buffer of device 0 is the source of the copy. If cloning fails, the instance keeps
        // the model and format but has no buffer, and BindForDrawing returns false.
        if (IDirect3DVertexBuffer9* buffer = CloneVertexBufferFVF(g_CurrentDevice, source, 0, DWORD(-1), D3DPOOL_MANAGED))
            vertexBuffers.SetVertexBuffer(buffer);
    }
    world = other->world;
    inverseWorld = other->inverseWorld;
    worldCorners = other->worldCorners;
}

void MeshInstance::SetMesh(DWORD targetFvf, MeshFrame* newModel)
{
    if (!newModel)
        return;
    // Counted before the old model is released: if newModel is already shown and this is its last
    // holder, the count goes 1, 2, 1 instead of dropping to 0 and deleting the model about to be
    // used.
    ++newModel->refCount;
    ReleaseModel();
    vertexBuffers.ReleaseAll();
    model = newModel;
    char* copy = model->name ? strdup(model->name) : nullptr;
    std::free(name);
    name = copy;
    fvf = targetFvf ? targetFvf : model->fvf;
    stride = D3DXGetFVFVertexSize(fvf);
    if (IDirect3DVertexBuffer9* buffer = model->CloneVertexBuffer(fvf, 0, D3DPOOL_MANAGED))
        vertexBuffers.SetVertexBuffer(buffer);
    // The matrix is unchanged, but the corners depend on the new model's box.
    UpdateDerived();
}

bool MeshInstance::BindForDrawing()
{
    IDirect3DVertexBuffer9* buffer = vertexBuffers.VertexBuffer(g_CurrentDeviceIndex);
    if (!model || !buffer || !g_CurrentDevice)
        return false;
    g_CurrentDevice->SetTransform(D3DTS_WORLD, &world);
    if (IDirect3DVertexDeclaration9* declaration = model->declarations.Declaration(g_CurrentDeviceIndex))
        model->BindStreamsDecl(buffer, declaration, stride);
    else
        model->BindStreamsFVF(buffer, fvf, stride);
    return true;
}

void MeshInstance::Draw()
{
    if (BindForDrawing())
        model->Draw(false);
}

void MeshInstance::DrawSubsets()
{
    if (BindForDrawing())
        model->DrawAllSubsets(false);
}

void MeshInstance::DrawOpaque()
{
    if (BindForDrawing())
        model->DrawOpaqueSubsets(false);
}

void MeshInstance::DrawAlpha()
{
    // The count is tested first so that a model without translucent subsets causes no binding at
    // all.
    if (model && model->alphaSubsetCount > 0 && BindForDrawing())
        model->DrawAlphaSubsets(false);
}

void MeshInstance::DrawWorldBox(D3DCOLOR colour)
{
    if (!model)
        return;
    DebugLines::Begin();
    DebugLines::DrawBox(worldCorners.corners, colour);
    DebugLines::End();
}

void MeshInstance::DrawSubsetBoxes(D3DCOLOR colour)
{
    if (model)
        model->DrawSubsetBoxesTransformed(world, colour);
}

void MeshInstance::TransformVertices(const float scale[2], UINT set, int axes)
{
    if (!model)
        return;
    void* vertices = vertexBuffers.LockVertexBuffer(0);
    if (!vertices)
        return;
    // The coordinates are computed from the present world matrix and stored in the vertices; a
    // later SetWorld does not refresh them.
    GeneratePlanarTexCoords(vertices, fvf, model->vertexCount, scale, set, axes, &world);
    vertexBuffers.UnlockVertexBuffer(true);
}

bool MeshInstance::Pick(const Ray& ray, bool boxOnly, PickResult* result)
{
    if (!model)
        return false;
    // The tree is searched into a copy: a nearer hit on another frame, or none, leaves the caller's
    // result (perhaps another instance's hit on the same model) as it was.
    PickResult scratch = result ? *result : PickResult{};
    // A hit on a child frame counts as a miss for this instance, even if the ray would meet the
    // root farther on.
    if (!model->PickTree(ray, boxOnly, &world, &scratch) || scratch.frame != model)
        return false;
    scratch.instance = this;
    if (result)
        *result = scratch;
    return true;
}

bool MeshInstance::ProbeHeight(D3DXVECTOR3* point, bool boxOnly)
{
    if (!model || !point)
        return false;
    // From far above the box a float keeps too few digits to place the hit; just above it is enough.
    float top = worldCorners.corners[0].y;
    for (const D3DXVECTOR3& corner : worldCorners.corners)
        top = corner.y > top ? corner.y : top;
    // With a highest corner at y 12 the ray starts at 13. The point's own y plays no part, so a
    // point below the surface is raised to it just as one above is lowered.
    const Ray down = {D3DXVECTOR3(point->x, top + 1.f, point->z), D3DXVECTOR3(0, -1, 0)};
    PickResult result;
    if (!Pick(down, boxOnly, &result))
        return false;
    point->y = result.hit.point.y;
    return true;
}
