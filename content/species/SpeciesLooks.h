// What the species' designs share: fin beats and ripples, and the painting of fins and eyes.
#pragma once

#include "content/species/FishDesign.h"

#include <functional>

// A beat that holds a fin folded back by folded degrees (the raised angles) and flicks it out to
// spread degrees past its made pose once a period.
HingeParams FinBeat(float beatsPerSecond, float folded, float spread);
// A ripple along axis along, growing across axis outward from the fin's root (rootSide 1: the root on
// the box's low side, -1: on its high side), displacing sideways (x).
BoxWaveParams FinRipple(uint32_t along, uint32_t outward, float rootSide, float size, float speed, float halfWaves);

D3DXCOLOR WithAlpha(D3DXCOLOR c, double alpha);
// Soft rays along b across a fin, n of them: 1 on a ray, 0 between.
double FinRays(double a, int n, double width);
// A membrane's alpha from root to edge, the rays more solid, the rim a little ragged.
double MembraneAlpha(double a, double b, double root, double edge, double rays, int seed);
// An eye: the pupil, the iris with flecks and a darker rim, a dark ring round it, a highlight up and
// ahead.
std::function<D3DXCOLOR(double u, double v)> EyePainter(D3DXCOLOR iris, D3DXCOLOR ring, double irisSize);
