#include "content/system/CausticFrames.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kTwoPi = 2.f * std::numbers::pi_v<float>;

int Wrap(int i, int n) { return ((i % n) + n) % n; }

// Adds weight at (x, y) texels into the four nearest texels, wrapping around the tile.
void Splat(std::vector<float>& grid, int n, float x, float y, float weight)
{
    const float fx = std::floor(x), fy = std::floor(y);
    const float ax = x - fx, ay = y - fy;
    const int x0 = Wrap(int(fx), n), y0 = Wrap(int(fy), n);
    const int x1 = Wrap(x0 + 1, n), y1 = Wrap(y0 + 1, n);
    grid[size_t(y0) * n + x0] += weight * (1 - ax) * (1 - ay);
    grid[size_t(y0) * n + x1] += weight * ax * (1 - ay);
    grid[size_t(y1) * n + x0] += weight * (1 - ax) * ay;
    grid[size_t(y1) * n + x1] += weight * ax * ay;
}

// A light separable binomial blur (1 2 1), wrapping: it softens the splats' grain and keeps the
// filaments thin.
std::vector<float> Blur(const std::vector<float>& in, int n)
{
    const float k[3] = {1.f / 4, 2.f / 4, 1.f / 4};
    std::vector<float> across(in.size()), out(in.size());
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float sum = 0.f;
            for (int i = -1; i <= 1; ++i)
                sum += k[i + 1] * in[size_t(y) * n + Wrap(x + i, n)];
            across[size_t(y) * n + x] = sum;
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float sum = 0.f;
            for (int i = -1; i <= 1; ++i)
                sum += k[i + 1] * across[size_t(Wrap(y + i, n)) * n + x];
            out[size_t(y) * n + x] = sum;
        }
    return out;
}

}  // namespace

CausticSettings DefaultCausticSettings()
{
    CausticSettings settings;
    settings.waves = {
        {3, 1, 1, 0.0060f, 0.3f},  {-2, 3, 1, 0.0055f, 1.9f}, {1, -4, -1, 0.0045f, 4.1f}, {4, 3, 2, 0.0030f, 2.6f},
        {-5, 1, 2, 0.0028f, 5.3f}, {2, 5, -2, 0.0024f, 0.8f}, {6, -3, 3, 0.0016f, 3.7f}, {-3, -6, 3, 0.0014f, 1.2f},
        {7, 2, 3, 0.0008f, 2.2f},  {-1, 8, -4, 0.0006f, 4.6f},
    };
    return settings;
}

CausticFrame RenderCausticFrame(const CausticSettings& settings, int index)
{
    const int n = settings.size;
    const int rays = n * settings.samplesPerTexel;
    const float t = float(index) / float(settings.frames);
    const float eta = 1.f / settings.refraction;

    // Each wave's phase is a sum of a part along x and a part along y, so its cosine comes from one
    // table per axis: cos(a + b) = cos a cos b - sin a sin b.
    const size_t waves = settings.waves.size();
    std::vector<float> cosX(waves * rays), sinX(waves * rays), cosY(waves * rays), sinY(waves * rays);
    for (size_t w = 0; w < waves; ++w) {
        const CausticWave& wave = settings.waves[w];
        for (int i = 0; i < rays; ++i) {
            const float p = (float(i) + 0.5f) / float(rays);
            const float a = kTwoPi * (float(wave.kx) * p + float(wave.cycles) * t) + wave.phase;
            const float b = kTwoPi * float(wave.ky) * p;
            cosX[w * rays + i] = std::cos(a);
            sinX[w * rays + i] = std::sin(a);
            cosY[w * rays + i] = std::cos(b);
            sinY[w * rays + i] = std::sin(b);
        }
    }

    std::vector<float> grid(size_t(n) * n, 0.f);
    for (int j = 0; j < rays; ++j)
        for (int i = 0; i < rays; ++i) {
            // The surface slope at the ray.
            float dx = 0.f, dy = 0.f;
            for (size_t w = 0; w < waves; ++w) {
                const CausticWave& wave = settings.waves[w];
                const float c = cosX[w * rays + i] * cosY[w * rays + j] - sinX[w * rays + i] * sinY[w * rays + j];
                const float slope = wave.height * kTwoPi * c;
                dx += slope * float(wave.kx);
                dy += slope * float(wave.ky);
            }
            // A ray going straight down, refracted at the surface normal (-dx, -dy, 1), lands on the floor
            // `depth` below.
            const float inv = 1.f / std::sqrt(dx * dx + dy * dy + 1.f);
            const float nx = -dx * inv, ny = -dy * inv, cosi = inv;
            const float k = 1.f - eta * eta * (1.f - cosi * cosi);
            const float c = eta * cosi - std::sqrt(std::fmax(k, 0.f));
            const float rx = c * nx, ry = c * ny, rz = -eta + c * cosi;
            const float reach = settings.depth / -rz;
            const float x = (float(i) + 0.5f) / float(rays), y = (float(j) + 0.5f) / float(rays);
            Splat(grid, n, (x + rx * reach) * float(n) - 0.5f, (y + ry * reach) * float(n) - 0.5f, 1.f);
        }
    CausticFrame frame = Blur(grid, n);
    double total = 0.0;
    for (float v : frame)
        total += v;
    const float mean = float(total / double(frame.size()));
    for (float& v : frame)
        v /= mean;
    return frame;
}
