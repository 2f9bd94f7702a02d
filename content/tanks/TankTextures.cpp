/*
 * Paints the tank's textures in code: every painter works out a colour from u and v, layer upon
 * layer, and returns a finished Image. Flat materials draw on tiling noise and cells, while rock
 * and brain coral turn u and v into a direction on a sphere and sample noise in space, so no seam
 * shows where u wraps. Blades and the fan lattice write pixels directly, because their alpha cuts
 * out a shape. Nothing is kept between calls and all variation comes from seeds and hashes, so the
 * same arguments give the same picture.
 */
#include "content/tanks/TankTextures.h"

#include "content/common/TexturePainter.h"
#include "content/common/Variation.h"
#include "core/PerlinNoise.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979;

// Alpha is kept, and the channels are not clamped: 0.8 scaled by 1.35 becomes 1.08.
D3DXCOLOR Scaled(const D3DXCOLOR& c, double f) { return D3DXCOLOR(float(c.r * f), float(c.g * f), float(c.b * f), c.a); }

D3DXCOLOR Opaque(D3DXCOLOR c)
{
    c.a = 1;
    return c;
}

// Fractal noise in space, for surfaces laid over shapes (no tiling needed).
double Fractal3(double x, double y, double z, int octaves, int seed)
{
    // The seed moves the sample point, by a different amount on each axis. Seeds that are equal
    // modulo 53 give the same field. The odd fraction keeps round coordinates off the noise
    // lattice, where Perlin noise is zero.
    const double o = 31.7 * double(seed % 53) + 0.31;
    double sum = 0, amplitude = 1, norm = 0, f = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * PerlinNoise(x * f + o, y * f - 0.5 * o, z * f + 0.25 * o);
        norm += amplitude;
        amplitude *= 0.5;
        // Slightly more than double, so that the lattices of the octaves do not line up.
        f *= 2.07;
    }
    // Dividing by norm, 1.75 for three octaves, makes the strength independent of the octave
    // count, which must be at least 1. The gain of 1.6 then spreads the values, and the clamp
    // holds the result to -1..1 for the callers' thresholds.
    return std::clamp(1.6 * sum / norm, -1.0, 1.0);
}

// v = 0 is the top pole, 0.5 the equator and 1 the bottom; u runs round the y axis from +x toward
// +z. The sphere mesh wearing the texture must use the same mapping, or hollows and growth land in
// the wrong places.
D3DXVECTOR3 Direction(double u, double v)
{
    const double theta = kPi * v, phi = 2 * kPi * u;
    return D3DXVECTOR3(float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)), float(std::sin(theta) * std::sin(phi)));
}

}  // namespace

Image PaintSand(int size, const SandLook& look)
{
    Image image(size, size);
    // Sixteen seeds are set aside for each look. The layers below use s + 1 to s + 11, so two
    // looks never share a layer's noise.
    const int s = look.seed * 16;
    Paint(image, [&](double u, double v) {
        // Ripples along x, wavering; the lee side of each crest a little darker than the stoss side.
        const double warp = 0.06 * TileNoise(u, v, 3, 3, 0.5, s + 1) + 0.02 * TileNoise(u, v, 9, 2, 0.5, s + 2);
        // The ripple count has to be whole for the sand to tile in v: from one edge to the other
        // the phase then advances by full waves.
        const double phase = (v + warp) * look.ripples;
        // The second wave, at twice the frequency and shifted by 0.9, makes the crest lopsided.
        const double crest = std::sin(2 * kPi * phase) + 0.35 * std::sin(4 * kPi * phase + 0.9);
        const double rippleStrength = 0.6 + 0.4 * TileNoise(u, v, 2, 2, 0.5, s + 3);
        double shade = 1 + 0.085 * crest * rippleStrength;
        const double tone = 0.5 + 0.5 * TileNoise(u, v, 4, 4, 0.55, s + 4);
        D3DXCOLOR c = Mix(look.dark, look.light, 0.25 + 0.6 * tone);
        // Fine grains.
        shade *= 1 + 0.07 * TileNoise(u, v, 128, 1, 0.5, s + 5) + 0.04 * TileNoise(u, v, 64, 1, 0.5, s + 6);
        c = Scaled(c, shade);
        // Single grains of other colours: dark minerals, white shell bits, rust.
        const CellSample grain = TileCells(u, v, 150, s + 7);
        // The cell's id picks the kind, so a grain has one colour throughout: 6 in 100 cells are
        // dark, 6 pale, 2 rust, and the rest keep the sand's colour.
        const double kind = double(grain.id % 1000) / 1000.0;
        const double inGrain = 1 - SmoothStep(0.22, 0.42, grain.nearest);
        if (kind < 0.06)
            c = Mix(c, Rgb(0x5E5448), inGrain * 0.8);
        else if (kind < 0.12)
            c = Mix(c, Rgb(0xFBF6EA), inGrain * 0.85);
        else if (kind < 0.14)
            c = Mix(c, Rgb(0xB07A58), inGrain * 0.7);
        // Pebbles with wobbly outlines: domes, lighter in the middle, with a soft dark line where they
        // meet the sand. (No light from one side: the tank's light comes from the viewer's side, and a
        // bump lit from below reads as a hole.)
        const double wu = u + 0.012 * TileNoise(u, v, 24, 2, 0.5, s + 10), wv = v + 0.012 * TileNoise(u, v, 24, 2, 0.5, s + 11);
        const CellSample pebble = TileCells(wu, wv, 10, s + 8);
        // look.pebbles is the share of cells that hold a pebble. Further hashes of the same id
        // give its size, from 0.08 to 0.22, and its hue, so all its pixels agree.
        if (HashUnit(pebble.id, 1) < look.pebbles) {
            const double radius = 0.08 + 0.14 * HashUnit(pebble.id, 2);
            const double hue = HashUnit(pebble.id, 3);
            D3DXCOLOR stone = hue < 0.35   ? Rgb(0x978E80)
                              : hue < 0.65 ? Rgb(0xCFC3AA)
                              : hue < 0.85 ? Rgb(0x7A746A)
                                           : Rgb(0xE6DCCF);
            // A ring that is darkest at the pebble's edge and gone at 0.8 and 1.3 of its radius.
            // It is laid on before the stone, which then covers the inner half.
            const double contact = SmoothStep(radius * 0.8, radius, pebble.nearest) * (1 - SmoothStep(radius, radius * 1.3, pebble.nearest));
            c = Scaled(c, 1 - 0.18 * contact);
            const double edge = 1 - SmoothStep(radius * 0.8, radius, pebble.nearest);
            if (edge > 0) {
                const double dome = std::sqrt(std::max(0.0, 1 - pebble.nearest / radius));
                stone = Scaled(stone, 0.85 + 0.2 * dome + 0.06 * TileNoise(u, v, 96, 1, 0.5, s + 9));
                c = Mix(c, stone, edge);
            }
        }
        return Opaque(c);
    });
    return image;
}

