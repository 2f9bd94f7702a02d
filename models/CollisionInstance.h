// A shape placed in the world by a transform that its owner keeps (null: the identity).
#pragma once

#include "models/CollisionShape.h"

class CollisionInstance {
public:
    CollisionInstance(const CollisionShape* collisionShape, const D3DXMATRIX* worldTransform)
        : shape(collisionShape), transform(worldTransform)
    {
    }
    virtual ~CollisionInstance() = default;

    // Whether the two placed shapes touch. With outVector, a contact also gives the direction to move
    // this shape away along: for a triangle of a mesh, the triangle's unit normal in world space. v is
    // the pair's separating vector, kept by the caller from one call to the next.
    bool Collide(const CollisionInstance& other, D3DXVECTOR3* outVector, D3DXVECTOR3* v) const;

    const CollisionShape* shape;
    const D3DXMATRIX* transform;
};
