#include "models/CollisionInstance.h"

#include "models/CollisionQuery.h"

bool CollisionInstance::Collide(const CollisionInstance& other, D3DXVECTOR3* outVector, D3DXVECTOR3* v) const
{
    if (!shape || !other.shape)
        return false;
    // The shape of the lower type goes first, so a mesh is always A.
    if (other.shape->type < shape->type) {
        const bool contact = other.Collide(*this, outVector, v);
        if (contact && outVector)
            *outVector = -*outVector;
        return contact;
    }
    CollisionQuery touching(kQueryTouchingShapes, transform, other.transform, v);
    if (!shape->Intersect(*other.shape, touching))
        return false;
    CollisionQuery detail(outVector ? kQueryClosestPoints : kQueryCommonPoint, transform, other.transform, v);
    touching.touchingA->Intersect(*touching.touchingB, detail);
    if (outVector)
        *outVector = detail.result;
    return true;
}
