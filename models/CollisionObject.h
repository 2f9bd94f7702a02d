// An obstacle: a collision mesh copied from a placed object's buffers, placed by a copy of its world
// matrix.
#pragma once

#include "models/CollisionInstance.h"
#include "models/CollisionMesh.h"

class CollisionObject {
public:
    CollisionObject(IDirect3DVertexBuffer9* vertexBuffer, IDirect3DIndexBuffer9* indexBuffer, int stride,
                    const D3DXMATRIX& worldMatrix)
        : instance(&mesh, &world), mesh(vertexBuffer, indexBuffer, stride), world(worldMatrix)
    {
    }
    // The instance points at the object's own mesh and matrix: it is never copied or moved.
    CollisionObject(const CollisionObject&) = delete;
    CollisionObject& operator=(const CollisionObject&) = delete;
    virtual ~CollisionObject() = default;

    CollisionInstance instance;
    CollisionMesh mesh;
    D3DXMATRIX world;
};
