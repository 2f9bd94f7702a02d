/*
 * Computes procedural patterns and colours over texture coordinates and paints them into images,
 * with passes that prepare colour for filtering and blending. The noise, cell and spot patterns
 * work on a lattice whose indices wrap at the tile's edge, so that u and v from 0 to 1 repeat
 * without a seam. Callers combine the patterns with the colour helpers in a function of (u, v),
 * which is evaluated once per pixel. Dilation and premultiplying then work on the finished image
 * in place.
 */
#include "content/common/TexturePainter.h"

#include "content/common/Variation.h"
#include "core/PerlinNoise.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <vector>

namespace {

int WrapIndex(int i, int n)
{
    // The remainder takes the sign of i in C++, so -1 in a lattice of 8 gives -1 and is moved to
    // 7.
    int m = i % n;
    return m < 0 ? m + n : m;
}

// Each seed reads its own slice of the noise volume, away from the lattice planes where it is zero.
double SeedDepth(int seed) { return 0.37 + 7.31 * double(seed & 31); }

// Sums octaves of doubling frequency and divides by the amplitudes actually used, so stopping
// early does not darken the result. The lattice period equals the frequency in each octave, which
// keeps every octave tiling. From 100 cells only the octaves of 100 and 200 are summed, as 400
// would pass the limit of 256. With no octaves the result is 0.
template <typename Octave>
double Fractal(double u, double v, int cells, int octaves, double gain, int seed, Octave octave)
{
    double sum = 0, amplitude = 1, norm = 0;
    int n = std::clamp(cells, 1, 256);
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * octave(PerlinNoisePeriodic(u * n, v * n, SeedDepth(seed + 11 * i), n, n, 256));
        norm += amplitude;
        amplitude *= gain;
        if (n * 2 > 256)
            break;
        n *= 2;
    }
    return norm > 0 ? sum / norm : 0;
}

}  // namespace

double TileNoise(double u, double v, int cells, int octaves, double gain, int seed)
{
    // A single octave of gradient noise rarely leaves +-0.7; the factor spreads the sum over about -1..1.
    return std::clamp(1.6 * Fractal(u, v, cells, octaves, gain, seed, [](double n) { return n; }), -1.0, 1.0);
}

double TileTurbulence(double u, double v, int cells, int octaves, double gain, int seed)
{
    // Each octave is folded at zero before summing, which turns its zero crossings into creases. A
    // folded mean of 0.3 becomes 0.66, and one of 0.5 is cut to 1.
    return std::clamp(2.2 * Fractal(u, v, cells, octaves, gain, seed, [](double n) { return std::fabs(n); }), 0.0, 1.0);
}

// Finds the distances to the nearest and second nearest of the points scattered one to a cell,
// searching the cell and its eight neighbours. Distances are measured in cells, not in u and v.
CellSample TileCells(double u, double v, int cells, int seed)
{
    const int n = std::max(cells, 1);
    const double x = u * n, y = v * n;
    const int cx = int(std::floor(x)), cy = int(std::floor(y));
    CellSample best{1e9, 1e9, 0};
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            // Points belong to wrapped cells, so the pattern repeats every tile.
            const int wx = WrapIndex(cx + dx, n), wy = WrapIndex(cy + dy, n);
            // The hash takes the wrapped cell but the position keeps the unwrapped one. With 4
            // cells and x = 3.96, the neighbour in column 4 uses the point of column 0, placed
            // just past the right edge, so distances run on smoothly across the seam.
            const double px = cx + dx + HashUnit(uint32_t(wx), uint32_t(wy), uint32_t(seed) * 2 + 1);
            const double py = cy + dy + HashUnit(uint32_t(wy), uint32_t(wx), uint32_t(seed) * 2 + 2);
            const double d = std::hypot(px - x, py - y);
            if (d < best.nearest) {
                // The former nearest point becomes the second before it is replaced; otherwise its
                // distance would be lost.
                best.second = best.nearest;
                best.nearest = d;
                best.id = HashBits(uint32_t(wx), uint32_t(wy), uint32_t(seed));
            } else if (d < best.second) {
                best.second = d;
            }
        }
    }
    return best;
}

// t is not clamped: values outside 0..1 run on past the two colours, alpha included.
D3DXCOLOR Mix(const D3DXCOLOR& a, const D3DXCOLOR& b, double t) { return a + (b - a) * float(t); }

D3DXCOLOR Rgb(uint32_t rgb) { return D3DXCOLOR(0xFF000000u | rgb); }

D3DXCOLOR Ramp(std::initializer_list<RampStop> stops, double t)
{
    if (stops.size() == 0)
        return D3DXCOLOR(0, 0, 0, 0);
    const RampStop* previous = stops.begin();
    if (t <= previous->at)
        return previous->colour;
    for (const RampStop* stop = stops.begin() + 1; stop != stops.end(); ++stop) {
        if (t <= stop->at) {
            const double span = stop->at - previous->at;
            return Mix(previous->colour, stop->colour, span > 0 ? (t - previous->at) / span : 1);
        }
        previous = stop;
    }
    return previous->colour;
}

double Stripes(double t, double frequency, double width, double softness)
{
    const double phase = t * frequency - std::floor(t * frequency);
    // Distance from the band's middle, in periods, against its half width.
    const double d = std::fabs(phase - 0.5);
    const double half = std::clamp(width, 0.0, 1.0) * 0.5;
    // The lower bound keeps the two edges below in rising order when softness is 0 or less. With
    // width 0.4 and softness 0.1, the band is full up to 0.15 from its middle, half at 0.2 and
    // gone at 0.25.
    const double soft = std::max(softness, 1e-6);
    return 1 - SmoothStep(half - soft * 0.5, half + soft * 0.5, d);
}

