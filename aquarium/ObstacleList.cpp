#include "aquarium/ObstacleList.h"

ObstacleList* g_ObstacleList = nullptr;

ObstacleList::ObstacleList() { g_ObstacleList = this; }

ObstacleList::~ObstacleList()
{
    if (g_ObstacleList == this)
        g_ObstacleList = nullptr;
}

void ObstacleList::Rebuild(const DynArray<SceneObject*>& obstacleObjects)
{
    DeleteAll();
    for (const SceneObject* object : obstacleObjects) {
        if (!object || !object->model)
            continue;
        const MeshFrame* model = object->model;
        Add(model->vertexBuffers.VertexBuffer(0), model->indexBuffers.IndexBuffer(0), int(model->stride), object->world);
    }
}

bool ObstacleList::Add(IDirect3DVertexBuffer9* vertexBuffer, IDirect3DIndexBuffer9* indexBuffer, int stride,
                       const D3DXMATRIX& world)
{
    auto* shape = new CollisionObject(vertexBuffer, indexBuffer, stride, world);
    if (!DynArray::Add(shape)) {
        delete shape;
        return false;
    }
    return true;
}
