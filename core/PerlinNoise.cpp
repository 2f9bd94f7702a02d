/*
 * Computes gradient noise by hashing the eight corners of the lattice cell around a point and
 * blending their gradients. PerlinTurbulence sums calls of PerlinNoise, which is
 * PerlinNoisePeriodic with the full table length as its period on each axis. The only shared state
 * is the doubled permutation table, built on first use and constant afterwards, so equal inputs
 * give equal results.
 */
#include "core/PerlinNoise.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The reference permutation published with the algorithm.
constexpr unsigned char kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

// Doubled, so that p[p[i] + j] needs no wrap.
const std::array<int, 512>& Doubled()
{
    // Indices are a table value plus a wrapped coordinate, at most 255 + 255 = 510, so 512 entries
    // suffice.
    static const std::array<int, 512> table = [] {
        std::array<int, 512> t{};
        for (int i = 0; i < 512; ++i)
            t[i] = kPermutation[i & 255];
        return t;
    }();
    return table;
}

double Fade(double t)
{
    // Runs from 0 to 1 with zero slope and curvature at both ends, so neighbouring cells join
    // without a crease. Fade(0.25) is about 0.104 and Fade(0.5) is 0.5.
    return t * t * t * (t * (t * 6 - 15) + 10);
}

double Lerp(double t, double a, double b)
{
    return a + t * (b - a);
}

}  // namespace

double PerlinGradient(int hash, double x, double y, double z)
{
    // Sixteen hashes share twelve directions, so four appear twice: 12 gives y + x as 0 does, 14
    // gives y - x as 1 does, and 13 and 15 repeat 9 and 11.
    const int h = hash & 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

double PerlinNoise(double x, double y, double z) { return PerlinNoisePeriodic(x, y, z, 256, 256, 256); }

double PerlinNoisePeriodic(double x, double y, double z, int periodX, int periodY, int periodZ)
{
    const std::array<int, 512>& p = Doubled();
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    // The cell and its far corner, wrapped to the period also for negative coordinates.
    auto wrap = [](double cell, int period) {
        // The clamp keeps the divisor from being zero. The remainder takes the sign of the cell,
        // so with period 4 cell -1 gives -1 and is lifted to 3.
        const long long n = std::clamp(period, 1, 256);
        const long long c = static_cast<long long>(cell) % n;
        return static_cast<int>(c < 0 ? c + n : c);
    };
    const int X = wrap(fx, periodX), Y = wrap(fy, periodY), Z = wrap(fz, periodZ);
    // The far corner is wrapped on its own: at x = 3.5 with period 4 the near corner is 3 and the
    // far one 0, the same corner that the next repeat starts from.
    const int X1 = wrap(fx + 1, periodX), Y1 = wrap(fy + 1, periodY), Z1 = wrap(fz + 1, periodZ);
    x -= fx;
    y -= fy;
    z -= fz;
    const double u = Fade(x), v = Fade(y), w = Fade(z);
    // Each corner is hashed by x, then y, then z. The far corners look up Y1 and Z1 themselves,
    // since the entry after Y or Z would be the wrong one where a short period wraps.
    const int A = p[X] + Y, AA = p[A] + Z, AB = p[p[X] + Y1] + Z;
    const int B = p[X1] + Y, BA = p[B] + Z, BB = p[p[X1] + Y1] + Z;
    const int AA1 = p[A] + Z1, AB1 = p[p[X] + Y1] + Z1, BA1 = p[B] + Z1, BB1 = p[p[X1] + Y1] + Z1;
    // Blends along x, then y, then z. Each gradient takes the offset from its own corner, hence
    // the x - 1 on the far side.
    return Lerp(w,
                Lerp(v, Lerp(u, PerlinGradient(p[AA], x, y, z), PerlinGradient(p[BA], x - 1, y, z)),
                     Lerp(u, PerlinGradient(p[AB], x, y - 1, z), PerlinGradient(p[BB], x - 1, y - 1, z))),
                Lerp(v, Lerp(u, PerlinGradient(p[AA1], x, y, z - 1), PerlinGradient(p[BA1], x - 1, y, z - 1)),
                     Lerp(u, PerlinGradient(p[AB1], x, y - 1, z - 1), PerlinGradient(p[BB1], x - 1, y - 1, z - 1))));
}

double PerlinTurbulence(double x, double y, double z, double frequency)
{
    double sum = -0.5;
    // A zero (or NaN) frequency would never reach the limit by doubling.
    if (!(frequency > 0))
        return sum;
    // Frequency 1 adds seven octaves, 1 to 64, as 128 is past the limit of about 85.3.
    for (double f = frequency; f < 256.0 / 3.0; f *= 2)
        sum += std::fabs(PerlinNoise(f * x, f * y, f * z) / f);
    return sum;
}
