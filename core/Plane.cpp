/*
 * Builds a plane from three points and picks its dominant axis; points on one line give a zero
 * normal, for which DominantAxis returns 0.
 */
#include "core/Plane.h"

#include <cmath>

void Plane::FromPoints(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c)
{
    D3DXVECTOR3 e1 = b - a, e2 = c - a;
    D3DXVec3Cross(&normal, &e1, &e2);
    d = D3DXVec3Dot(&normal, &a);
}

int Plane::DominantAxis() const
{
    float x = std::fabs(normal.x), y = std::fabs(normal.y), z = std::fabs(normal.z);
    if (z >= x && z >= y)
        return 0;
    return x >= y ? 1 : 2;
}
