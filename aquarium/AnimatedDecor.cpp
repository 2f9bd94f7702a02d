/*
 * Takes a reference on the model's controller set, creates players from it and lets them write
 * into the first vertex buffer on each update. Rebinding releases before it acquires, so at most
 * one reference is held.
 */
#include "aquarium/AnimatedDecor.h"

#include "models/PartControllerSet.h"
#include "models/PointSetList.h"

AnimatedDecor::AnimatedDecor(MeshFrame* newModel, const D3DXMATRIX* newWorld) : SceneObject(newModel, newWorld, true)
{
    type = SceneObjectType::AnimatedDecor;
    RebindControllers();
}

AnimatedDecor::~AnimatedDecor() { ReleaseControllers(); }

void AnimatedDecor::ReleaseControllers()
{
    players.DeleteAll();
    // A non-null pointer stands for the held reference, so a repeated call releases nothing.
    if (controllers)
        g_PartControllerSets.Release(model);
    controllers = nullptr;
}

void AnimatedDecor::RebindControllers()
{
    ReleaseControllers();
    if (!model)
        return;
    if (model->pointSets)
        model->pointSets->BindVertexStride(stride);
    controllers = g_PartControllerSets.Acquire(model);
    if (controllers)
        controllers->CreatePlayers(&players);
    players.StartAll();
}

void AnimatedDecor::Update(float dt)
{
    IDirect3DVertexBuffer9* buffer = vertexBuffers.VertexBuffer(0);
    if (!buffer)
        return;
    players.Apply(dt, buffer, stride);
    vertexBuffers.ReplicateVertexBuffer(false);
}
