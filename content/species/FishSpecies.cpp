/*
 * Describes six fish species as plain data in the form BuildFish takes. A species function first
 * fills the body's profiles, then hangs the fins on them through the helpers above it, then sets
 * the texture painters and the swimming attributes. That order matters, because the fin helpers
 * copy the profile as it stands when they are called. The shape functions and painters are
 * closures that run later, when the model is built, so they hold their own copies and refer to no
 * locals. Fin edges are points in the body's own space, the nose at z = 0 and the tail toward -z,
 * before BuildFish centres the fish.
 */
#include "content/species/FishSpecies.h"

#include "content/common/Shaping.h"
#include "content/common/TexturePainter.h"
#include "content/common/Variation.h"
#include "content/species/SpeciesLooks.h"
#include "content/species/SpeciesShapes.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Where a body's surface lies: on the dorsal or ventral line at s, drawn in by inset (a fin's root
// sits a little inside the body, so that no seam shows where it joins).
D3DXVECTOR3 DorsalPoint(const BodyProfile& body, float s, float inset)
{
    // The inset scales the half-height, not the distance from the centre line's zero: a
    // half-height of 0.31 with inset 0.2 puts the root 0.248 above the centre line.
    return D3DXVECTOR3(0, body.centre(s) + body.top(s) * (1 - inset), -s * body.length);
}
D3DXVECTOR3 VentralPoint(const BodyProfile& body, float s, float inset)
{
    // The bottom profile holds a positive depth, so it is subtracted.
    return D3DXVECTOR3(0, body.centre(s) - body.bottom(s) * (1 - inset), -s * body.length);
}
// On the right side at s, at a height from -1 (belly) to 1 (back) of the half-heights, drawn in.
D3DXVECTOR3 SidePoint(const BodyProfile& body, float s, float height, float inset)
{
    // The back and belly have different half-heights, so the sign of height picks the one that
    // scales it; at 0 both give the centre line.
    const float half = height >= 0 ? body.top(s) : body.bottom(s);
    // The half-width left at this height on an ellipse: at height -0.8 it is sqrt(1 - 0.64) = 0.6.
    // The clamp keeps a height slightly beyond -1 or 1 from giving the root of a negative number.
    const float across = std::sqrt(std::max(0.f, 1 - height * height));
    // The inset pulls the point inward along x and leaves its height alone. The body's squareness
    // plays no part here, so on a boxier body the root lies somewhat deeper under the skin.
    return D3DXVECTOR3(body.width(s) * across * (1 - inset), body.centre(s) + half * height, -s * body.length);
}

// A fin along the back or belly from s0 to s1, its edge through the points (front to back).
FinDesign MedianFin(FinKind kind, const BodyProfile& body, float s0, float s1, std::vector<D3DXVECTOR3> edge,
                    int columns, int rows)
{
    FinDesign fin;
    fin.kind = kind;
    // The base function outlives this call and the species function that made the body, so it
    // carries a profile of its own. Changes to the body after this point do not reach the fin.
    const BodyProfile b = body;
    // A kind other than Dorsal takes its root from the belly line.
    const bool dorsal = kind == FinKind::Dorsal;
    // Here a runs from the front of the root to its rear: with s0 = 0.3 and s1 = 0.86, a = 0.5
    // roots at s = 0.58. The 0.2 buries the root a fifth of the half-height deep.
    fin.base = [b, s0, s1, dorsal](float a) {
        const float s = s0 + (s1 - s0) * a;
        return dorsal ? DorsalPoint(b, s, 0.2f) : VentralPoint(b, s, 0.2f);
    };
    // The edge must run in the same direction as the root, since tip(a) is joined to base(a);
    // points given back to front would cross the membrane over itself.
    fin.tip = SmoothPath(std::move(edge));
    fin.columns = columns;
    fin.rows = rows;
    return fin;
}

// The tail fin: its root across the tail's end from y0 to y1, its edge through the points (bottom to top).
FinDesign TailFin(const BodyProfile& body, float y0, float y1, std::vector<D3DXVECTOR3> edge, int columns, int rows)
{
    FinDesign fin;
    fin.kind = FinKind::Caudal;
    // The body closes to a single point at s = 1, so the root is set a little ahead of it, where
    // there is still some thickness to bury it in. A length of 0.6 gives z = -0.582.
    const float z = -body.length * 0.97f, centre = body.centre(1);
    // The values y0 and y1 are offsets from the centre line at the tail, while the edge's points
    // are absolute; on a body whose centre line ends off zero the caller has to add that height to
    // the edge.
    fin.base = [=](float a) { return D3DXVECTOR3(0, centre + y0 + (y1 - y0) * a, z); };
    fin.tip = SmoothPath(std::move(edge));
    fin.columns = columns;
    fin.rows = rows;
    return fin;
}

// A pectoral fin at s on the right side: its root from height h0 to h1, its edge through the points.
FinDesign PectoralFin(const BodyProfile& body, float s, float h0, float h1, std::vector<D3DXVECTOR3> edge,
                      const HingeParams& beat)
{
    FinDesign fin;
    fin.kind = FinKind::Pectoral;
    // The points are given for the right side, x > 0, and the left fin is mirrored from them.
    fin.paired = true;
    const BodyProfile b = body;
    // The heights h0 and h1 are fractions of the half-heights from -1 to 1, not lengths. The
    // station s stays fixed, so the root stands upright on the flank instead of running along it.
    fin.base = [b, s, h0, h1](float a) { return SidePoint(b, s, h0 + (h1 - h0) * a, 0.15f); };
    fin.tip = SmoothPath(std::move(edge));
    fin.columns = 4;
    fin.rows = 4;
    // A fin with a beat makes BuildFish add the hinge sets for its two sides, turning about the
    // middle of this root.
    fin.beat = beat;
    return fin;
}

// Countershading round the body: back, flank and belly colours by v.
D3DXCOLOR Countershade(double v, const D3DXCOLOR& back, const D3DXCOLOR& flank, const D3DXCOLOR& belly,
                       double backEnd, double bellyStart)
{
    // Doubled colours hold the back and the flank flat, with a blend 0.12 wide after each. The
    // stops stay in rising order while backEnd + 0.12 is no more than bellyStart and bellyStart is
    // no more than 0.88; the closest pair in use is 0.08 and 0.36, which gives 0.2 against 0.36.
    return Ramp({{0, back}, {backEnd, back}, {backEnd + 0.12, flank}, {bellyStart, flank}, {bellyStart + 0.12, belly},
                 {1, belly}},
                v);
}

