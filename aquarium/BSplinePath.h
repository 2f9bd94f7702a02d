// A uniform cubic B-spline through a row of control points, with its end points tripled so that the
// curve starts exactly at the first point and ends exactly at the last: t = 0 is the first control
// point, t = 1 the last.
#pragma once

#include "core/DynArray.h"
#include "platform/d3dx9/d3dx9math.h"

class BSplinePath {
public:
    // n control points (at least 1), every stored point zero.
    void SetPointCount(int n);
    // Control point i of 0..n-1; an index outside them is ignored.
    void SetPoint(int i, float x, float y, float z);
    // The curve point at t; t outside 0..1 continues the end spans' polynomials.
    D3DXVECTOR3 Evaluate(float t) const;
    // Walks the curve from t by a chord length of distance (backwards for a negative distance) in
    // steps of 0.25 / (n - 1) and answers the t reached, or -1 when 100 steps or the curve's end come
    // first (the walk does not leave 0..1).
    float AdvanceByLength(float distance, float t) const;

    int PointCount() const { return pointCount_; }

private:
    int pointCount_ = 0;
    DynArray<D3DXVECTOR3> points_;  // n + 4: the first three times, the middle once, the last three times
};