Image PaintSandFace(int width, int height, const SandLook& look)
{
    Image image(width, height);
    // The 200 keeps these layers off the seeds PaintSand uses for the same look.
    const int s = look.seed * 16 + 200;
    Paint(image, [&](double u, double v) {
        // Layers that waver along the glass, darker and wetter with depth.
        const double layer = 0.5 + 0.5 * std::sin(2 * kPi * (v * 5 + 0.3 * TileNoise(u, v * 0.25, 4, 3, 0.5, s)));
        D3DXCOLOR c = Mix(look.dark, look.light, 0.2 + 0.5 * layer);
        // v runs downward from the sand's surface, so the brightness falls from 1 to 0.65 at the
        // bottom.
        c = Scaled(c, 1 - 0.35 * v);
        c = Scaled(c, 1 + 0.1 * TileNoise(u, v, 96, 2, 0.5, s + 1));
        const CellSample grain = TileCells(u, v, 80, s + 2);
        const double kind = double(grain.id % 1000) / 1000.0;
        const double inGrain = 1 - SmoothStep(0.25, 0.45, grain.nearest);
        if (kind < 0.1)
            c = Mix(c, Rgb(0x4A4238), inGrain * 0.7);
        else if (kind < 0.18)
            c = Mix(c, Rgb(0xF2EBDD), inGrain * 0.7);
        return Opaque(c);
    });
    return image;
}

Image PaintRockSkin(const DisplacedSphere& shape, int width, int height, const RockLook& look)
{
    Image image(width, height);
    // The cavity below is divided by this, so a smooth shape with no amplitude must not bring a
    // zero.
    const double amplitude = std::max(1e-3, double(shape.amplitude));
    Paint(image, [&](double u, double v) {
        const D3DXVECTOR3 d = Direction(u, v);
        // Crevices: where the surface dips below the mean of its neighbourhood, at the scale the mesh
        // shows, like the light that reaches less far into a hollow.
        D3DXVECTOR3 t1(-float(std::sin(2 * kPi * u)), 0, float(std::cos(2 * kPi * u))), t2;
        D3DXVec3Cross(&t2, &d, &t1);
        const double here = shape.Displacement(d);
        double cavity = 0;
        for (double delta : {0.15}) {
            double around = 0;
            for (int k = 0; k < 8; ++k) {
                const double a = k * kPi / 4;
                // Eight points 0.15 away from d. They are not brought back to unit length, so
                // Displacement is asked at directions about 1.1 percent too long.
                const D3DXVECTOR3 n = d + (t1 * float(std::cos(a)) + t2 * float(std::sin(a))) * float(delta);
                around += shape.Displacement(n);
            }
            // Negative in a hollow and positive on a bump, measured in amplitudes, so rough and
            // smooth rocks are shaded alike.
            cavity += (here - around / 8) / amplitude;
        }
        // The point on the displaced surface, not the direction. Noise sampled here has its size
        // in model units, so the grain does not stretch with the rock.
        const D3DXVECTOR3 p = shape(d);
        const double tone = 0.7 * Fractal3(p.x * 1.6, p.y * 1.6, p.z * 1.6, 3, look.seed);
        const double bands = std::sin(p.y * 9 + 2.0 * Fractal3(p.x * 0.8, p.y * 0.4, p.z * 0.8, 2, look.seed + 1));
        D3DXCOLOR c = Mix(look.dark, look.light, std::clamp(0.6 + 0.28 * tone + look.layers * 0.3 * bands, 0.0, 1.0));
        // Pores of porous rock.
        if (look.pores > 0) {
            const double pore = Fractal3(p.x * 18, p.y * 18, p.z * 18, 2, look.seed + 7);
            c = Scaled(c, 1 - 0.45 * look.pores * SmoothStep(0.35, 0.5, pore));
        }
        // Grain at two scales, and a few rounded erosion holes.
        c = Scaled(c, 1 + 0.06 * Fractal3(p.x * 30, p.y * 30, p.z * 30, 2, look.seed + 3) +
                          0.05 * Fractal3(p.x * 90, p.y * 90, p.z * 90, 1, look.seed + 6));
        const double holes = Fractal3(p.x * 7, p.y * 7, p.z * 7, 2, look.seed + 2);
        const double hole = SmoothStep(0.55, 0.7, holes);
        c = Scaled(c, 1 - 0.3 * hole);
        // A hollow of -0.2 is darkened to 0.68, while a bump of 0.2 would reach 1.32 and is held
        // at 1.15.
        c = Scaled(c, std::clamp(1 + 1.6 * cavity, 0.55, 1.15));
        // Growth on the faces turned up, in soft patches thickest in the hollows.
        const double up = d.y + 0.4 * Fractal3(p.x * 2.5, p.y * 2.5, p.z * 2.5, 3, look.seed + 4);
        const double growth = SmoothStep(0.2, 0.65, up) * look.growthAmount;
        const D3DXCOLOR grown = Scaled(look.growth, 0.8 + 0.3 * Fractal3(p.x * 7, p.y * 7, p.z * 7, 2, look.seed + 5));
        // The same cavity works the other way here: -0.2 gives a growth factor of 0.9, and 0.2
        // gives 0.3.
        c = Mix(c, grown, 0.7 * growth * std::clamp(0.6 - 1.5 * cavity, 0.2, 1.0));
        // Darker where the rock goes into the sand.
        c = Scaled(c, 0.6 + 0.4 * SmoothStep(shape.floor - 0.05, shape.floor + 0.4, d.y));
        return Opaque(c);
    });
    return image;
}

