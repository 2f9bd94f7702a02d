/*
 * Lays out the corners by the bits of their index, while the depth range and mean take the eight
 * points as they stand.
 */
#include "core/BoxCorners.h"

void BoxCorners::FromAxisBox(const D3DXVECTOR3& min, const D3DXVECTOR3& max)
{
    // Corner 5 (binary 101) gets max.x, min.y and max.z.
    for (int i = 0; i < 8; ++i)
        corners[i] = D3DXVECTOR3(i & 4 ? max.x : min.x, i & 2 ? max.y : min.y, i & 1 ? max.z : min.z);
}

void BoxCorners::FromAxisBoxTransformed(const D3DXMATRIX& matrix, const AxisBox& box)
{
    FromAxisBox(box.min, box.max);
    for (D3DXVECTOR3& c : corners)
        D3DXVec3TransformCoord(&c, &c, &matrix);
}

float BoxCorners::MinZ() const
{
    // Starting from a corner, not from 0, lets a box at z 5..9 answer 5.
    float z = corners[0].z;
    for (const D3DXVECTOR3& c : corners)
        z = c.z < z ? c.z : z;
    return z;
}

float BoxCorners::MaxZ() const
{
    float z = corners[0].z;
    for (const D3DXVECTOR3& c : corners)
        z = c.z > z ? c.z : z;
    return z;
}

void BoxCorners::Centre(D3DXVECTOR3& out) const
{
    D3DXVECTOR3 sum(0, 0, 0);
    for (const D3DXVECTOR3& c : corners)
        sum += c;
    out = sum / 8;
}
