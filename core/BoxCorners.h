// The eight corners of a box. Corner i takes x from max when bit 2 of i is set, y when bit 1 is set,
// z when bit 0 is set: corner 0 is min, corner 7 is max.
#pragma once

#include "core/AxisBox.h"

struct BoxCorners {
    D3DXVECTOR3 corners[8];

    void FromAxisBox(const D3DXVECTOR3& min, const D3DXVECTOR3& max);
    // The corners of box, each transformed as a point (divided by w) by matrix.
    void FromAxisBoxTransformed(const D3DXMATRIX& matrix, const AxisBox& box);
    float MinZ() const;
    float MaxZ() const;
    // The mean of the eight corners.
    void Centre(D3DXVECTOR3& out) const;
};
static_assert(sizeof(BoxCorners) == 96);