Image PaintBlades(int width, int height, const BladeLook& look)
{
    Image image(width, height);
    const int blades = std::max(look.blades, 1);
    // The image is split into upright strips, one per blade. The width must be at least the number
    // of blades, because a column of 0 would be divided by below.
    const int column = width / blades;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels left over by the division go to the last blade. With width 512 and 6 blades a
            // column is 85, and x = 511 gives u = 1.02, outside the outline and therefore clear.
            const int k = std::min(x / column, blades - 1);
            const double u = (x - k * column + 0.5) / column, v = (y + 0.5) / height;
            const uint32_t id = uint32_t(look.seed * 31 + k);
            // The outline: full width along the blade, a rounded tip, edges that waver a little.
            const double tipStart = 0.86 + 0.05 * HashUnit(id, 1);
            // Less than 0.5, which leaves a clear strip at both sides of the column, so that
            // neighbouring blades do not bleed into each other.
            double half = 0.46;
            if (v > tipStart)
                half *= std::pow(std::max(0.0, 1 - std::pow((v - tipStart) / (1 - tipStart), 2)), 0.7);
            if (look.frond)
                half *= 0.8 + 0.2 * std::sin(v * 90 + 6 * HashUnit(id, 2)) * std::sin(v * 23);
            // Replaces the width instead of scaling it, so the rounded tip and the frond's waves
            // have no effect on a lance. It is widest near v = 0.42 and narrowed further toward
            // the foot.
            if (look.lance)
                half = 0.46 * std::pow(std::sin(kPi * std::pow(std::min(v, 0.999), 0.8)), 0.9) * (0.25 + 0.75 * SmoothStep(0.0, 0.3, v));
            half *= 1 - 0.05 * (0.5 + 0.5 * PerlinNoise(v * 60, k * 3.1, 0.5));
            const bool solid = std::fabs(u - 0.5) < half;

            D3DXCOLOR c = Mix(look.base, look.body, SmoothStep(0.02, 0.1, v));
            c = Scaled(c, 0.9 + 0.2 * SmoothStep(0.1, 0.5, v) - 0.1 * SmoothStep(0.5, 1.0, v));
            const double age = look.tipAge * (0.6 + 0.8 * HashUnit(id, 3));
            // With tipAge 0.3 and a middling hash, age is 0.3 and the tip colour creeps in from v
            // = 0.7. The noise frays the border.
            const double ageing = SmoothStep(1 - age, 1, v + 0.08 * PerlinNoise(u * 3, v * 8, k + 0.5));
            c = Mix(c, look.tip, ageing);
            // Veins along the blade, a lighter midrib, thinner darker edges.
            c = Scaled(c, 1 + look.veins * 0.07 * std::cos(2 * kPi * u * 7) + 0.07 * std::exp(-std::pow((u - 0.5) / 0.07, 2)));
            // Epiphytes, more of them toward the tip.
            // Streaks along the blade and a shade of its own for each blade.
            c = Scaled(c, 0.92 + 0.16 * HashUnit(id, 9) + 0.08 * PerlinNoise(u * 4 + k * 7.3, v * 40, 0.5));
            // Both coordinates are divided by the column width, so spots keep their proportions on
            // a tall strip. The cube of v keeps them off the foot: halfway up their density is an
            // eighth of that at the tip.
            const double spot = Spots(double(x) / column, double(y) / column, 5, 0.2, look.spots * 0.5 * v * v * v, look.seed + k);
            c = Mix(c, Rgb(0xB4B08E), spot * 0.6);
            // Clear pixels keep the blade's colour, so filtering across the outline does not mix
            // in a foreign one.
            c.a = solid ? 1.f : 0.f;
            image.At(x, y) = c;
        }
    return image;
}

