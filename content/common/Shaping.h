// Shaping curves shared by the painter and the shapes.
#pragma once

#include <algorithm>

// Smooth step from 0 at edge0 to 1 at edge1 (a step at edge0 when the edges meet).
inline double SmoothStep(double edge0, double edge1, double x)
{
    if (edge0 == edge1)
        return x < edge0 ? 0 : 1;
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}
