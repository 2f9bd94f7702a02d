// An axis-aligned box.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

struct AxisBox {
    D3DXVECTOR3 min;
    D3DXVECTOR3 max;

    // A cube of half-size half about centre.
    void FromCentre(const D3DXVECTOR3& centre, float half);
    void Assign(const AxisBox& box) { *this = box; }
    void Clear();
    void Centre(D3DXVECTOR3& out) const;
    // Grows the box to take in lo and hi, each axis on its own.
    void Extend(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi);
};
static_assert(sizeof(AxisBox) == 24);

// The box of the first three floats of each of count vertices spaced stride bytes apart; a zero box
// for a null array or no vertices.
void ComputeStridedBounds(AxisBox* out, const void* vertices, UINT stride, UINT count);