FishDesign Angelfish()
{
    FishDesign d;
    // BuildFish names the root node and both textures from this number, so it has to differ from
    // every other species' number.
    d.id = 10201;
    d.name = "Silver angelfish";
    BodyProfile& b = d.body;
    // The profiles' values are in the same units as this length, while their positions are
    // fractions of it. Half-heights of 0.31 and 0.3 make the body alone about as tall as it is
    // long.
    b.length = 0.62f;
    // A steep forehead rising straight to the dorsal fin, the belly likewise to the anal fin: the
    // disc and its fins make one tall diamond.
    b.top = Profile({{0, 0}, {0.015f, 0.04f}, {0.06f, 0.1f}, {0.16f, 0.19f}, {0.3f, 0.285f}, {0.4f, 0.31f},
                     {0.55f, 0.27f}, {0.74f, 0.15f}, {0.9f, 0.062f}, {0.97f, 0.05f}, {1, 0}});
    b.bottom = Profile({{0, 0}, {0.015f, 0.03f}, {0.07f, 0.1f}, {0.2f, 0.2f}, {0.36f, 0.28f}, {0.46f, 0.3f},
                        {0.62f, 0.24f}, {0.78f, 0.13f}, {0.9f, 0.058f}, {0.97f, 0.046f}, {1, 0}});
    // The half-width peaks at 0.055 against a half-height of about 0.3, so the fish is less than a
    // fifth as thick as it is tall.
    b.width = Profile({{0, 0}, {0.02f, 0.022f}, {0.15f, 0.048f}, {0.35f, 0.055f}, {0.6f, 0.044f}, {0.85f, 0.022f},
                       {0.97f, 0.015f}, {1, 0}});
    b.centre = Profile({{0, -0.02f}, {0.3f, 0}, {1, 0}});

    d.eye.s = 0.14f;
    d.eye.height = 0.22f;
    d.eye.radius = 0.042f;
    // BuildFish sinks the eye's centre by (1 - bulge) of the radius, here 0.45 * 0.042 = 0.0189
    // inside the skin.
    d.eye.bulge = 0.55f;
    // In order: the mouth's corner as a fraction of the length, the gape in degrees and the beats
    // per second.
    d.mouth = {0.06f, 20, 1.0f};

    // The last two edge points come forward again, from z = -0.78 to -0.6, which sweeps the
    // trailing edge back over the body. The root ends at 0.86 * 0.62, about z = -0.53.
    FinDesign dorsal = MedianFin(FinKind::Dorsal, b, 0.3f, 0.86f,
                                 {{0, 0.35f, -0.2f}, {0, 0.54f, -0.33f}, {0, 0.7f, -0.5f}, {0, 0.8f, -0.78f},
                                  {0, 0.48f, -0.75f}, {0, 0.14f, -0.6f}},
                                 12, 5);
    dorsal.wave = FinRipple(2, 1, 1, 0.03f, 3.0f, 1.5f);
    // The name goes to the ripple's point set, and BuildFish reads it when wave is set; the
    // rippling fins of one fish have different names.
    dorsal.waveName = "dofin";
    FinDesign anal = MedianFin(FinKind::Anal, b, 0.44f, 0.88f,
                               {{0, -0.34f, -0.3f}, {0, -0.55f, -0.42f}, {0, -0.72f, -0.6f}, {0, -0.8f, -0.82f},
                                {0, -0.42f, -0.76f}, {0, -0.12f, -0.6f}},
                               10, 5);
    anal.wave = FinRipple(2, 1, -1, 0.03f, 3.0f, 1.5f);
    anal.waveName = "anfin";
    // The middle of the edge reaches back less far than its corners, -0.9 against -1.04, which
    // makes a shallow hollow in the tail.
    FinDesign tail = TailFin(b, -0.06f, 0.06f,
                             {{0, -0.25f, -1.04f}, {0, -0.13f, -0.93f}, {0, 0, -0.9f}, {0, 0.13f, -0.93f},
                              {0, 0.25f, -1.04f}},
                             8, 5);
    FinDesign pectoral = PectoralFin(b, 0.27f, -0.15f, 0.15f,
                                     {{0.07f, -0.05f, -0.27f}, {0.095f, -0.01f, -0.31f}, {0.1f, 0.03f, -0.33f}},
                                     FinBeat(1.4f, 28, 12));
    // The ventral fins: long threads hanging from under the chest.
    FinDesign pelvic;
    // Built by hand because this root runs along the body at one height, whereas PectoralFin sets
    // its root upright at one station.
    pelvic.kind = FinKind::Pelvic;
    pelvic.paired = true;
    // Capturing b copies the profile even though b is a reference. A capture by reference would
    // point into this function's local design after it has returned.
    pelvic.base = [b](float a) { return SidePoint(b, 0.24f + 0.04f * a, -0.85f, 0.3f); };
    pelvic.tip = SmoothPath({{0.05f, -0.72f, -0.4f}, {0.06f, -0.74f, -0.44f}});
    // The square keeps the bend at nothing on the root, so the fin stays attached there: 0.02
    // backward halfway down and 0.08 at the tip.
    pelvic.sag = [](float, float t) { return D3DXVECTOR3(0, 0, -0.08f * t * t); };
    pelvic.columns = 2;
    // More rows than columns, since the curve runs down the thread and hardly anything changes
    // across it.
    pelvic.rows = 6;
    // The fins are copied into the design here, so later changes to these locals would be lost.
    // BuildFish adds their sheets and point sets in this order.
    d.fins = {tail, dorsal, anal, pectoral, pelvic};

    d.paintBody = [](double s, double v) {
        D3DXCOLOR c = Countershade(v, Rgb(0x5C6260), Rgb(0xC8CED2), Rgb(0xEDEDE8), 0.06, 0.62);
        // A silvery shimmer, bluish where it is brightest.
        const double shimmer = TileNoise(s * 2, v, 16, 3, 0.55, 11);
        // The noise is cut off at zero so that its positive part tints toward blue; the brightness
        // step after this uses both signs.
        c = Mix(c, Rgb(0xDDE8F4), 0.25 * std::max(shimmer, 0.0));
        c *= float(0.95 + 0.08 * shimmer);
        // The bars: through the eye, down the middle and at the tail's root, two faint ones between.
        const double warp = 0.012 * TileNoise(s, v * 2, 8, 2, 0.5, 12);
        // Full strength within 0.6 of the half-width and gone at the half-width: the middle bar is
        // solid to 0.039 either side of s = 0.48 and fades out by 0.065. The warp shifts s a
        // little from place to place, so the edges waver.
        auto bar = [&](double at, double half) { return 1 - SmoothStep(half * 0.6, half, std::fabs(s + warp - at)); };
        // The strongest bar wins instead of their sum, so the weight stays within 0 to 1 even if
        // bars are made to overlap.
        const double bars = std::max({bar(0.16, 0.045), bar(0.48, 0.065), bar(0.87, 0.05)});
        const double faint = std::max(bar(0.32, 0.02), bar(0.68, 0.02)) * 0.45;
        // The dark bars stop at 0.94 so that some of the shimmer still shows through them.
        c = Mix(c, Rgb(0x121214), std::max(bars * 0.94, faint));
        // A touch of gold on the forehead.
        c = Mix(c, Rgb(0xC9A860), 0.25 * (1 - SmoothStep(0.0, 0.12, v)) * (1 - SmoothStep(0.05, 0.3, s)));
        // Scaling a D3DXCOLOR scales its alpha along with the colour, so the body is made opaque
        // again at the end.
        c.a = 1;
        return c;
    };
    d.paintEye = EyePainter(Rgb(0xC03A1C), Rgb(0x2A2624), 0.78);
    d.paintFin = [](FinKind kind, double a, double b) {
        const double rays = FinRays(a, kind == FinKind::Caudal ? 14 : 18, 0.3);
        D3DXCOLOR c = Mix(Rgb(0xB8BEC4), Rgb(0x6E747A), rays * 0.5);
        c = Mix(c, Rgb(0x8A9098), 0.5 * (1 - SmoothStep(0.0, 0.35, b)));
        // The last argument is different for each fin kind, and the other species add 20, 30, 40,
        // 50 or 60 to it, so no two fins in this set share a value.
        double alpha = MembraneAlpha(a, b, 0.72, 0.3, rays, int(kind));
        if (kind == FinKind::Dorsal || kind == FinKind::Anal) {
            // The body's bars run on into the fins, and the trailing edge darkens.
            const double s = kind == FinKind::Dorsal ? 0.3 + 0.56 * a : 0.44 + 0.44 * a;
            // Here s is the body station under this point of the root, and its numbers repeat the
            // ranges given to MedianFin: 0.3 to 0.86 for the dorsal fin, 0.44 to 0.88 for the
            // anal. Change them together, and the bar positions with those in paintBody. The bar
            // at 0.48 falls at a = 0.32 on the dorsal fin and 0.09 on the anal.
            const double bar = std::max(1 - SmoothStep(0.03, 0.06, std::fabs(s - 0.48)), 1 - SmoothStep(0.03, 0.06, std::fabs(s - 0.87)));
            const double band = bar * (1 - SmoothStep(0.6, 0.95, b));
            c = Mix(c, Rgb(0x141416), band * 0.9);
            // The opacity is raised along with the colour, otherwise a bar would thin out wherever
            // the membrane between the rays is clear.
            alpha = std::max(alpha, band * 0.8);
            c = Mix(c, Rgb(0x2A2C30), 0.5 * SmoothStep(0.55, 0.95, a));
        }
        // Darkens the tail's root so that the body's last bar, centred at s = 0.87, does not stop
        // abruptly where the fin begins.
        if (kind == FinKind::Caudal)
            c = Mix(c, Rgb(0x202226), 0.3 * (1 - SmoothStep(0.0, 0.25, b)));
        if (kind == FinKind::Pelvic) {
            // The threads replace both the colour and the opacity worked out above: dark at the
            // root, white from b = 0.35, with an opacity of 0.95 that falls to 0.1 at the very
            // tip.
            c = Mix(Rgb(0xE8E8E4), Rgb(0x1A1A1C), 1 - SmoothStep(0.1, 0.35, b));
            alpha = 0.85 * (1 - SmoothStep(0.9, 1.0, b)) + 0.1;
        }
        if (kind == FinKind::Pectoral)
            alpha *= 0.6;
        return WithAlpha(c, alpha);
    };

    // Fields that are not set, such as the schooling ones here, keep the block's initial values.
    FishAttributeBlock& at = d.attributes;
    at.fNormalSpeed = 0.32f;
    at.fMaxSpeed = 0.6f;
    at.fNormalWaveSize = 0.3f;
    at.fNormalFreq = 1.8f;
    at.fElasticity = 2.0f;
    at.fPivotFraction = 0.5f;
    at.fDragFactor = 0.2f;
    at.fSizeFactor = 1.0f;
    at.fPitchLimit = 0.5f;
    return d;
}


