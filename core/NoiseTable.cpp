/*
 * Builds three tables of drift values when the global object is constructed and reads them by
 * time. Fill walks a small circle through the turbulence function. Sample uses one position for
 * all three tables.
 */
#include "core/NoiseTable.h"

#include "core/PerlinNoise.h"
#include "platform/win/crt.h"
#include "core/GlobalOrder.h"

#include <cmath>
#include <numbers>

NoiseTable3 g_NoiseTables TW_GLOBAL_CORE;

int NoiseTable::Fill(uint32_t n)
{
    if (!Reserve(n))
        return 0;
    const double a0 = 2 * std::numbers::pi * rand() / 32767;
    for (uint32_t i = 0; i < n; ++i) {
        // A step of pi / 12 closes the circle after 24 entries.
        const double a = a0 + i * std::numbers::pi / 12;
        items[i] = static_cast<float>(PerlinTurbulence(0.2 * std::cos(a), 0, 0.2 * std::sin(a), 1));
    }
    count = static_cast<int32_t>(n);
    return 1;
}

NoiseTable3::NoiseTable3()
{
    for (NoiseTable& t : tables)
        t.Fill(kSize);
}

void NoiseTable3::Sample(D3DXVECTOR3& out, int phase, double runTime) const
{
    for (const NoiseTable& t : tables) {
        if (t.count < kSize) {
            out = D3DXVECTOR3(0, 0, 0);
            return;
        }
    }
    const double s = (phase & 255) + runTime;
    // Converting NaN or infinity to an integer, as below, is undefined.
    if (!std::isfinite(s)) {
        out = D3DXVECTOR3(0, 0, 0);
        return;
    }
    const double whole = std::floor(s);
    const float f = static_cast<float>(s - whole);
    // Floor and mask wrap both ways: s = 300.25 gives n = 44 and f = 0.25, while s = -0.5 gives n
    // = 255, next = 0 and f = 0.5.
    const int n = static_cast<int>(static_cast<long long>(whole) & 255);
    const int next = (n + 1) & 255;
    float v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = tables[i].items[n] + (tables[i].items[next] - tables[i].items[n]) * f;
    out = D3DXVECTOR3(v[0], v[1], v[2]);
}
