/*
 * Fills, grows and measures boxes in place, taking min and max as already ordered on each axis.
 */
#include "core/AxisBox.h"

void AxisBox::FromCentre(const D3DXVECTOR3& centre, float half)
{
    min = D3DXVECTOR3(centre.x - half, centre.y - half, centre.z - half);
    max = D3DXVECTOR3(centre.x + half, centre.y + half, centre.z + half);
}

void AxisBox::Clear()
{
    min = D3DXVECTOR3(0, 0, 0);
    max = D3DXVECTOR3(0, 0, 0);
}

void AxisBox::Centre(D3DXVECTOR3& out) const
{
    out = (min + max) / 2;
}

// A box fresh from Clear is a point at the origin, so extending it by 5..6 gives 0..6, not 5..6.
void AxisBox::Extend(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi)
{
    max = D3DXVECTOR3(hi.x > max.x ? hi.x : max.x, hi.y > max.y ? hi.y : max.y, hi.z > max.z ? hi.z : max.z);
    min = D3DXVECTOR3(lo.x < min.x ? lo.x : min.x, lo.y < min.y ? lo.y : min.y, lo.z < min.z ? lo.z : min.z);
}

void ComputeStridedBounds(AxisBox* out, const void* vertices, UINT stride, UINT count)
{
    out->Clear();
    if (vertices && count)
        D3DXComputeBoundingBox(static_cast<const D3DXVECTOR3*>(vertices), count, stride, &out->min, &out->max);
}