// A small schooling tetra's body: slender, the back a little higher than the belly is deep.
BodyProfile TetraBody(float length, float height, float width)
{
    // The height scales the half-heights and not the total: the back peaks at height and the belly
    // at 0.9 of it, so 0.085 gives a body about 0.16 deep.
    BodyProfile b;
    b.length = length;
    b.top = Profile({{0, 0}, {0.015f, 0.09f * height}, {0.06f, 0.3f * height}, {0.15f, 0.62f * height},
                     {0.3f, 0.94f * height}, {0.4f, height}, {0.54f, 0.92f * height}, {0.7f, 0.62f * height},
                     {0.85f, 0.4f * height}, {0.96f, 0.36f * height}, {1, 0}});
    b.bottom = Profile({{0, 0}, {0.015f, 0.08f * height}, {0.07f, 0.3f * height}, {0.18f, 0.62f * height},
                        {0.36f, 0.88f * height}, {0.48f, 0.9f * height}, {0.6f, 0.76f * height},
                        {0.75f, 0.5f * height}, {0.87f, 0.34f * height}, {0.96f, 0.31f * height}, {1, 0}});
    // The width is likewise a half-width, reached at s = 0.42.
    b.width = Profile({{0, 0}, {0.02f, 0.2f * width}, {0.1f, 0.55f * width}, {0.25f, 0.85f * width},
                       {0.42f, width}, {0.7f, 0.66f * width}, {0.9f, 0.34f * width}, {1, 0}});
    // The line ends slightly above zero at the tail, which is why ForkedTail reads it there.
    b.centre = Profile({{0, -0.1f * height}, {0.3f, 0}, {1, 0.05f * height}});
    return b;
}

