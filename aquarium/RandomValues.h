// The random values of the aquarium world, all drawn from the program's rand (0..32767).
#pragma once

#include "platform/win/crt.h"

// rand() / 32767: uniform in 0..1.
inline float RandomUnit() { return float(rand()) / 32767.f; }
// (rand() - rand()) / 32767: triangular in -1..1.
inline float RandomSpread()
{
    const int a = rand();
    return float(a - rand()) / 32767.f;
}
// a + rand() x (b - a) / 32767.
inline float RandomRange(float a, float b) { return a + float(rand()) * (b - a) / 32767.f; }
// centre + spread x RandomSpread(): "centre +- spread".
inline float RandomAround(float centre, float spread) { return centre + spread * RandomSpread(); }
// A chance written as rand() <= threshold (16383.5 for one half).
inline bool RandomChance(float threshold) { return float(rand()) <= threshold; }