Image PaintGlass(int size, const D3DXCOLOR& tint, float alpha, int seed)
{
    Image image(size, size);
    // Above the alpha test of the translucent pass, with a margin for rounding.
    const float floorAlpha = 18.f / 255.f;
    Paint(image, [&](double u, double v) {
        D3DXCOLOR c = tint;
        const double smudge = TileNoise(u, v, 3, 4, 0.55, seed);
        const double streak = TileNoise(u * 1, v, 12, 2, 0.5, seed + 1) * 0.5 + 0.5;
        c = Scaled(c, 1 + 0.06 * smudge);
        // An alpha of 0.075 is about 19 of 255, so a smudge of -0.5 would take it below 18. The
        // limit holds it there.
        c.a = std::max(floorAlpha, float(alpha * (1 + 0.25 * smudge + 0.15 * (streak - 0.5))));
        return c;
    });
    return image;
}

Image PaintBackdrop(int width, int height, const BackdropLook& look)
{
    Image image(width, height);
    // The layers use s to s + 7, which just fits the eight seeds each look has.
    const int s = look.seed * 8;
    // The painting's own floor: where the sand meets the back glass.
    const double floor = look.floor;
    // Never clear enough for the translucent pass's alpha test (15 of 255) to cut it: a faint veil of
    // far water stays over the top, so that no edge shows where the haze thins out.
    const double veil = 20.0 / 255.0;
    Paint(image, [&](double u, double v) {
        const double h = 1 - v;  // height above the bottom, 0..1
        const double aboveFloor = std::max(0.0, h - floor);
        D3DXCOLOR c = Mix(look.haze, look.veil, SmoothStep(0.0, look.hazeTop, aboveFloor));
        // Opacity falls from 0.9 at the floor to the veil at hazeTop. Outcrops and grass later
        // raise it with max, so they can cover the haze but never thin it.
        double a = veil + (0.9 - veil) * std::pow(1 - SmoothStep(0.0, look.hazeTop, aboveFloor), 1.4);
        // Far outcrops, the farther paler.
        for (int layer = 0; layer < 2; ++layer) {
            const double rise = layer == 0 ? 0.2 : 0.11;
            // The noise is read along one fixed line, so the ridge height depends on u alone. The
            // first layer rises up to 0.2 and the second up to 0.11; painting the taller, paler
            // one first lets the nearer one stand in front.
            const double ridge = floor + 0.02 + rise * (0.5 + 0.5 * TileNoise(u, 0.5, look.hills + 2 * layer, 4, 0.5, s + layer));
            const double inside = 1 - SmoothStep(ridge - 0.004, ridge + 0.004, h);
            if (inside > 0) {
                const double depth = layer == 0 ? 0.6 : 0.35;
                const D3DXCOLOR rock = Mix(look.silhouette, look.haze, depth + 0.08 * TileNoise(u, v, 24, 3, 0.5, s + 5));
                c = Mix(c, rock, inside);
                a = std::max(a, 0.96 * inside);
            }
        }
        // Far seagrass: thin leaning blades standing on the floor, the nearer darker.
        const int bladesAcross = 700;
        const double x = u * bladesAcross;
        // A blade can lean over by up to 0.8 * 2.5 = 2 cells, so its tip may lie two cells from
        // its foot. Raising the lean needs a wider search, or tips are cut off.
        for (int k = -2; k <= 2; ++k) {
            const int i = int(std::floor(x)) + k;
            // The remainder is made positive by hand, since % keeps the sign in C++: cell -1
            // becomes 699. Blades that cross the left or right edge of the image therefore match.
            const uint32_t id = uint32_t((i % bladesAcross + bladesAcross) % bladesAcross);
            const double patch = 0.5 + 0.5 * TileNoise(double(id) / bladesAcross, 0.3, 6, 2, 0.5, s + 7);
            // patch thins the grass here and also shortens it below, so sparse places carry low
            // blades.
            if (HashUnit(id, uint32_t(s), 1) > look.grass * patch)
                continue;
            const double tall = (0.04 + 0.14 * HashUnit(id, uint32_t(s), 2)) * (0.5 + patch);
            const double lean = 0.8 * HashSigned(id, uint32_t(s), 3);
            // 0 at the foot and 1 at the tip. The foot starts 0.02 below the floor line so that no
            // gap shows under the blade.
            const double t = (h - floor + 0.02) / tall;
            if (t < 0 || t > 1)
                continue;
            const double centre = i + 0.5 + lean * t * t * 2.5;
            const double half = 0.32 * (1 - 0.75 * t);
            if (std::fabs(x - centre) < half) {
                const double depth = 0.2 + 0.45 * HashUnit(id, uint32_t(s), 4);
                c = Mix(c, Mix(look.silhouette, look.haze, depth), 0.95);
                a = std::max(a, 0.97);
            }
        }
        // Light from the surface in long slanted shafts, only where the haze shows.
        const double shaft = std::pow(0.5 + 0.5 * std::sin(2 * kPi * (u * 9 + v * 0.7) + 2 * TileNoise(u, v, 3, 2, 0.5, s + 6)), 10);
        c = Mix(c, Rgb(0xCFF4F0), 0.3 * shaft * SmoothStep(floor + 0.05, floor + 0.45, h) * (1 - SmoothStep(0.75, 1.0, h)));
        c.a = float(a);
        return c;
    });
    return image;
}