// A forked tail: its lobes reaching back by reach, spreading to spread above and below, the fork
// cut in to notch of the reach.
FinDesign ForkedTail(const BodyProfile& b, float root, float reach, float spread, float notch)
{
    // TailFin adds the centre line's height to the root but not to the edge, so y goes into the
    // edge's points below and not into root.
    const float z = -b.length, y = b.centre(1);
    // A smaller notch cuts a deeper fork. With length 0.6, reach 0.2 and notch 0.45 the lobes end
    // at z = -0.8 and the fork's bottom at -0.69.
    return TailFin(b, -root, root,
                   {{0, y - spread, z - reach}, {0, y - spread * 0.45f, z - reach * 0.78f}, {0, y, z - reach * notch},
                    {0, y + spread * 0.45f, z - reach * 0.78f}, {0, y + spread, z - reach}},
                   8, 4);
}

FishDesign CardinalTetra()
{
    FishDesign d;
    d.id = 10403;
    d.name = "Cardinal tetra";
    // The assignment yields d.body itself, so b refers to the design's profile and not to the
    // temporary that TetraBody returned.
    BodyProfile& b = d.body = TetraBody(0.6f, 0.085f, 0.046f);
    // In order: station, height, radius and bulge; the empty braces leave the gaze's limits and
    // times at their defaults.
    d.eye = {0.13f, 0.22f, 0.03f, 0.55f, {}};
    d.mouth = {0.05f, 18, 1.2f};
    const float z = -b.length;
    FinDesign dorsal = MedianFin(FinKind::Dorsal, b, 0.44f, 0.56f,
                                 {{0, 0.13f, -0.28f}, {0, 0.17f, -0.33f}, {0, 0.11f, -0.38f}}, 4, 3);
    FinDesign anal = MedianFin(FinKind::Anal, b, 0.56f, 0.82f,
                               {{0, -0.12f, -0.36f}, {0, -0.12f, -0.43f}, {0, -0.075f, -0.51f}}, 6, 3);
    FinDesign tail = ForkedTail(b, 0.03f, 0.2f, 0.1f, 0.45f);
    FinDesign pectoral = PectoralFin(b, 0.22f, -0.35f, 0.05f,
                                     {{0.05f, -0.045f, -0.17f}, {0.065f, -0.025f, -0.2f}, {0.065f, -0.005f, -0.21f}},
                                     FinBeat(2.4f, 30, 10));
    FinDesign pelvic;
    pelvic.kind = FinKind::Pelvic;
    pelvic.paired = true;
    pelvic.base = [b](float a) { return SidePoint(b, 0.4f + 0.05f * a, -0.8f, 0.3f); };
    pelvic.tip = SmoothPath({{0.03f, -0.105f, -0.31f}, {0.03f, -0.1f, -0.32f}});
    pelvic.columns = 2;
    pelvic.rows = 2;
    d.fins = {tail, dorsal, anal, pectoral, pelvic};
    (void)z;

    d.paintBody = [](double s, double v) {
        // Olive back, the glowing line along the upper flank, red over the whole lower half.
        D3DXCOLOR c = Countershade(v, Rgb(0x4A3E2A), Rgb(0x7A6A4C), Rgb(0xD8262A), 0.08, 0.36);
        const double n = TileNoise(s * 3, v, 16, 2, 0.5, 21);
        c *= float(0.94 + 0.08 * n);
        // The red fades out into the clear tail's root and toward the snout.
        const double red = SmoothStep(0.36, 0.46, v) * (1 - SmoothStep(0.93, 1.0, s)) * SmoothStep(0.02, 0.12, s);
        c = Mix(c, Rgb(0xE4202C), red * 0.85);
        c = Mix(c, Rgb(0xF0E8E0), SmoothStep(0.86, 0.98, v) * 0.35);
        // The line: bright at its core, a softer glow round it; it runs from behind the eye to the tail.
        const double centre = 0.3 - 0.03 * s, w = std::fabs(v - centre);
        // The line's middle climbs from v = 0.3 at the nose to 0.27 at the tail, and w is the
        // distance from it. The span fades both ends so that the line does not break off sharply.
        const double span = SmoothStep(0.1, 0.16, s) * (1 - SmoothStep(0.9, 0.97, s));
        // The glow is the same shape made wider. At s = 0.5 the middle is at 0.285, so the core is
        // full from v = 0.25 to 0.32 and gone 0.06 away, while the glow reaches out to 0.11.
        const double core = (1 - SmoothStep(0.035, 0.06, w)) * span, glow = (1 - SmoothStep(0.05, 0.11, w)) * span;
        // The glow goes on first, because the core has to lie over it to stay bright.
        c = Mix(c, Rgb(0x2A6CD8), glow * 0.6);
        c = Mix(c, Rgb(0x4AE0FF), core * (0.85 + 0.15 * n));
        c.a = 1;
        return c;
    };
    d.paintEye = EyePainter(Rgb(0x8A7A50), Rgb(0x3A3020), 0.8);
    d.paintFin = [](FinKind kind, double a, double b) {
        const double rays = FinRays(a, 10, 0.3);
        D3DXCOLOR c = Mix(Rgb(0xE8E4DC), Rgb(0xB0A89C), rays * 0.5);
        double alpha = MembraneAlpha(a, b, 0.36, 0.18, rays, int(kind) + 20);
        // The anal fin's white leading edge.
        if (kind == FinKind::Anal) {
            // The front of the fin is at a = 0, so this takes its first 15 percent, and it starts
            // only some way out from the root.
            const double edge = (1 - SmoothStep(0.0, 0.15, a)) * SmoothStep(0.2, 0.5, b);
            c = Mix(c, Rgb(0xFFFFFF), edge);
            // White on a nearly clear membrane would hardly show, so the edge brings an opacity of
            // its own.
            alpha = std::max(alpha, 0.55 * edge);
        }
        if (kind == FinKind::Pelvic)
            alpha *= 0.6;
        if (kind == FinKind::Caudal)
            c = Mix(c, Rgb(0xC83028), 0.5 * (1 - SmoothStep(0.0, 0.3, b)));
        if (kind == FinKind::Pectoral)
            alpha *= 0.45;
        return WithAlpha(c, alpha);
    };

    FishAttributeBlock& at = d.attributes;
    at.fSchoolPower = 1.0f;
    at.fSchoolRange = 0.8f;
    at.fNormalSpeed = 0.42f;
    at.fMaxSpeed = 0.9f;
    at.fNormalWaveSize = 0.4f;
    at.fNormalFreq = 2.8f;
    at.fElasticity = 3.0f;
    at.fPivotFraction = 0.5f;
    at.fDragFactor = 0.15f;
    at.fSizeFactor = 1.0f;
    at.fPitchLimit = 0.6f;
    return d;
}

