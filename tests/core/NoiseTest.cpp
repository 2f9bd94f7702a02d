/*
 * Checks gradient noise, its periodic and turbulent forms, and the tables of drift values built
 * from them. The noise tests use properties that hold at any point, such as zeros on the lattice,
 * bounds and repetition, on points from fixed seeds. The table tests go from filling one table to
 * sampling three together, where phase plus run time picks a position that wraps at 256 entries.
 */
#include "core/NoiseTable.h"
#include "core/PerlinNoise.h"
#include "platform/win/crt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// At integer coordinates the offset to the nearest corner is zero and the fade gives the other
// corners no weight, so the result is exactly 0. Negative points and points beyond 255 also try
// the rounding down and the wrap.
TEST(PerlinNoise, ZeroOnLatticePoints)
{
    const int points[][3] = {{0, 0, 0}, {1, 2, 3}, {-1, -7, 4}, {255, 256, 257}, {-300, 12, 99}, {1000, -1000, 5}};
    for (const auto& p : points)
        EXPECT_EQ(PerlinNoise(p[0], p[1], p[2]), 0) << p[0] << "," << p[1] << "," << p[2];
}

TEST(PerlinNoise, MatchesThePublishedReference)
{
    // The value the reference implementation prints for this point.
    EXPECT_NEAR(PerlinNoise(3.14, 42, 7), 0.13691995878400012, 1e-15);
}

TEST(PerlinNoise, SmoothAndBounded)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(-50, 50);
    for (int i = 0; i < 2000; ++i) {
        double x = coordinate(random), y = coordinate(random), z = coordinate(random);
        double n = PerlinNoise(x, y, z);
        ASSERT_LE(std::fabs(n), 1.1);
        // The gradients have length sqrt 2 and the fade is flat at the lattice: small steps, small changes.
        ASSERT_LE(std::fabs(PerlinNoise(x + 1e-4, y, z) - n), 1e-3);
    }
    // Period 256 on every axis.
    EXPECT_NEAR(PerlinNoise(0.3, 1.7, 2.2), PerlinNoise(256.3, 1.7 - 256, 2.2 + 512), 1e-12);
}

TEST(PerlinNoise, PeriodicNoiseRepeatsOnItsPeriods)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-20, 20);
    struct Case {
        int px, py, pz;
    };
    // Small, odd, and out-of-range periods (clamped to 1..256).
    const Case cases[] = {{4, 4, 1}, {3, 7, 5}, {1, 1, 1}, {256, 16, 2}, {0, 300, -2}};
    for (const Case& c : cases) {
        // Repeats the clamping expected of the function to get the true period: 0 and -2 count as
        // 1, and 300 as 256.
        const int px = std::clamp(c.px, 1, 256), py = std::clamp(c.py, 1, 256), pz = std::clamp(c.pz, 1, 256);
        for (int i = 0; i < 200; ++i) {
            double x = coordinate(random), y = coordinate(random), z = coordinate(random);
            double n = PerlinNoisePeriodic(x, y, z, c.px, c.py, c.pz);
            ASSERT_NEAR(n, PerlinNoisePeriodic(x + px, y, z, c.px, c.py, c.pz), 1e-12) << c.px;
            ASSERT_NEAR(n, PerlinNoisePeriodic(x, y - 2 * py, z, c.px, c.py, c.pz), 1e-12) << c.py;
            ASSERT_NEAR(n, PerlinNoisePeriodic(x, y, z + 3 * pz, c.px, c.py, c.pz), 1e-12) << c.pz;
            ASSERT_LE(std::fabs(n), 1.1);
        }
    }
    // Periods of 256 are the plain noise; a short period is not.
    int differ = 0;
    for (int i = 0; i < 100; ++i) {
        double x = coordinate(random), y = coordinate(random), z = coordinate(random);
        ASSERT_EQ(PerlinNoisePeriodic(x, y, z, 256, 256, 256), PerlinNoise(x, y, z));
        // Some points may reach the same lattice corners with either period, so not all 100 need
        // differ.
        differ += PerlinNoisePeriodic(x, y, z, 5, 256, 256) != PerlinNoise(x, y, z);
    }
    EXPECT_GT(differ, 90);
}

TEST(PerlinNoise, GradientsAreTheTwelveEdges)
{
    // (1, 2, 4) against each direction picked by the low four bits.
    const double expected[16] = {3, 1, -1, -3, 5, 3, -3, -5, 6, 2, -2, -6, 3, 2, 1, -6};
    // Adding 32 leaves the low four bits alone, so it must not change the direction. For example,
    // 0 gives x + y = 3 and 4 gives x + z = 5; the last four entries repeat earlier directions.
    for (int h = 0; h < 16; ++h)
        EXPECT_EQ(PerlinGradient(h + 32, 1, 2, 4), expected[h]) << h;
}

