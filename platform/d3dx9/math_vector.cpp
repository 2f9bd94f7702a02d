/*
 * Normalises vectors, bounds strided point lists and tests rays against axis-aligned boxes. The
 * box written by D3DXComputeBoundingBox can go straight to D3DXBoxBoundProbe, which expects min
 * not to exceed max on each axis.
 */
#include "platform/d3dx9/math_vector.h"

#include <cstring>

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    float length = D3DXVec3Length(v);
    if (length == 0.0f)
        *out = D3DXVECTOR3(0, 0, 0);
    else
        *out = *v / length;
    return out;
}

HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* first, DWORD count, DWORD stride, D3DXVECTOR3* min,
                               D3DXVECTOR3* max)
{
    if (!first || !min || !max || count == 0)
        return D3DERR_INVALIDCALL;
    // stride counts bytes, so the step is taken on a byte pointer.
    const BYTE* bytes = reinterpret_cast<const BYTE*>(first);
    D3DXVECTOR3 lo, hi;
    // Starting from the first point avoids sentinel extremes; a single point gives min equal to
    // max.
    std::memcpy(&lo, bytes, sizeof lo);
    hi = lo;
    for (DWORD i = 1; i < count; ++i) {
        D3DXVECTOR3 p;
        // Points in a vertex buffer need not be aligned for floats.
        std::memcpy(&p, bytes + static_cast<size_t>(i) * stride, sizeof p);
        lo = D3DXVECTOR3(p.x < lo.x ? p.x : lo.x, p.y < lo.y ? p.y : lo.y, p.z < lo.z ? p.z : lo.z);
        hi = D3DXVECTOR3(p.x > hi.x ? p.x : hi.x, p.y > hi.y ? p.y : hi.y, p.z > hi.z ? p.z : hi.z);
    }
    *min = lo;
    *max = hi;
    return D3D_OK;
}

BOOL D3DXBoxBoundProbe(const D3DXVECTOR3* min, const D3DXVECTOR3* max, const D3DXVECTOR3* origin,
                       const D3DXVECTOR3* direction)
{
    // Slabs: the part of the ray (t >= 0) inside each pair of faces must overlap on all three axes.
    double tNear = 0.0, tFar = HUGE_VAL;
    const float* lo = *min;
    const float* hi = *max;
    const float* o = *origin;
    const float* d = *direction;
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to the faces never crosses them, and dividing could give 0 / 0.
        if (d[axis] == 0.0f) {
            if (o[axis] < lo[axis] || o[axis] > hi[axis])
                return FALSE;
            continue;
        }
        double t1 = (static_cast<double>(lo[axis]) - o[axis]) / d[axis];
        double t2 = (static_cast<double>(hi[axis]) - o[axis]) / d[axis];
        // A negative direction meets the high face first: box 0..1, origin 3, direction -1 gives 3
        // and 2.
        if (t1 > t2) {
            double t = t1;
            t1 = t2;
            t2 = t;
        }
        tNear = t1 > tNear ? t1 : tNear;
        tFar = t2 < tFar ? t2 : tFar;
        // tNear starts at 0, so a box wholly behind the origin fails here.
        if (tNear > tFar)
            return FALSE;
    }
    return TRUE;
}