Image PaintSurface(int size, int seed)
{
    Image image(size, size);
    Paint(image, [&](double u, double v) {
        // Bright wavering lines where the ripples fold the light, over a paler sheen.
        const double ridge = std::pow(1 - std::fabs(TileNoise(u, v, 5, 3, 0.45, seed)), 10);
        const double fine = std::pow(1 - std::fabs(TileNoise(u, v, 11, 2, 0.5, seed + 1)), 14);
        const double light = std::clamp(ridge + 0.5 * fine, 0.0, 1.0);
        D3DXCOLOR c = Mix(Rgb(0x8ACBD8), Rgb(0xF0FDFF), light);
        c.a = float(0.2 + 0.3 * light + 0.04 * TileNoise(u, v, 3, 2, 0.5, seed + 2));
        return c;
    });
    return image;
}

Image PaintWood(int width, int height, const D3DXCOLOR& light, const D3DXCOLOR& dark, int seed)
{
    Image image(width, height);
    Paint(image, [&](double u, double v) {
        const double warp = 0.15 * TileNoise(u, v, 2, 3, 0.5, seed) + 0.03 * TileNoise(u, v, 8, 2, 0.5, seed + 1);
        // The rings depend on u, so the grain runs along v. Nine whole waves let it join where u
        // wraps.
        const double grain = 0.5 + 0.5 * std::sin(2 * kPi * (u + warp) * 9);
        D3DXCOLOR c = Mix(dark, light, 0.3 + 0.5 * grain + 0.2 * TileNoise(u, v, 4, 3, 0.5, seed + 2));
        const double crack = std::fabs(TileNoise(u, v, 6, 3, 0.5, seed + 3));
        // Cracks follow the zero lines of the noise, within 0.05 of them, and go down to 0.45 of
        // the brightness.
        c = Scaled(c, 1 - 0.55 * (1 - SmoothStep(0.0, 0.05, crack)));
        c = Scaled(c, 1 + 0.05 * TileNoise(u, v, 64, 1, 0.5, seed + 4));
        return Opaque(c);
    });
    return image;
}

Image PaintStone(int size, const D3DXCOLOR& light, const D3DXCOLOR& dark, int seed)
{
    Image image(size, size);
    Paint(image, [&](double u, double v) {
        D3DXCOLOR c = Mix(dark, light, 0.5 + 0.45 * TileNoise(u, v, 4, 5, 0.55, seed));
        const double pits = TileNoise(u, v, 24, 2, 0.5, seed + 1);
        c = Scaled(c, 1 - 0.3 * SmoothStep(0.45, 0.7, pits) + 0.05 * TileNoise(u, v, 96, 1, 0.5, seed + 2));
        const double lichen = SmoothStep(0.35, 0.6, TileNoise(u, v, 6, 3, 0.5, seed + 3));
        c = Mix(c, Rgb(0x7E8A5A), lichen * 0.35);
        return Opaque(c);
    });
    return image;
}

Image PaintPlaceholder(int width, int height, int seed)
{
    Image image(width, height);
    const double aspect = 4.0 / 3.0;
    Paint(image, [&](double u, double v) {
        // Sunlit water from the surface down to a sandy floor with a reef.
        D3DXCOLOR c = Ramp({{0.0, Rgb(0x8FE3F0)}, {0.35, Rgb(0x2F9DC0)}, {0.8, Rgb(0x125A86)}, {1.0, Rgb(0x0C3F63)}}, v);
        // The rays fan out from a point above the picture, at u = 0.62 and v = -0.15. The aspect
        // factor makes horizontal distances comparable with vertical ones in a 4:3 picture.
        const double dx = (u - 0.62) * aspect, dy = v + 0.15;
        const double angle = std::atan2(dx, dy);
        const double rays = std::pow(0.5 + 0.5 * std::sin(angle * 38 + 3 * PerlinNoise(angle * 6, 0.5, seed + 0.5)), 5);
        c = Mix(c, Rgb(0xE8FFFF), rays * 0.35 * (1 - SmoothStep(0.1, 0.85, v)));
        const double floor = 0.8 + 0.04 * std::sin(u * 9 + seed) + 0.02 * PerlinNoise(u * 20, 0.3, seed);
        if (v > floor)
            c = Mix(Rgb(0xC8B48A), Rgb(0x8A7A5C), SmoothStep(floor, 1.0, v));
        // A reef outcrop on the left and a school of small fish in the light.
        const double reef = 0.62 + 0.12 * std::exp(-std::pow((u - 0.18) / 0.14, 2)) + 0.05 * PerlinNoise(u * 14, 1.7, seed);
        // A larger reef value lowers the threshold, so the rock stands taller: without noise it
        // starts at v = 0.66 at u = 0.18 and at about 0.78 far from there.
        if (v > 1.4 - reef && u < 0.45)
            c = Mix(c, Rgb(0x3C3A52), 0.85);
        for (int i = 0; i < 14; ++i) {
            // Positions come from the fish's index and the seed alone, so each pixel sees the same
            // fourteen fish.
            const double fx = 0.45 + 0.35 * HashUnit(uint32_t(i), uint32_t(seed), 1), fy = 0.3 + 0.25 * HashUnit(uint32_t(i), uint32_t(seed), 2);
            const double ex = (u - fx) * aspect / 0.028, ey = (v - fy) / 0.011;
            const double tail = (u - fx) * aspect / 0.028;
            const bool body = ex * ex + ey * ey < 1;
            // A wedge behind the body on the side of larger u, widening from 0.0024 to 0.0108, so
            // the fish face left.
            const bool fin = tail > 0.8 && tail < 1.5 && std::fabs(v - fy) < 0.012 * (tail - 0.6);
            if (body || fin)
                c = Mix(c, Rgb(0x0E3450), 0.8);
        }
        // A soft vignette.
        const double r = std::hypot((u - 0.5) * 1.3, v - 0.5);
        c = Scaled(c, 1 - 0.35 * SmoothStep(0.35, 0.75, r));
        return Opaque(c);
    });
    return image;
}