FishDesign TailSpotTetra()
{
    FishDesign d;
    d.id = 10404;
    d.name = "Tail-spot tetra";
    BodyProfile& b = d.body = TetraBody(0.58f, 0.105f, 0.05f);
    d.eye = {0.13f, 0.22f, 0.031f, 0.55f, {}};
    d.mouth = {0.05f, 18, 1.1f};
    FinDesign dorsal = MedianFin(FinKind::Dorsal, b, 0.4f, 0.54f,
                                 {{0, 0.16f, -0.25f}, {0, 0.21f, -0.3f}, {0, 0.13f, -0.35f}}, 4, 3);
    FinDesign anal = MedianFin(FinKind::Anal, b, 0.54f, 0.84f,
                               {{0, -0.15f, -0.34f}, {0, -0.14f, -0.42f}, {0, -0.085f, -0.5f}}, 6, 3);
    // The root's half-height of 0.036 is close to the body's own near the tail, about 0.4 * 0.105
    // at s = 0.85 and less behind it, so the fin continues the outline.
    FinDesign tail = ForkedTail(b, 0.036f, 0.21f, 0.12f, 0.5f);
    FinDesign pectoral = PectoralFin(b, 0.23f, -0.35f, 0.05f,
                                     {{0.055f, -0.05f, -0.17f}, {0.07f, -0.028f, -0.2f}, {0.07f, -0.006f, -0.21f}},
                                     FinBeat(2.2f, 30, 10));
    FinDesign pelvic;
    pelvic.kind = FinKind::Pelvic;
    pelvic.paired = true;
    pelvic.base = [b](float a) { return SidePoint(b, 0.38f + 0.05f * a, -0.8f, 0.3f); };
    pelvic.tip = SmoothPath({{0.03f, -0.125f, -0.3f}, {0.03f, -0.12f, -0.31f}});
    pelvic.columns = 2;
    pelvic.rows = 2;
    d.fins = {tail, dorsal, anal, pectoral, pelvic};

    d.paintBody = [](double s, double v) {
        D3DXCOLOR c = Countershade(v, Rgb(0x3E5028), Rgb(0xB4C2B0), Rgb(0xEEF0E8), 0.1, 0.62);
        const double n = TileNoise(s * 3, v, 16, 3, 0.5, 31);
        // A green sheen high on the flank shading into gold, a bright silver band along the middle,
        // fine scales.
        c = Mix(c, Rgb(0x78A050), 0.55 * (1 - SmoothStep(0.06, 0.22, std::fabs(v - 0.22))));
        c = Mix(c, Rgb(0xC8C078), 0.3 * (1 - SmoothStep(0.04, 0.12, std::fabs(v - 0.33))));
        // The three bands are centred at v = 0.22, 0.33 and 0.43 and overlap at their soft edges,
        // so the later one lies on top. The silver is kept off the head until s = 0.15 and is full
        // from 0.3.
        c = Mix(c, Rgb(0xF4FAFF), 0.55 * (1 - SmoothStep(0.03, 0.09, std::fabs(v - 0.43))) * SmoothStep(0.15, 0.3, s));
        const CellSample scales = TileCells(s * 2, v, 28, 32);
        // The gap between the two nearest cell distances closes to zero on the border between
        // cells, so the scales' rims are darker: a factor of 0.95 there and 1.01 inside, before
        // the noise.
        c *= float(0.95 + 0.06 * SmoothStep(0.2, 0.6, scales.second - scales.nearest) + 0.04 * n);
        // The black spot on the tail's root.
        const double ds = (s - 0.94) / 0.055, dv = (v - 0.5) / 0.2;
        // An ellipse with half-axes 0.055 along the body and 0.2 round it, measured as a fraction
        // of its radius: solid black out to 0.55, gone at 1. Along the middle of the side it is
        // solid from about s = 0.91 to 0.97.
        c = Mix(c, Rgb(0x0C0C0C), 1 - SmoothStep(0.55, 1.0, std::sqrt(ds * ds + dv * dv)));
        c.a = 1;
        return c;
    };
    d.paintEye = EyePainter(Rgb(0xC8B070), Rgb(0xB02A20), 0.8);
    d.paintFin = [](FinKind kind, double a, double b) {
        const double rays = FinRays(a, 10, 0.3);
        D3DXCOLOR c = Mix(Rgb(0xE6DC9A), Rgb(0xB8AC70), rays * 0.5);
        double alpha = MembraneAlpha(a, b, 0.42, 0.2, rays, int(kind) + 30);
        if (kind == FinKind::Caudal) {
            // The spot runs on into the middle of the tail's root.
            const double spot = (1 - SmoothStep(0.15, 0.3, b)) * (1 - SmoothStep(0.2, 0.36, std::fabs(a - 0.5)));
            // The tail's edge runs from bottom to top, so a = 0.5 is its middle and meets the
            // body's spot, which is centred at v = 0.5. It is solid for a from 0.3 to 0.7 and
            // fades by b = 0.3.
            c = Mix(c, Rgb(0x0C0C0C), spot);
            alpha = std::max(alpha, 0.9 * spot);
        }
        if (kind == FinKind::Dorsal || kind == FinKind::Anal)
            c = Mix(c, Rgb(0xFFFFF0), 0.6 * SmoothStep(0.7, 0.95, b));
        if (kind == FinKind::Pectoral || kind == FinKind::Pelvic)
            alpha *= 0.45;
        return WithAlpha(c, alpha);
    };

    FishAttributeBlock& at = d.attributes;
    at.fSchoolPower = 0.9f;
    at.fSchoolRange = 0.7f;
    at.fNormalSpeed = 0.4f;
    at.fMaxSpeed = 0.9f;
    at.fNormalWaveSize = 0.38f;
    at.fNormalFreq = 2.6f;
    at.fElasticity = 3.0f;
    at.fPivotFraction = 0.5f;
    at.fDragFactor = 0.15f;
    at.fSizeFactor = 1.0f;
    at.fPitchLimit = 0.6f;
    return d;
}

