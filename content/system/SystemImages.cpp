#include "content/system/SystemImages.h"

#include "content/common/Shaping.h"
#include "content/common/TexturePainter.h"
#include "content/common/Variation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

double Gauss(double dx, double dy, double sigma) { return std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)); }

// A bubble of radius `radius` (cell units, the cell being 0..1 with y up) into the cell of `size`
// pixels at row `top`; the outline deformed by `wobble` along the direction `tilt`. Premultiplied.
void PaintBubble(Image& image, int top, int size, double radius, double wobble, double tilt, bool upsideDown)
{
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            const double x = (px + 0.5) / size - 0.5;
            double y = 0.5 - (py + 0.5) / size;
            if (upsideDown)
                y = -y;
            const double angle = std::atan2(y, x);
            const double outline = radius * (1 + wobble * std::cos(2 * (angle - tilt)));
            const double r = std::hypot(x, y) / outline;
            // The rim is a thin bright ring; the inside is nearly clear, a little thicker towards the rim
            // where the film is seen edge-on.
            const double edge = 1 - SmoothStep(0.97, 1.03, r);
            const double ring = 0.72 * std::exp(-std::pow((r - 0.92) / 0.07, 2));
            const double film = 0.04 + 0.14 * std::pow(std::min(r, 1.0), 4);
            const double body = (ring + film) * edge;
            // One sharp highlight up and to the left, a faint reflection of the floor low on the right.
            const double glint = 0.95 * Gauss(x / outline + 0.38, y / outline - 0.40, 0.09) * edge;
            const double floor = 0.16 * Gauss(x / outline - 0.30, y / outline + 0.50, 0.16) * edge;
            D3DXCOLOR& c = image.At(px, top + py);
            const double tint[3] = {0.80, 0.90, 1.0};
            c.a = float(std::min(1.0, body + glint + floor));
            c.r = float(std::min(double(c.a), tint[0] * body + glint + 0.9 * floor));
            c.g = float(std::min(double(c.a), tint[1] * body + glint + 0.95 * floor));
            c.b = float(std::min(double(c.a), tint[2] * body + glint + floor));
        }
}

// A soft spot of premultiplied colour, added into the cell: `shape` gives its coverage at (x, y), cell
// units with the centre at 0.
template <typename Shape>
void AddMote(Image& image, int top, int size, const D3DXCOLOR& colour, Shape shape)
{
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            const double x = (px + 0.5) / size - 0.5, y = 0.5 - (py + 0.5) / size;
            // Nothing reaches the cell's outer ring, so cells never bleed into each other.
            const double fence = 1 - SmoothStep(0.36, 0.42, std::hypot(x, y));
            const float a = float(std::clamp(shape(x, y) * fence, 0.0, 1.0)) * colour.a;
            D3DXCOLOR& c = image.At(px, top + py);
            c.r += colour.r * a;
            c.g += colour.g * a;
            c.b += colour.b * a;
            c.a += a;
        }
}

}  // namespace

Image PaintStreamBubble()
{
    Image image(32, 32);
    PaintBubble(image, 0, 32, 0.40, 0.0, 0.0, true);
    return image;
}

Image PaintPoolBubbles()
{
    Image image(64, 256);
    for (int frame = 0; frame < 4; ++frame)
        PaintBubble(image, frame * 64, 64, 0.40, 0.06, frame * kPi / 4, false);
    return image;
}

Image PaintParticles()
{
    Image image(32, 128);
    const D3DXCOLOR pale(0.78f, 0.80f, 0.66f, 0.50f), sandy(0.74f, 0.70f, 0.56f, 0.42f), green(0.62f, 0.74f, 0.58f, 0.38f);
    // A soft round mote with a denser core.
    AddMote(image, 0, 32, pale, [](double x, double y) { return 0.55 * Gauss(x, y, 0.10) + 0.45 * Gauss(x, y, 0.045); });
    // A fleck: a thin sliver, slightly bent.
    AddMote(image, 32, 32, sandy, [](double x, double y) {
        const double c = std::cos(0.6), s = std::sin(0.6);
        const double u = c * x + s * y, v = -s * x + c * y - 0.6 * u * u;
        return Gauss(u / 3.2, v, 0.035);
    });
    // A clump of three grains.
    AddMote(image, 64, 32, green, [](double x, double y) {
        return std::min(1.0, 0.8 * Gauss(x + 0.07, y - 0.04, 0.05) + 0.7 * Gauss(x - 0.08, y - 0.06, 0.04) +
                                 0.6 * Gauss(x - 0.01, y + 0.09, 0.045));
    });
    // A faint, ragged wisp.
    AddMote(image, 96, 32, pale, [](double x, double y) {
        const double ragged = 0.7 + 0.3 * TileNoise(x + 0.5, y + 0.5, 4, 2, 0.5, 17);
        return 0.45 * Gauss(x, y, 0.14) * ragged;
    });
    return image;
}

Image PaintFoodPellet()
{
    Image image(32, 32);
    const D3DXCOLOR base(0.62f, 0.36f, 0.15f, 1.f), dark(0.36f, 0.19f, 0.08f, 1.f), light(0.86f, 0.62f, 0.34f, 1.f);
    constexpr double radius = 0.40;
    for (int py = 0; py < 32; ++py)
        for (int px = 0; px < 32; ++px) {
            const double x = (px + 0.5) / 32 - 0.5, y = -(0.5 - (py + 0.5) / 32);  // upside down
            const double r = std::hypot(x, y) / radius;
            // A sphere lit from the upper left, with speckles of the ground ingredients.
            const double z = std::sqrt(std::max(0.0, 1 - r * r));
            const double nx = x / radius, ny = y / radius;
            const double lit = std::clamp(0.35 + 0.65 * (-0.45 * nx + 0.55 * ny + 0.70 * z), 0.0, 1.0);
            // Mottled like pressed meal, with a few light and dark grains.
            const double mottle = TileNoise((px + 0.5) / 32, (py + 0.5) / 32, 6, 2, 0.5, 23);
            D3DXCOLOR c = Mix(dark, base, std::clamp(lit + 0.18 * mottle, 0.0, 1.0));
            const double grain = HashUnit(uint32_t(px), uint32_t(py), 5);
            if (grain > 0.93)
                c = Mix(c, light, 0.45);
            else if (grain < 0.05)
                c = Mix(c, dark, 0.4);
            const double shine = 0.5 * Gauss(nx + 0.35, ny - 0.42, 0.16);
            c = Mix(c, D3DXCOLOR(1, 0.95f, 0.85f, 1), shine);
            c.a = float(1 - SmoothStep(0.92, 1.04, r));
            image.At(px, py) = c;
        }
    DilateColour(image, 0.5f, false);
    return image;
}