Image PaintAirStone(int size)
{
    Image image(size, size);
    Paint(image, [&](double u, double v) {
        D3DXCOLOR c = Mix(Rgb(0x5E6B73), Rgb(0x9AA7AE), 0.5 + 0.4 * TileNoise(u, v, 6, 3, 0.5, 41));
        const CellSample pore = TileCells(u, v, 40, 42);
        c = Scaled(c, 0.55 + 0.45 * SmoothStep(0.05, 0.35, pore.nearest));
        return Opaque(c);
    });
    return image;
}

Image PaintStarfish(int width, int height, const D3DXCOLOR& colour, int seed)
{
    Image image(width, height);
    Paint(image, [&](double u, double v) {
        // Five peaks round the shape, at u = 0, 0.2, 0.4 and so on; the pattern closes where u = 1
        // meets 0.
        const double arms = std::fabs(std::cos(5 * kPi * u));
        D3DXCOLOR c = Scaled(colour, 0.75 + 0.3 * arms);
        // Knobs in rows along the arms, pale on top.
        const CellSample knob = TileCells(u, v, 28, seed);
        const double bump = 1 - SmoothStep(0.15, 0.4, knob.nearest);
        // The knobs fade out between v = 0.5 and 0.7. The underside's colour, laid on last, has
        // covered them fully by 0.6.
        c = Mix(c, Scaled(colour, 1.35), bump * 0.6 * SmoothStep(0.3, 0.5, 1 - v));
        c = Scaled(c, 1 + 0.08 * TileNoise(u, v, 16, 3, 0.5, seed + 1));
        // The underside, seen at the edges, is paler.
        c = Mix(c, Rgb(0xE8C9A0), SmoothStep(0.5, 0.6, v));
        return Opaque(c);
    });
    return image;
}

Image PaintShell(int width, int height, const D3DXCOLOR& colour, int seed)
{
    Image image(width, height);
    Paint(image, [&](double u, double v) {
        // Whole numbers of ribs, so they join where u wraps round the shell.
        const double rib = 0.5 + 0.5 * std::cos(2 * kPi * u * 22);
        const double growth = 0.5 + 0.5 * std::sin(2 * kPi * v * 18 + 3 * TileNoise(u, v, 4, 2, 0.5, seed));
        D3DXCOLOR c = Mix(Scaled(colour, 0.7), colour, 0.4 + 0.4 * rib);
        c = Scaled(c, 0.9 + 0.15 * growth);
        // Bands of a second hue, as cockles grow them.
        c = Mix(c, Rgb(0xF3E6D6), 0.35 * SmoothStep(0.6, 0.9, 0.5 + 0.5 * std::sin(2 * kPi * v * 4 + seed)));
        return Opaque(c);
    });
    return image;
}

Image PaintTrim(int size)
{
    Image image(size, size);
    Paint(image, [&](double u, double v) {
        const double sheen = 0.5 + 0.5 * TileNoise(u, v, 2, 2, 0.5, 77);
        return Opaque(Mix(Rgb(0x101416), Rgb(0x2A3034), 0.3 + 0.4 * sheen));
    });
    return image;
}

