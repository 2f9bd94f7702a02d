/*
 * Stores control points with repeated ends, evaluates the curve span by span and walks along it by
 * summing short chords. SetPointCount must come first, because SetPoint and Evaluate check the
 * stored count against it.
 */
#include "aquarium/BSplinePath.h"

#include <algorithm>
#include <cmath>

void BSplinePath::SetPointCount(int n)
{
    pointCount_ = n < 1 ? 1 : n;
    points_.RemoveAll();
    const D3DXVECTOR3 zero(0.f, 0.f, 0.f);
    for (int i = 0; i < pointCount_ + 4; ++i)
        points_.Add(zero);
}

void BSplinePath::SetPoint(int i, float x, float y, float z)
{
    if (i < 0 || i >= pointCount_ || points_.count != pointCount_ + 4)
        return;
    const D3DXVECTOR3 p(x, y, z);
    // Point i lives at i + 2. With 5 points, point 0 fills entries 0 to 2 and point 4 fills 6 to
    // 8.
    points_[uint32_t(i + 2)] = p;
    if (i == 0)
        points_[0] = points_[1] = p;
    if (i == pointCount_ - 1)
        points_[uint32_t(i + 3)] = points_[uint32_t(i + 4)] = p;
}

D3DXVECTOR3 BSplinePath::Evaluate(float t) const
{
    if (points_.count != pointCount_ + 4)
        return D3DXVECTOR3(0.f, 0.f, 0.f);
    const float spans = float(pointCount_ + 1);
    float j = std::floor(t * spans);
    if (!(j >= 0.f))
        j = 0.f;
    // With 5 points there are 6 spans: t = 0.5 gives span 3 with u = 0. At t = 1 the floor is 6,
    // lowered to 5, so u becomes 1 and the four points read stay inside the array.
    if (j > float(pointCount_))
        j = float(pointCount_);
    const float u = t * spans - j;
    const float u2 = u * u, u3 = u2 * u;
    const float b0 = (1.f - u) * (1.f - u) * (1.f - u) / 6.f;
    const float b1 = u3 / 2.f - u2 + 2.f / 3.f;
    const float b2 = (-3.f * u3 + 3.f * u2 + 3.f * u + 1.f) / 6.f;
    const float b3 = u3 / 6.f;
    const uint32_t k = uint32_t(j);
    return points_[k] * b0 + points_[k + 1] * b1 + points_[k + 2] * b2 + points_[k + 3] * b3;
}

float BSplinePath::AdvanceByLength(float distance, float t) const
{
    float step = pointCount_ > 1 ? 0.25f / float(pointCount_ - 1) : 0.25f;
    if (distance < 0.f) {
        distance = -distance;
        step = -step;
    }
    if (!(distance > 0.f))
        return distance == 0.f ? t : -1.f;
    float sum = 0.f;
    D3DXVECTOR3 previous = Evaluate(t);
    // The walk stays on the curve: the end of it comes before the distance does.
    for (int i = 0; i < 100; ++i) {
        const float reached = std::clamp(t + step, 0.f, 1.f);
        const float moved = reached - t;
        if (moved == 0.f)
            return -1.f;
        const D3DXVECTOR3 next = Evaluate(reached);
        const D3DXVECTOR3 chord = next - previous;
        const float length = D3DXVec3Length(&chord);
        sum += length;
        t = reached;
        // A chord too short to divide by ends exactly where it reached.
        if (sum >= distance)
            return length > 1e-12f ? t - moved * (sum - distance) / length : t;
        previous = next;
    }
    return -1.f;
}
