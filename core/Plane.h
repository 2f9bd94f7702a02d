// A plane normal . p = d; the normal is not normalised.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

struct Plane {
    D3DXVECTOR3 normal;
    float d;

    // normal = (b - a) x (c - a): it faces a viewer who sees a, b, c clockwise (a front face).
    void FromPoints(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c);

    // The axis to drop when projecting a triangle of this plane to two dimensions: 1 (x), 2 (y) or
    // 0 (z), always one whose normal component is largest in size, so the projection keeps the
    // triangle's area. Ties go to z, then x.
    int DominantAxis() const;
};
static_assert(sizeof(Plane) == 16);
