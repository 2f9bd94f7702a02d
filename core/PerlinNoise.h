// Improved Perlin noise (Perlin, 2002) and a turbulence sum of its octaves.
#pragma once

// The dot product of (x, y, z) with one of the twelve cube-edge directions, picked by the low four
// bits of hash.
double PerlinGradient(int hash, double x, double y, double z);

// Smooth noise in about -1..1, zero on every integer lattice point.
double PerlinNoise(double x, double y, double z);

// The same noise over a lattice wrapped to the given periods (each 1..256, clamped), so that it repeats
// every period units along its axis: what seamless textures are painted with. Periods of 256 give
// PerlinNoise itself.
double PerlinNoisePeriodic(double x, double y, double z, int periodX, int periodY, int periodZ);

// -0.5 plus |noise (f x, f y, f z) / f| for f = frequency, 2 frequency, 4 frequency, ... while f < 256 / 3.
// A frequency that is not positive adds no octave.
double PerlinTurbulence(double x, double y, double z, double frequency);