FishDesign Veiltail()
{
    FishDesign d;
    d.id = 10202;
    d.name = "Sunset veiltail";
    BodyProfile& b = d.body;
    b.length = 0.6f;
    b.top = Profile({{0, 0}, {0.02f, 0.04f}, {0.1f, 0.085f}, {0.3f, 0.11f}, {0.5f, 0.105f}, {0.72f, 0.08f},
                     {0.88f, 0.06f}, {0.97f, 0.055f}, {1, 0}});
    b.bottom = Profile({{0, 0}, {0.02f, 0.035f}, {0.12f, 0.085f}, {0.34f, 0.1f}, {0.55f, 0.095f}, {0.74f, 0.07f},
                        {0.88f, 0.055f}, {0.97f, 0.05f}, {1, 0}});
    b.width = Profile({{0, 0}, {0.03f, 0.03f}, {0.2f, 0.058f}, {0.45f, 0.058f}, {0.75f, 0.038f}, {0.92f, 0.02f},
                       {1, 0}});
    b.centre = Profile({{0, 0.02f}, {0.2f, 0}, {1, 0}});
    d.eye = {0.12f, 0.28f, 0.033f, 0.55f, {}};
    d.mouth = {0.05f, 20, 0.9f};
    const float z = -b.length;
    FinDesign dorsal = MedianFin(FinKind::Dorsal, b, 0.5f, 0.9f,
                                 {{0, 0.16f, -0.32f}, {0, 0.3f, -0.45f}, {0, 0.36f, -0.66f}, {0, 0.24f, -0.78f},
                                  {0, 0.1f, -0.62f}},
                                 8, 5);
    // The downward part grows with a as well, so the front edge stands up while the rear corner
    // droops by the full 0.06; the backward part is the same along the whole fin.
    dorsal.sag = [](float a, float t) { return D3DXVECTOR3(0, -0.06f * t * t * a, -0.04f * t * t); };
    dorsal.wave = FinRipple(2, 1, 1, 0.025f, 2.2f, 1.5f);
    dorsal.waveName = "dofin";
    FinDesign anal = MedianFin(FinKind::Anal, b, 0.3f, 0.94f,
                               {{0, -0.2f, -0.2f}, {0, -0.38f, -0.36f}, {0, -0.48f, -0.6f}, {0, -0.44f, -0.84f},
                                {0, -0.1f, -0.64f}},
                               12, 5);
    anal.sag = [](float, float t) { return D3DXVECTOR3(0, -0.03f * t * t, -0.05f * t * t); };
    anal.wave = FinRipple(2, 1, -1, 0.03f, 2.2f, 2.0f);
    anal.waveName = "anfin";
    // The veil: broad, long and drooping, rippling down its length.
    FinDesign tail = TailFin(b, -0.055f, 0.055f,
                             {{0, -0.36f, z - 0.38f}, {0, -0.34f, z - 0.62f}, {0, -0.16f, z - 0.78f},
                              {0, 0.06f, z - 0.76f}, {0, 0.26f, z - 0.62f}, {0, 0.32f, z - 0.4f}},
                             10, 7);
    // The droop follows the square of the distance, 0.03 halfway and 0.12 at the edge, so the veil
    // leaves the body level and then falls. The small positive z draws it slightly toward the
    // nose.
    tail.sag = [](float, float t) { return D3DXVECTOR3(0, -0.12f * t * t, 0.02f * t); };
    tail.wave = FinRipple(2, 2, -1, 0.05f, 2.0f, 1.5f);
    tail.waveName = "tafin";
    FinDesign pectoral = PectoralFin(b, 0.22f, -0.3f, 0.1f,
                                     {{0.075f, -0.05f, -0.2f}, {0.095f, -0.015f, -0.24f}, {0.09f, 0.015f, -0.25f}},
                                     FinBeat(1.6f, 30, 12));
    FinDesign pelvic;
    pelvic.kind = FinKind::Pelvic;
    pelvic.paired = true;
    pelvic.base = [b](float a) { return SidePoint(b, 0.25f + 0.04f * a, -0.8f, 0.3f); };
    pelvic.tip = SmoothPath({{0.05f, -0.3f, -0.32f}, {0.05f, -0.3f, -0.36f}});
    pelvic.sag = [](float, float t) { return D3DXVECTOR3(0, 0, -0.04f * t * t); };
    pelvic.columns = 2;
    pelvic.rows = 4;
    d.fins = {tail, dorsal, anal, pectoral, pelvic};

    d.paintBody = [](double s, double v) {
        // Deep orange at the head, lighter along the body, the belly pale.
        D3DXCOLOR c = Ramp({{0.05, Rgb(0xC8380A)}, {0.55, Rgb(0xF0702A)}, {1.0, Rgb(0xFFC8A0)}}, s);
        c = Mix(c, Rgb(0x8A2606), 0.5 * (1 - SmoothStep(0.0, 0.18, v)));
        c = Mix(c, Rgb(0xFFD8B0), 0.55 * SmoothStep(0.65, 0.95, v));
        const CellSample scales = TileCells(s * 2, v, 22, 41);
        c *= float(0.94 + 0.07 * SmoothStep(0.1, 0.6, scales.second - scales.nearest));
        c.a = 1;
        return c;
    };
    d.paintEye = EyePainter(Rgb(0x503018), Rgb(0x7A2A10), 0.86);
    d.paintFin = [](FinKind kind, double a, double b) {
        // Deep orange at the root, fading through peach to white toward the edge.
        const double rays = FinRays(a, kind == FinKind::Caudal ? 22 : 16, 0.35);
        D3DXCOLOR c = Ramp({{0, Rgb(0xD0420E)}, {0.3, Rgb(0xF0702A)}, {0.62, Rgb(0xFFC8A0)}, {0.85, Rgb(0xFFFFFF)}}, b);
        // The streaks die away between b = 0.6 and 0.9, which leaves the pale edge plain.
        // Multiplying the colour by 0.75 lowers its alpha too, so alpha is set again on the next
        // line.
        c = Mix(c, c * 0.75f, rays * 0.5 * (1 - SmoothStep(0.6, 0.9, b)));
        c.a = 1;
        double alpha = MembraneAlpha(a, b, 0.85, 0.55, rays, int(kind) + 40);
        if (kind == FinKind::Pectoral)
            alpha *= 0.5;
        return WithAlpha(c, alpha);
    };

    FishAttributeBlock& at = d.attributes;
    at.fNormalSpeed = 0.28f;
    at.fMaxSpeed = 0.5f;
    at.fNormalWaveSize = 0.32f;
    at.fNormalFreq = 1.6f;
    at.fElasticity = 1.5f;
    at.fPivotFraction = 0.5f;
    at.fDragFactor = 0.25f;
    at.fSizeFactor = 1.0f;
    at.fPitchLimit = 0.5f;
    return d;
}

