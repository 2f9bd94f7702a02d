// The exact answer that the collision tests compare with: the separating axes of a box and a triangle.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

namespace tw::test {

// A box of half extents half centred at the origin of its space, and a triangle given in that space:
// the largest separation over the thirteen candidate axes. Positive when apart (then at most the
// distance), minus the penetration depth when they overlap.
float BoxTriangleSeparation(const D3DXVECTOR3& half, const D3DXVECTOR3 (&triangle)[3]);

}  // namespace tw::test
