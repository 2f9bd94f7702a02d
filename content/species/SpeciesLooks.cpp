/*
 * Fills in the motion parameters of fins and computes the colour and opacity of fins and eyes at a
 * point. FinRays gives a ray strength that can be passed to MembraneAlpha, whose result can exceed
 * 1, so WithAlpha clamps it when putting it into a colour.
 */
#include "content/species/SpeciesLooks.h"

#include "content/common/Shaping.h"
#include "content/common/TexturePainter.h"

#include <algorithm>
#include <cmath>

HingeParams FinBeat(float beatsPerSecond, float folded, float spread)
{
    HingeParams beat;
    beat.axis = 1;
    beat.frequency = beatsPerSecond;
    beat.waveNumber = 0.3f;
    // The second raised and rest angles are scaled down, so folded 50 and spread 10 give 50 and 35
    // raised, -10 and -6 at rest.
    beat.raisedUp = folded;
    beat.raisedDown = folded * 0.7f;
    beat.restUp = -spread;
    beat.restDown = -spread * 0.6f;
    return beat;
}

BoxWaveParams FinRipple(uint32_t along, uint32_t outward, float rootSide, float size, float speed, float halfWaves)
{
    BoxWaveParams wave;
    wave.iMainAxie = along;
    wave.iFalloffAxie = outward;
    wave.iWaveSizeAxie = 0;
    wave.fFalloffRatio = rootSide;  // 1: still at the box's low side, -1: at its high side
    wave.fWaveSize = size;
    wave.fSpeed = speed;
    wave.fFreq = halfWaves;
    return wave;
}

D3DXCOLOR WithAlpha(D3DXCOLOR c, double alpha)
{
    c.a = float(std::clamp(alpha, 0.0, 1.0));
    return c;
}

double FinRays(double a, int n, double width)
{
    return Stripes(a, n, width, 0.5 * width);
}

double MembraneAlpha(double a, double b, double root, double edge, double rays, int seed)
{
    const double fade = root + (edge - root) * SmoothStep(0.1, 1.0, b);
    const double rim = 1 - SmoothStep(0.93, 1.0, b + 0.04 * TileNoise(a * 3, b, 8, 2, 0.5, seed));
    // The floor of 0.08 applies before the rim, so the outer edge can still fade to nothing.
    return std::max(fade + rays * 0.3, 0.08) * std::max(rim, 0.0);
}

std::function<D3DXCOLOR(double, double)> EyePainter(D3DXCOLOR iris, D3DXCOLOR ring, double irisSize)
{
    return [=](double u, double v) {
        // Doubled so that r is 1 at the middle of each side and about 1.41 in the corners.
        const double du = u - 0.5, dv = v - 0.5, r = std::sqrt(du * du + dv * dv) * 2;
        D3DXCOLOR c = Mix(ring, Rgb(0x101010), SmoothStep(0.9, 1.0, r));
        const double irisEdge = irisSize;
        // Flecks in the iris, and a darker rim.
        const double fleck = 0.12 * TileNoise(u * 2, v * 2, 6, 2, 0.5, 91);
        D3DXCOLOR in = Mix(iris, iris * 0.55f, float(SmoothStep(irisEdge * 0.55, irisEdge, r) + fleck));
        // Scaling iris by 0.55 scaled its alpha too.
        in.a = 1;
        c = Mix(in, c, SmoothStep(irisEdge - 0.04, irisEdge + 0.04, r));
        // With irisSize 0.6 the pupil is solid to r 0.252 and gone by 0.3.
        c = Mix(Rgb(0x050506), c, SmoothStep(irisSize * 0.42, irisSize * 0.5, r));
        const double hu = u - 0.62, hv = v - 0.36;
        const double highlight = 1 - SmoothStep(0.03, 0.08, std::sqrt(hu * hu + hv * hv));
        c = Mix(c, Rgb(0xFFFFFF), 0.85 * highlight);
        c.a = 1;
        return c;
    };
}