FishDesign Puffer()
{
    FishDesign d;
    d.id = 10301;
    d.name = "Spotted puffer";
    BodyProfile& b = d.body;
    b.length = 0.8f;
    b.top = Profile({{0, 0}, {0.02f, 0.08f}, {0.1f, 0.18f}, {0.3f, 0.25f}, {0.48f, 0.255f}, {0.66f, 0.2f},
                     {0.82f, 0.1f}, {0.93f, 0.062f}, {0.98f, 0.052f}, {1, 0}});
    b.bottom = Profile({{0, 0}, {0.02f, 0.07f}, {0.1f, 0.17f}, {0.32f, 0.26f}, {0.5f, 0.26f}, {0.68f, 0.19f},
                        {0.84f, 0.085f}, {0.93f, 0.052f}, {0.98f, 0.047f}, {1, 0}});
    b.width = Profile({{0, 0}, {0.02f, 0.08f}, {0.1f, 0.18f}, {0.32f, 0.235f}, {0.5f, 0.23f}, {0.68f, 0.165f},
                       {0.84f, 0.075f}, {0.94f, 0.042f}, {1, 0}});
    b.centre = Profile({{0, -0.03f}, {0.3f, 0}, {1, 0.02f}});
    // In BodyPoint this makes the exponent 1 - 0.5 * 0.1 = 0.95, which swells the section slightly
    // toward its corners.
    b.squareness = 0.1f;
    d.bodyWidth = 512;
    d.bodyHeight = 256;
    d.eye = {0.2f, 0.4f, 0.07f, 0.5f, {}};
    // This has to follow the assignment above, whose empty braces would put the limit back to its
    // default.
    d.eye.turning.largestYaw = 0.35f;
    d.mouth = {0.04f, 18, 0.7f};
    const float z = -b.length;
    FinDesign dorsal = MedianFin(FinKind::Dorsal, b, 0.72f, 0.86f,
                                 {{0, 0.21f, -0.6f}, {0, 0.25f, -0.69f}, {0, 0.14f, -0.73f}}, 4, 3);
    FinDesign anal = MedianFin(FinKind::Anal, b, 0.72f, 0.86f,
                               {{0, -0.21f, -0.6f}, {0, -0.25f, -0.69f}, {0, -0.13f, -0.73f}}, 4, 3);
    // A small round fan.
    FinDesign tail = TailFin(b, -0.045f, 0.055f,
                             {{0, -0.11f, z - 0.1f}, {0, -0.08f, z - 0.17f}, {0, 0.01f, z - 0.2f}, {0, 0.1f, z - 0.17f},
                              {0, 0.13f, z - 0.1f}},
                             6, 4);
    // The edge's x values must exceed the half-width, about 0.235 at its widest, or the fin would
    // lie inside the body.
    FinDesign pectoral = PectoralFin(b, 0.36f, -0.1f, 0.25f,
                                     {{0.28f, -0.02f, -0.34f}, {0.29f, 0.03f, -0.37f}, {0.275f, 0.08f, -0.355f}},
                                     FinBeat(3.2f, 35, 15));
    d.fins = {tail, dorsal, anal, pectoral};

    d.paintBody = [](double s, double v) {
        D3DXCOLOR c = Countershade(v, Rgb(0xD8A810), Rgb(0xF2C81C), Rgb(0xF6F0DC), 0.1, 0.62);
        const double n = TileNoise(s * 2, v, 8, 3, 0.5, 51);
        c *= float(0.95 + 0.06 * n);
        // Dark spots of two sizes over the back and flanks, none on the belly.
        const double upper = 1 - SmoothStep(0.55, 0.68, v);
        // The smaller spots are a little weaker, and the larger value wins, so a small spot inside
        // a big one does not darken it further.
        const double spots = std::max(Spots(s * 2, v, 14, 0.3, 0.75, 52), 0.8 * Spots(s * 2, v, 26, 0.24, 0.5, 53));
        // The last factor keeps the spots off the snout, where the beak is painted next.
        c = Mix(c, Rgb(0x2A1E0E), spots * upper * SmoothStep(0.06, 0.14, s));
        // A dark beak at the snout.
        c = Mix(c, Rgb(0x4A3A20), 0.6 * (1 - SmoothStep(0.02, 0.06, s)));
        c.a = 1;
        return c;
    };
    d.paintEye = EyePainter(Rgb(0x3A8A50), Rgb(0xC8A020), 0.82);
    d.paintFin = [](FinKind kind, double a, double b) {
        const double rays = FinRays(a, 10, 0.3);
        D3DXCOLOR c = Mix(Rgb(0xF0D860), Rgb(0xC8A830), rays * 0.5);
        const double alpha = MembraneAlpha(a, b, kind == FinKind::Pectoral ? 0.35 : 0.6, 0.25, rays, int(kind) + 50);
        return WithAlpha(c, alpha);
    };

    FishAttributeBlock& at = d.attributes;
    at.fNormalSpeed = 0.22f;
    at.fMaxSpeed = 0.4f;
    at.fNormalWaveSize = 0.18f;
    at.fNormalFreq = 2.4f;
    at.fElasticity = 4.0f;
    at.fPivotFraction = 0.5f;
    at.fDragFactor = 0.3f;
    at.fSizeFactor = 1.0f;
    at.fPitchLimit = 0.4f;
    return d;
}

