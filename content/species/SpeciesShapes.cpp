/*
 * Builds curves as function objects: a table is worked out once from the knots or points, and each
 * call finds its interval and evaluates a cubic Hermite there. The tables are held by shared
 * pointers, so the returned functions can be copied and kept after the builder has returned.
 */
#include "content/species/SpeciesShapes.h"

#include <algorithm>
#include <cmath>
#include <memory>

std::function<float(float s)> Profile(std::vector<std::pair<float, float>> knots)
{
    const size_t n = knots.size();
    // Slopes as harmonic means of the neighbouring secants, zero at a turning knot: no overshoot.
    auto slopes = std::make_shared<std::vector<float>>(n, 0.f);
    std::vector<float> secant(n > 1 ? n - 1 : 0);
    for (size_t i = 0; i + 1 < n; ++i)
        secant[i] = (knots[i + 1].second - knots[i].second) / std::max(knots[i + 1].first - knots[i].first, 1e-6f);
    // Each end takes its only secant, so two knots give a straight line. Inside, secants 1 and 3
    // give a slope of 1.5, while 1 and -2 give 0. A single knot has no secant and is skipped.
    for (size_t i = 0; i < n && n > 1; ++i) {
        if (i == 0 || i + 1 == n) {
            (*slopes)[i] = secant[i == 0 ? 0 : n - 2];
            continue;
        }
        const float a = secant[i - 1], b = secant[i];
        (*slopes)[i] = a * b <= 0 ? 0 : 2 * a * b / (a + b);
    }
    auto points = std::make_shared<std::vector<std::pair<float, float>>>(std::move(knots));
    return [points, slopes](float s) {
        const auto& k = *points;
        if (k.empty())
            return 0.f;
        if (s <= k.front().first)
            return k.front().second;
        if (s >= k.back().first)
            return k.back().second;
        // The search leaves s above knot i and not above the next, so h is positive even where two
        // knots share an s.
        size_t i = 0;
        while (i + 2 < k.size() && s > k[i + 1].first)
            ++i;
        const float h = k[i + 1].first - k[i].first, t = (s - k[i].first) / h;
        const float t2 = t * t, t3 = t2 * t;
        return (2 * t3 - 3 * t2 + 1) * k[i].second + (t3 - 2 * t2 + t) * h * (*slopes)[i] +
               (-2 * t3 + 3 * t2) * k[i + 1].second + (t3 - t2) * h * (*slopes)[i + 1];
    };
}

std::function<D3DXVECTOR3(float t)> SmoothPath(std::vector<D3DXVECTOR3> points)
{
    auto p = std::make_shared<std::vector<D3DXVECTOR3>>(std::move(points));
    // Distance travelled at each point; the 1e-6 minimum keeps coincident points from dividing by
    // zero below.
    auto at = std::make_shared<std::vector<float>>(1, 0.f);
    for (size_t i = 1; i < p->size(); ++i) {
        const D3DXVECTOR3 step = (*p)[i] - (*p)[i - 1];
        at->push_back(at->back() + std::max(D3DXVec3Length(&step), 1e-6f));
    }
    return [p, at](float t) {
        const auto& q = *p;
        const size_t n = q.size();
        if (n == 0)
            return D3DXVECTOR3(0, 0, 0);
        if (n == 1)
            return q[0];
        // Points at x = 0, 1 and 4 give distances 0, 1 and 4, so t = 0.5 is d = 2, a third of the
        // way along the second stretch.
        const float d = std::clamp(t, 0.f, 1.f) * at->back();
        size_t i = 0;
        while (i + 2 < n && d > (*at)[i + 1])
            ++i;
        const float u = (d - (*at)[i]) / ((*at)[i + 1] - (*at)[i]);
        // Tangents from the neighbours, one-sided at the ends.
        const D3DXVECTOR3 m0 = (q[i + 1] - q[i > 0 ? i - 1 : i]) * (i > 0 ? 0.5f : 1.f);
        const D3DXVECTOR3 m1 = (q[i + 2 < n ? i + 2 : i + 1] - q[i]) * (i + 2 < n ? 0.5f : 1.f);
        const float u2 = u * u, u3 = u2 * u;
        return q[i] * (2 * u3 - 3 * u2 + 1) + m0 * (u3 - 2 * u2 + u) + q[i + 1] * (-2 * u3 + 3 * u2) + m1 * (u3 - u2);
    };
}
