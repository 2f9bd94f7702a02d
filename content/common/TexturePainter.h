// The texture painter: tiling noise over the system's own Perlin noise, cellular patterns, colour
// ramps, stripes and spots, and the finishing steps every texture goes through (colour dilated into
// clear texels, premultiplied alpha). Coordinates (u, v) are in tiles: 0..1 spans one tile, and every
// pattern with whole cell counts repeats exactly from one tile to the next.
#pragma once

#include "content/common/Image.h"
#include "content/common/Shaping.h"

#include <cstdint>
#include <functional>
#include <initializer_list>

// Fractal noise of `octaves` octaves, the first with `cells` lattice cells across the tile and each next
// one with twice as many (at most 256) at `gain` times the amplitude; seed picks an independent field.
// About -1..1.
double TileNoise(double u, double v, int cells, int octaves, double gain, int seed);
// As TileNoise with the octaves' absolute values: creased, billowy patterns. About 0..1.
double TileTurbulence(double u, double v, int cells, int octaves, double gain, int seed);

// The nearest and second-nearest of one jittered feature point per cell, `cells` cells across the tile,
// in cell units; id is a hash of the nearest point's cell, for colouring cells apart.
struct CellSample {
    double nearest;
    double second;
    uint32_t id;
};
CellSample TileCells(double u, double v, int cells, int seed);

D3DXCOLOR Mix(const D3DXCOLOR& a, const D3DXCOLOR& b, double t);
// An opaque colour from 0xRRGGBB.
D3DXCOLOR Rgb(uint32_t rgb);

// A colour ramp: stops at increasing positions, linear between them, held beyond the ends.
struct RampStop {
    double at;
    D3DXCOLOR colour;
};
D3DXCOLOR Ramp(std::initializer_list<RampStop> stops, double t);

// Soft periodic bands across t: 0 between bands, 1 on them; `frequency` bands per unit of t, `width`
// the lit fraction of each period (0..1), `softness` the blur of the edges in periods.
double Stripes(double t, double frequency, double width, double softness);
// Round soft spots, one per cell where the cell's hash falls below `density`, of `radius` (cell units)
// with a soft edge: 1 inside, 0 outside.
double Spots(double u, double v, int cells, double radius, double density, int seed);

// Every pixel from the function of its centre's (u, v) in 0..1; the function is called from several
// threads at once and must only read what it shares.
void Paint(Image& image, const std::function<D3DXCOLOR(double u, double v)>& colour);

// Colour of the texels whose alpha is below threshold replaced by that of the nearest texels above it,
// spreading outward ring by ring (wrapping across the edges when tiling), so that filtering and mip
// levels never pull the colour of empty texels into a cut-out's edge. Alpha is unchanged.
void DilateColour(Image& image, float threshold, bool tiling);
// Colour multiplied by alpha: for images that are blended as premultiplied colour.
void Premultiply(Image& image);