Image PaintFanLattice(int width, int height, const D3DXCOLOR& colour, int seed)
{
    // The empty image already holds the fan's colour with zero alpha, so filtered edges of the
    // branches take on no other tint.
    Image image(width, height, D3DXCOLOR(colour.r, colour.g, colour.b, 0));
    // Branches drawn as thick lines, splitting in two as they grow, mostly upward and outward: three
    // stems from the foot, splitting until the net is fine.
    struct Branch {
        double x, y, angle, length, thickness;
        int level;
    };
    // Branches still to be drawn, taken from the end, so one side is followed to its tips before
    // the other. Image y runs downward, which makes -kPi / 2 point up.
    std::vector<Branch> open;
    for (int stem = -1; stem <= 1; ++stem)
        open.push_back({0.5 * width, height - 1.0, -kPi / 2 + 0.55 * stem, height * 0.17, width * 0.016, 0});
    uint32_t counter = 0;
    // Draws one filled disc. The loops are clipped to the image, so branches may run over its edge
    // without writing outside it.
    auto stamp = [&](double cx, double cy, double radius, double shade) {
        const int x0 = int(cx - radius - 1), x1 = int(cx + radius + 1), y0 = int(cy - radius - 1), y1 = int(cy + radius + 1);
        for (int y = std::max(0, y0); y <= std::min(height - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(width - 1, x1); ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius) {
                    D3DXCOLOR& p = image.At(x, y);
                    p = Scaled(colour, shade);
                    p.a = 1;
                }
    };
    while (!open.empty()) {
        Branch b = open.back();
        open.pop_back();
        // The number feeds all the hashes of this branch and follows the order of drawing, so a
        // change to the order of the pushes gives a different fan from the same seed.
        const uint32_t id = counter++;
        // One disc about every two pixels, and at least three to a branch, so that the discs run
        // together into a line.
        const int steps = std::max(2, int(b.length / 2));
        double x = b.x, y = b.y, angle = b.angle;
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            // The lower limit of 0.8 pixel keeps the finest twigs visible: at width 256 a stem
            // starts at 4.1, and level 8 would be down to 0.69.
            stamp(x, y, std::max(0.8, b.thickness * (1 - 0.35 * t)), 0.8 + 0.3 * HashUnit(id, uint32_t(i), uint32_t(seed)));
            angle += 0.04 * HashSigned(id, uint32_t(i), uint32_t(seed) + 1);
            x += std::cos(angle) * b.length / steps;
            y += std::sin(angle) * b.length / steps;
        }
        // Ends the growth. Levels 0 to 8 allow at most 511 branches to a stem, 1533 in all, and a
        // branch that reaches the top or a side does not split.
        if (b.level >= 8 || y < 2 || x < 2 || x > width - 2)
            continue;
        for (int side = -1; side <= 1; side += 2) {
            const double turn = side * (0.28 + 0.25 * HashUnit(id, 5u + uint32_t(side + 1), uint32_t(seed)));
            // Outer branches turn back toward the upright, so the fan stays a fan.
            const double upright = (-kPi / 2 - angle) * 0.25;
            open.push_back({x, y, angle + turn + upright, b.length * (0.74 + 0.14 * HashUnit(id, 9u + uint32_t(side + 1), uint32_t(seed))),
                            b.thickness * 0.8, b.level + 1});
        }
    }
    // Polyps: pale specks along the branches.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            D3DXCOLOR& p = image.At(x, y);
            // The alpha test keeps specks off the clear background; about 8 in 100 of the solid
            // pixels are lightened.
            if (p.a > 0 && HashUnit(uint32_t(x), uint32_t(y), uint32_t(seed) + 17) < 0.08)
                p = Mix(p, Rgb(0xF0E0F0), 0.5);
        }
    return image;
}

Image PaintPolypSkin(int size, const D3DXCOLOR& colour, const D3DXCOLOR& polyp, int seed)
{
    Image image(size, size);
    Paint(image, [&](double u, double v) {
        D3DXCOLOR c = Scaled(colour, 0.9 + 0.15 * TileNoise(u, v, 4, 3, 0.5, seed));
        const CellSample cup = TileCells(u, v, 10, seed + 1);
        // A ring around the cell's centre, strongest at 0.3. The hollow inside it ends at 0.2, so
        // each polyp reads as a small cup.
        const double rim = SmoothStep(0.18, 0.3, cup.nearest) * (1 - SmoothStep(0.3, 0.45, cup.nearest));
        const double hollow = 1 - SmoothStep(0.1, 0.2, cup.nearest);
        c = Mix(c, polyp, 0.55 * rim);
        c = Scaled(c, 1 - 0.35 * hollow);
        return Opaque(c);
    });
    return image;
}

Image PaintBrainCoral(int width, int height, const D3DXCOLOR& ridge, const D3DXCOLOR& valley, int seed)
{
    Image image(width, height);
    Paint(image, [&](double u, double v) {
        const D3DXVECTOR3 d = Direction(u, v);
        // Meanders: the zero lines of a smooth field, bent by a second one.
        // Many valleys running side by side along the contours of a smooth field: a labyrinth.
        const double field = Fractal3(d.x * 1.6, d.y * 1.6, d.z * 1.6, 3, seed) + 0.3 * Fractal3(d.x * 4, d.y * 4, d.z * 4, 2, seed + 1);
        // Each change of 1/9 in the field makes one ridge and one valley, so they follow its
        // contours and crowd together where it is steep.
        const double meander = std::sin(2 * kPi * 9 * field);
        const double groove = 1 - SmoothStep(-0.2, 0.5, meander);
        // Lies where the meander is between -0.97 and -0.73. That is inside the valleys, since
        // groove is 1 below -0.2, and it draws thin pale lines close to their floor.
        const double midline = 1 - SmoothStep(0.0, 0.12, std::fabs(meander + 0.85));
        D3DXCOLOR c = Mix(ridge, valley, groove);
        c = Mix(c, Scaled(ridge, 1.2), 0.5 * midline);
        c = Scaled(c, 0.9 + 0.15 * Fractal3(d.x * 20, d.y * 20, d.z * 20, 2, seed + 2));
        c = Scaled(c, 0.7 + 0.3 * SmoothStep(-0.3, 0.2, d.y));
        return Opaque(c);
    });
    return image;
}

