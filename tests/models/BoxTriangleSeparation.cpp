/*
 * Projects the box and the triangle on every candidate axis and keeps the widest signed gap, as a
 * slow, direct reference for the tests.
 */
#include "tests/models/BoxTriangleSeparation.h"

#include <cmath>
#include <limits>
#include <vector>

namespace tw::test {

float BoxTriangleSeparation(const D3DXVECTOR3& half, const D3DXVECTOR3 (&t)[3])
{
    const D3DXVECTOR3 boxAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const D3DXVECTOR3 edges[3] = {t[1] - t[0], t[2] - t[1], t[0] - t[2]};
    std::vector<D3DXVECTOR3> axes(boxAxes, boxAxes + 3);
    D3DXVECTOR3 cross;
    axes.push_back(*D3DXVec3Cross(&cross, &edges[0], &edges[1]));
    for (const D3DXVECTOR3& e : boxAxes)
        for (const D3DXVECTOR3& f : edges)
            axes.push_back(*D3DXVec3Cross(&cross, &e, &f));
    float best = -std::numeric_limits<float>::infinity();
    for (const D3DXVECTOR3& a : axes) {
        const float length = D3DXVec3Length(&a);
        // Parallel edges, or a triangle without area, give a cross product near zero, which is no
        // direction to measure along.
        if (length < 1e-6f)
            continue;
        const float radius = half.x * std::fabs(a.x) + half.y * std::fabs(a.y) + half.z * std::fabs(a.z);
        float lo = D3DXVec3Dot(&a, &t[0]), hi = lo;
        for (int i = 1; i < 3; ++i) {
            lo = std::fmin(lo, D3DXVec3Dot(&a, &t[i]));
            hi = std::fmax(hi, D3DXVec3Dot(&a, &t[i]));
        }
        // The box covers -radius to radius. With radius 1, a triangle from 1.5 to 2 gives 0.5, one
        // from 0.5 to 2 gives -0.5.
        best = std::fmax(best, std::fmax(lo - radius, -radius - hi) / length);
    }
    return best;
}

}  // namespace tw::test
