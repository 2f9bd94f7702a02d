// Curves the species are drawn with: profiles through knots (smooth, never overshooting them) and
// smooth paths through points, each a function of one parameter from 0 to 1.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <functional>
#include <utility>
#include <vector>

// A profile through (s, value) knots with rising s: a monotone cubic between them (it never swings
// past two neighbouring knots), held flat beyond the ends.
std::function<float(float s)> Profile(std::vector<std::pair<float, float>> knots);

// A smooth path through the points (Catmull-Rom by chord length), t 0 at the first and 1 at the last.
std::function<D3DXVECTOR3(float t)> SmoothPath(std::vector<D3DXVECTOR3> points);

// A constant.
inline std::function<float(float)> Constant(float value)
{
    return [value](float) { return value; };
}