Image PaintTentacles(int width, int height, const D3DXCOLOR& colour, const D3DXCOLOR& tip)
{
    Image image(width, height);
    Paint(image, [&](double u, double v) {
        // v runs from the foot at 0, shaded to 0.7, to the tip at 1, whose colour takes over from
        // 0.75.
        D3DXCOLOR c = Mix(Scaled(colour, 0.7), colour, SmoothStep(0.0, 0.5, v));
        c = Mix(c, tip, SmoothStep(0.75, 0.95, v));
        c = Scaled(c, 0.92 + 0.12 * std::cos(2 * kPi * u * 3));
        return Opaque(c);
    });
    return image;
}

Image PaintTerracotta(int width, int height, int seed)
{
    Image image(width, height);
    Paint(image, [&](double u, double v) {
        D3DXCOLOR c = Mix(Rgb(0x9A5A3A), Rgb(0xC8845A), 0.5 + 0.4 * TileNoise(u, v, 6, 4, 0.55, seed));
        // Rings from the wheel, and worn patches where the slip has gone.
        c = Scaled(c, 1 + 0.05 * std::sin(2 * kPi * v * 40 + 2 * TileNoise(u, v, 3, 2, 0.5, seed + 1)));
        const double worn = SmoothStep(0.2, 0.5, TileNoise(u, v, 5, 3, 0.5, seed + 2));
        c = Mix(c, Rgb(0x8A6A58), worn * 0.5);
        // Encrusting growth and silt, more toward what lies lowest.
        const double crust = SmoothStep(0.3, 0.7, TileNoise(u, v, 8, 3, 0.5, seed + 3) + 0.3 * v);
        c = Mix(c, Rgb(0x6E7250), crust * 0.45);
        c = Scaled(c, 1 + 0.05 * TileNoise(u, v, 64, 1, 0.5, seed + 4));
        return Opaque(c);
    });
    return image;
}

Image PaintMarble(int size, const D3DXCOLOR& light, const D3DXCOLOR& dark, float moss, int seed)
{
    Image image(size, size);
    Paint(image, [&](double u, double v) {
        // Fine veins wandering across the stone.
        const double warp = 4.0 * TileNoise(u, v, 3, 4, 0.55, seed);
        // Veins run along the zero lines of the sine, diagonally across u + v, bent by the warp.
        // The second factor fades them in places to 0.4, so they do not look evenly drawn.
        const double vein = (1 - SmoothStep(0.0, 0.05, std::fabs(std::sin(2 * kPi * (u + v) + warp)))) *
                            (0.4 + 0.6 * SmoothStep(-0.2, 0.4, TileNoise(u, v, 4, 2, 0.5, seed + 6)));
        D3DXCOLOR c = Mix(light, dark, 0.25 + 0.2 * TileNoise(u, v, 6, 3, 0.5, seed + 1) + 0.35 * vein);
        const double pits = TileNoise(u, v, 32, 2, 0.5, seed + 2);
        c = Scaled(c, 1 - 0.25 * SmoothStep(0.4, 0.7, pits) + 0.05 * TileNoise(u, v, 128, 1, 0.5, seed + 3));
        // moss sets both the area and the strength. At 0.5 green starts where the noise passes 0.1
        // and reaches half strength; at 1 it starts at -0.4 and covers fully from 0; at 0 there is
        // none.
        const double green = SmoothStep(0.1, 0.5, TileNoise(u, v, 5, 4, 0.55, seed + 4) + moss - 0.5) * moss;
        c = Mix(c, Scaled(Rgb(0x4E6A2E), 0.85 + 0.3 * TileNoise(u, v, 48, 2, 0.5, seed + 5)), green);
        return Opaque(c);
    });
    return image;
}

Image PaintClamShell(int width, int height, int seed)
{
    Image image(width, height);
    Paint(image, [&](double u, double v) {
        // Twelve whole ribs close round u, while the growth lines below run across them along v.
        const double rib = 0.5 + 0.5 * std::cos(2 * kPi * u * 12);
        D3DXCOLOR c = Mix(Rgb(0xB8AE98), Rgb(0xE6DECC), 0.3 + 0.5 * rib);
        c = Scaled(c, 0.9 + 0.12 * std::sin(2 * kPi * v * 14 + 2 * TileNoise(u, v, 4, 2, 0.5, seed)));
        c = Mix(c, Rgb(0x8E9A70), 0.35 * SmoothStep(0.2, 0.6, TileNoise(u, v, 6, 3, 0.5, seed + 1)));
        return Opaque(c);
    });
    return image;
}

Image PaintMantle(int size, int seed)
{
    Image image(size, size);
    Paint(image, [&](double u, double v) {
        D3DXCOLOR c = Mix(Rgb(0x1E6A8A), Rgb(0x2EC4B8), 0.5 + 0.5 * TileNoise(u, v, 3, 3, 0.5, seed));
        const double spot = Spots(u, v, 12, 0.22, 0.8, seed + 1);
        c = Mix(c, Rgb(0x9CF0FF), spot * 0.8);
        // The stripes are darkened after the spots are laid on, so they cross the spots as well;
        // the noise added to v makes them waver.
        c = Scaled(c, 0.85 + 0.2 * Stripes(v + 0.1 * TileNoise(u, v, 4, 2, 0.5, seed + 2), 6, 0.5, 0.3));
        return Opaque(c);
    });
    return image;
}
