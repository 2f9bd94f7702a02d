// Tables of smooth random drift values, sampled along with the running time.
#pragma once

#include "core/DynArray.h"
#include "platform/d3dx9/d3dx9math.h"

class NoiseTable : public DynArray<float> {
public:
    // count turbulence values around a circle from a random start angle (the program's rand), 15
    // degrees apart. Returns 0, leaving the table as it was, when memory runs out.
    int Fill(uint32_t count);
};

class NoiseTable3 {
public:
    static constexpr int kSize = 256;
    NoiseTable tables[3];  // x, y, z

    // Filled at once (one rand call per table).
    NoiseTable3();

    // out = the values at position (phase & 255) + runTime seconds, each table interpolated linearly
    // between neighbouring entries and wrapping every 256 seconds. Zero while a table is short.
    void Sample(D3DXVECTOR3& out, int phase, double runTime) const;
};

extern NoiseTable3 g_NoiseTables;