FishDesign RibbonEel()
{
    FishDesign d;
    d.id = 10501;
    d.name = "Olive ribbon eel";
    BodyProfile& b = d.body;
    b.length = 1.7f;
    // A pointed snout, a long even body, tapering to the tail.
    b.top = Profile({{0, 0}, {0.006f, 0.008f}, {0.03f, 0.022f}, {0.07f, 0.045f}, {0.15f, 0.06f}, {0.5f, 0.062f},
                     {0.8f, 0.048f}, {0.95f, 0.025f}, {1, 0}});
    b.bottom = Profile({{0, 0}, {0.006f, 0.006f}, {0.03f, 0.018f}, {0.07f, 0.04f}, {0.15f, 0.055f}, {0.5f, 0.058f},
                        {0.8f, 0.044f}, {0.95f, 0.022f}, {1, 0}});
    b.width = Profile({{0, 0}, {0.006f, 0.006f}, {0.03f, 0.018f}, {0.08f, 0.038f}, {0.2f, 0.046f}, {0.55f, 0.045f},
                       {0.8f, 0.032f}, {0.95f, 0.015f}, {1, 0}});
    b.centre = Constant(0);
    d.bodyWidth = 512;
    // The eye's picture takes the right fifth of the width and has to stay square in texels, so
    // BuildFish gives it 0.2 * 512 / 128 = 0.8 of the height. A texture more than five times as
    // wide as it is high would push it past the bottom edge.
    d.bodyHeight = 128;
    d.eye = {0.045f, 0.45f, 0.018f, 0.6f, {}};
    d.mouth = {0.03f, 14, 0.8f};
    // Most of the edges below are given as multiples of the length, so they can be read against
    // the root's stations: the dorsal edge starts at 0.38 where its root starts at 0.36.
    const float L = b.length;
    // The ribbon along the back and the one under the rear, running into a small rounded tail.
    FinDesign dorsal = MedianFin(FinKind::Dorsal, b, 0.36f, 0.985f,
                                 {{0, 0.085f, -0.38f * L}, {0, 0.11f, -0.6f * L}, {0, 0.1f, -0.85f * L},
                                  {0, 0.06f, -1.0f * L}},
                                 24, 2);
    dorsal.wave = FinRipple(2, 1, 1, 0.03f, 5.0f, 7.0f);
    dorsal.waveName = "dofin";
    FinDesign anal = MedianFin(FinKind::Anal, b, 0.55f, 0.985f,
                               {{0, -0.08f, -0.56f * L}, {0, -0.1f, -0.75f * L}, {0, -0.09f, -0.9f * L},
                                {0, -0.055f, -1.0f * L}},
                               16, 2);
    // Both ribbons end at s = 0.985, just behind the tail fin's root at 0.97, so they overlap it
    // and leave no gap.
    anal.wave = FinRipple(2, 1, -1, 0.025f, 5.0f, 5.0f);
    anal.waveName = "anfin";
    FinDesign tail = TailFin(b, -0.03f, 0.03f,
                             {{0, -0.05f, -L - 0.06f}, {0, 0, -L - 0.1f}, {0, 0.05f, -L - 0.06f}}, 4, 3);
    FinDesign pectoral = PectoralFin(b, 0.09f, -0.3f, 0.2f,
                                     {{0.075f, -0.02f, -0.2f}, {0.085f, 0.0f, -0.22f}, {0.075f, 0.025f, -0.21f}},
                                     FinBeat(2.0f, 30, 10));
    d.fins = {tail, dorsal, anal, pectoral};

    d.paintBody = [](double s, double v) {
        D3DXCOLOR c = Countershade(v, Rgb(0x2E3A14), Rgb(0x56622A), Rgb(0xD0C890), 0.12, 0.64);
        // Pale mottling: cells of cream breaking through the olive, thinning toward the belly.
        const CellSample cells = TileCells(s * 4, v, 12, 61);
        // The noise is added to the distance before the threshold, which makes the blots ragged
        // instead of round.
        const double blot = 1 - SmoothStep(0.25, 0.45, cells.nearest + 0.15 * TileNoise(s * 4, v, 16, 2, 0.5, 62));
        // The choice hangs on the cell's id, so a blot is kept or dropped whole; a test at each
        // texel would tear it apart.
        const double keep = HashUnit(cells.id, 63) < 0.7 ? 1 : 0;
        c = Mix(c, Rgb(0xC8C48A), 0.8 * blot * keep * (1 - SmoothStep(0.6, 0.8, v)));
        c *= float(0.94 + 0.08 * TileNoise(s * 4, v, 32, 2, 0.5, 64));
        // A pale line along the side of the head.
        c = Mix(c, Rgb(0xD8D49A), 0.5 * (1 - SmoothStep(0.0, 0.05, std::fabs(v - 0.42))) * (1 - SmoothStep(0.06, 0.14, s)));
        c.a = 1;
        return c;
    };
    d.paintEye = EyePainter(Rgb(0xB89A50), Rgb(0x3A3A18), 0.8);
    d.paintFin = [](FinKind kind, double a, double b) {
        // The ribbons are far longer than the tail fin, so they need many more rays to keep them
        // from looking stretched.
        const double rays = FinRays(a, kind == FinKind::Caudal ? 8 : 48, 0.35);
        D3DXCOLOR c = Mix(Rgb(0x6E7838), Rgb(0x46501E), rays * 0.5);
        c = Mix(c, Rgb(0xD8D090), 0.6 * SmoothStep(0.6, 0.95, b));
        return WithAlpha(c, MembraneAlpha(a, b, 0.85, 0.45, rays, int(kind) + 60));
    };

    FishAttributeBlock& at = d.attributes;
    at.fNormalSpeed = 0.25f;
    at.fMaxSpeed = 0.5f;
    at.fNormalWaveSize = 0.45f;
    at.fNormalFreq = 1.5f;
    at.fElasticity = 1.2f;
    at.fPivotFraction = 0.5f;
    at.fDragFactor = 0.2f;
    at.fSizeFactor = 1.0f;
    at.fPitchLimit = 0.35f;
    // The other species leave this at its initial value; this body is more than twice as long as
    // the next longest.
    at.SegmentCount = 14;
    return d;
}

}  // namespace

std::vector<FishDesign> DefaultFishDesigns()
{
    std::vector<FishDesign> designs;
    // The list runs in rising order of id, which is not the order in which the functions are
    // defined. Each call builds its designs afresh, so a caller may change them freely.
    designs.push_back(Angelfish());
    designs.push_back(Veiltail());
    designs.push_back(Puffer());
    designs.push_back(CardinalTetra());
    designs.push_back(TailSpotTetra());
    designs.push_back(RibbonEel());
    return designs;
}