double Spots(double u, double v, int cells, double radius, double density, int seed)
{
    const int n = std::max(cells, 1);
    const double x = u * n, y = v * n;
    const int cx = int(std::floor(x)), cy = int(std::floor(y));
    double value = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int wx = WrapIndex(cx + dx, n), wy = WrapIndex(cy + dy, n);
            // The presence test has a hash of its own, so raising density adds spots without
            // moving or resizing those already there.
            if (HashUnit(uint32_t(wx), uint32_t(wy), uint32_t(seed) * 3 + 3) >= density)
                continue;
            // The spot's centre stays far enough inside its cell that a neighbour's check finds it.
            const double px = cx + dx + 0.5 + (HashUnit(uint32_t(wx), uint32_t(wy), uint32_t(seed) * 3 + 4) - 0.5) * 0.6;
            const double py = cy + dy + 0.5 + (HashUnit(uint32_t(wy), uint32_t(wx), uint32_t(seed) * 3 + 5) - 0.5) * 0.6;
            const double r = radius * (0.75 + 0.5 * HashUnit(uint32_t(wx), uint32_t(wy), uint32_t(seed) * 3 + 6));
            const double d = std::hypot(px - x, py - y);
            // The strongest spot wins where several overlap, so the value stays within 0..1. Each
            // spot is full out to 0.7 of its radius and fades to nothing at the radius, which is
            // measured in cells.
            value = std::max(value, 1 - SmoothStep(r * 0.7, r, d));
        }
    }
    return value;
}

// The colour function is called from several threads at once, so it must not change shared state
// without its own locking. It is given pixel centres: a width of 4 samples u at 0.125, 0.375,
// 0.625 and 0.875.
void Paint(Image& image, const std::function<D3DXCOLOR(double u, double v)>& colour)
{
    const double w = image.Width(), h = image.Height();
    // Rows are painted side by side by a few threads; every pixel depends on its (u, v) alone, so the
    // picture is the same however the rows are shared out.
    const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::atomic<int> nextRow{0};
    auto work = [&] {
        // The atomic increment hands each row to exactly one thread.
        for (int y = nextRow++; y < image.Height(); y = nextRow++)
            for (int x = 0; x < image.Width(); ++x)
                image.At(x, y) = colour((x + 0.5) / w, (y + 0.5) / h);
    };
    std::vector<std::thread> helpers;
    // Counting starts at 1 because the calling thread paints too. The helpers must be joined
    // before returning, as they use this function's locals by reference.
    for (int i = 1; i < threads; ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers)
        t.join();
}

// Spreads colour from texels at or above the threshold into the rest and leaves alpha unchanged,
// so that filtering does not pull in the unrelated colour of clear texels. If no texel reaches the
// threshold, nothing is queued and the image stays as it is.
void DilateColour(Image& image, float threshold, bool tiling)
{
    const int w = image.Width(), h = image.Height();
    // 0 unknown, 1 known, 2 queued for the next ring.
    std::vector<char> state(size_t(w) * size_t(h));
    std::vector<size_t> ring, next;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            state[size_t(y) * w + x] = image.At(x, y).a >= threshold;
    // The texel itself is visited as well, which does no harm: it is already known when its
    // surroundings are queued, and not yet known when its mean is taken.
    auto forNeighbours = [&](size_t i, auto&& visit) {
        const int x = int(i % size_t(w)), y = int(i / size_t(w));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int nx = x + dx, ny = y + dy;
                if (tiling) {
                    nx = WrapIndex(nx, w);
                    ny = WrapIndex(ny, h);
                } else if (nx < 0 || ny < 0 || nx >= w || ny >= h) {
                    continue;
                }
                visit(size_t(ny) * w + nx);
            }
    };
    auto queueAround = [&](size_t i) {
        forNeighbours(i, [&](size_t n) {
            if (state[n] == 0) {
                state[n] = 2;
                next.push_back(n);
            }
        });
    };
    for (size_t i = 0; i < state.size(); ++i)
        if (state[i] == 1)
            queueAround(i);
    // Ring by ring outward: each texel takes the mean colour of its neighbours of earlier rings.
    while (!next.empty()) {
        ring.swap(next);
        next.clear();
        // The whole ring is computed before any of it is written, so its texels do not feed one
        // another and the result does not lean toward the scan order.
        std::vector<D3DXCOLOR> colours(ring.size());
        for (size_t k = 0; k < ring.size(); ++k) {
            D3DXCOLOR sum(0, 0, 0, 0);
            int count = 0;
            forNeighbours(ring[k], [&](size_t n) {
                if (state[n] == 1) {
                    sum += image.Pixels()[n];
                    ++count;
                }
            });
            // A queued texel has at least the known neighbour that queued it, so the mean has
            // something to draw on.
            colours[k] = sum / float(std::max(count, 1));
        }
        for (size_t k = 0; k < ring.size(); ++k) {
            D3DXCOLOR& pixel = image.Pixels()[ring[k]];
            const float alpha = pixel.a;
            pixel = colours[k];
            pixel.a = alpha;
            state[ring[k]] = 1;
        }
        for (size_t i : ring)
            queueAround(i);
    }
}

// Alpha itself is kept, so 0.8 at alpha 0.5 becomes 0.4 at alpha 0.5. Run it once per image, as a
// second pass would scale the colour by alpha again.
void Premultiply(Image& image)
{
    for (D3DXCOLOR& c : image.Pixels()) {
        c.r *= c.a;
        c.g *= c.a;
        c.b *= c.a;
    }
}