TEST(PerlinTurbulence, OctaveCounts)
{
    struct Case {
        double frequency;
        std::vector<double> octaves;
    };
    // The frequency doubles up to a limit between 84 and 86: 42 still gets its octave at 84, but
    // 43 gets none at 86. A start of 100 is already beyond it. Zero and negative starts must be
    // refused, since doubling never brings them to the limit; the result is then the bare -0.5.
    const Case cases[] = {
        {1, {1, 2, 4, 8, 16, 32, 64}},
        {64, {64}},
        {42, {42, 84}},
        {43, {43}},
        {100, {}},
        {0, {}},
        {-2, {}},
    };
    const double x = 0.123, y = 0.456, z = 0.789;
    for (const Case& c : cases) {
        double want = -0.5;
        for (double f : c.octaves)
            want += std::fabs(PerlinNoise(f * x, f * y, f * z) / f);
        EXPECT_DOUBLE_EQ(PerlinTurbulence(x, y, z, c.frequency), want) << c.frequency;
    }
}

TEST(NoiseTable, FillGoesRoundACircleFromARandomStart)
{
    // Fill takes its start angle from rand, so the seed has to be set first.
    srand(1);
    NoiseTable t;
    ASSERT_EQ(t.Fill(50), 1);
    ASSERT_EQ(t.count, 50);
    // The first rand after srand (1) is 41.
    const double a0 = 2 * 3.14159265358979323846 * 41 / 32767;
    EXPECT_FLOAT_EQ(t.items[0], static_cast<float>(PerlinTurbulence(0.2 * std::cos(a0), 0, 0.2 * std::sin(a0), 1)));
    // 24 steps of 15 degrees close the circle.
    for (int i = 0; i + 24 < 50; ++i)
        EXPECT_NEAR(t.items[i], t.items[i + 24], 1e-6f) << i;
    EXPECT_NE(t.items[0], t.items[1]);
}

TEST(NoiseTable3, SampleInterpolatesAndWraps)
{
    NoiseTable3 n;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(n.tables[i].count, 256);
        // Replaces the noise with ramps of slope 1, 2 and 3, so a sample shows directly which
        // position it was read from.
        for (int j = 0; j < 256; ++j)
            n.tables[i].items[j] = static_cast<float>(j * (i + 1));
    }
    struct Case {
        int phase;
        double runTime;
        float x;  // y and z are x times 2 and 3
    };
    // Position is phase plus run time, modulo 256. For example 10 + 256.5 = 266.5 wraps to 10.5,
    // and 255.5 blends 255 and 0 into 127.5.
    const Case cases[] = {
        {0, 255.5, 127.5},  // halfway between entries 255 and 0
        {0, 3.25, 3.25},
        {3, 0.25, 3.25},
        {300, 0, 44},        // the phase counts modulo 256
        {-1, 0, 255},
        {10, 256.5, 10.5},  // wraps every 256 seconds
        {0, 1e6, 64},       // 1e6 = 3906 x 256 + 64
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 out;
        n.Sample(out, c.phase, c.runTime);
        EXPECT_NEAR(out.x, c.x, 1e-3f) << c.phase << " at " << c.runTime;
        EXPECT_NEAR(out.y, 2 * c.x, 2e-3f) << c.phase << " at " << c.runTime;
        EXPECT_NEAR(out.z, 3 * c.x, 3e-3f) << c.phase << " at " << c.runTime;
    }
    // One empty table makes the whole sample zero, not just its y. Starting out at ones shows that
    // the zeros are really written.
    n.tables[1].RemoveAll();
    D3DXVECTOR3 out(1, 1, 1);
    n.Sample(out, 0, 0.5);
    EXPECT_EQ(out, D3DXVECTOR3(0, 0, 0));
}

TEST(NoiseTable3, TheGlobalTablesAreFilledAtStart)
{
    for (const NoiseTable& t : g_NoiseTables.tables) {
        ASSERT_EQ(t.count, 256);
        float lo = t.items[0], hi = t.items[0];
        for (float v : t) {
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        EXPECT_LT(lo, hi);  // drift, not a constant
        // Turbulence is -0.5 plus a sum of absolute values, so nothing can lie below -0.5.
        EXPECT_GE(lo, -0.5f);
    }
}
