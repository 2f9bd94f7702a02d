#include "aquarium/ObstacleList.h"

#include "core/MatrixHelpers.h"
#include "core/Ray.h"

#include <cmath>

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

bool ObstacleList::Contains(const D3DXVECTOR3& point) const
{
    for (const CollisionObject* obstacle : *this) {
        const CollisionMesh& mesh = obstacle->mesh;
        D3DXMATRIX inverse;
        if (!mesh.Root() || !MatrixInverseTo(obstacle->world, inverse))
            continue;
        Ray ray;
        Vec3TransformCoordTo(point, ray.origin, inverse);
        const CollisionBounds& box = mesh.Root()->box;
        const D3DXVECTOR3 off = ray.origin - box.centre;
        if (std::fabs(off.x) > box.half.x || std::fabs(off.y) > box.half.y || std::fabs(off.z) > box.half.z)
            continue;
        // Slanted so that it does not run along the edges of axis-aligned faces.
        ray.direction = D3DXVECTOR3(0.0137f, 1.f, 0.0291f);
        int crossings = 0;
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const D3DXVECTOR3 triangle[3] = {mesh.positions[mesh.indices[i]], mesh.positions[mesh.indices[i + 1]],
                                             mesh.positions[mesh.indices[i + 2]]};
            MeshHit hit;
            if (ray.HitTriangle(triangle, nullptr, false, &hit) && hit.distance > 0.f)
                ++crossings;
        }
        if (crossings % 2 == 1)
            return true;
    }
    return false;
}
