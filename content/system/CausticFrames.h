// The caustic light pattern on a tank floor: light falling straight down through a moving water
// surface is refracted, and where the bent rays crowd together the floor lights up in thin curved
// filaments around darker cells. The surface is a sum of sine waves with whole wave numbers across
// the tile and whole numbers of cycles per loop, so the frames tile without a seam and the last frame
// leads back into the first.
#pragma once

#include <vector>

struct CausticWave {
    int kx, ky;     // cycles across the tile in x and y
    int cycles;     // cycles per loop of the animation; the sign gives the direction
    float height;   // amplitude, in tile units
    float phase;    // radians
};

struct CausticSettings {
    int size = 128;            // frame side in texels
    int frames = 32;
    int samplesPerTexel = 8;   // rays per texel side
    float depth = 0.5f;       // water depth below the surface, in tile units
    float refraction = 1.33f;  // index of water
    std::vector<CausticWave> waves;
};

// The waves the System archive's frames are made from.
CausticSettings DefaultCausticSettings();

// One frame: size x size intensities, rows top-down, the mean brought to 1.
using CausticFrame = std::vector<float>;

// Frame `index` of the loop.
CausticFrame RenderCausticFrame(const CausticSettings& settings, int index);
