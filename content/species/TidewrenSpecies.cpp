#include "content/species/TidewrenSpecies.h"

#include "content/common/Shaping.h"
#include "content/common/TexturePainter.h"
#include "content/species/SpeciesLooks.h"
#include "content/species/SpeciesShapes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// A cosine of the way round a tube from its back (u = 0): 1 on the back, -1 on the belly.
double Round(double u) { return std::cos(2 * 3.14159265358979 * u); }

TidewrenDesign OchreTidewren()
{
    TidewrenDesign d;
    d.id = 10103;
    d.kind = 1;
    d.name = "Ochre tidewren";
    // Drawn with the tail's tip 0.045 ahead of the origin, then moved back so that it lies straight
    // below it.
    auto at = [](float y, float z) { return D3DXVECTOR3(0, y, z - 0.045f); };
    TidewrenSkeleton& k = d.skeleton;
    k.joints[0] = at(0.22f, 0.02f);    // B01, the chest
    k.joints[1] = at(0.41f, -0.07f);   // B02, the neck
    k.joints[2] = at(0.54f, -0.085f);  // B03, the nape, where the head turns
    k.joints[3] = at(0.6f, 0.09f);     // B04, the snout's root
    k.joints[4] = at(-0.22f, -0.04f);  // T01
    k.joints[5] = at(-0.42f, -0.075f); // T02
    k.joints[6] = at(-0.6f, -0.062f);  // T03
    k.joints[7] = at(-0.67f, 0.045f);  // T04, the tip
    k.snoutTip = at(0.583f, 0.29f);

    // From the front of the head back over the crown, down the neck, out over the pot belly and down
    // the tail, which curls forward and up at its end.
    d.body.path = {at(0.61f, 0.1f),    at(0.645f, 0.03f),   at(0.625f, -0.045f), at(0.54f, -0.09f),
                   at(0.43f, -0.075f), at(0.31f, -0.01f),   at(0.16f, 0.055f),   at(0, 0.045f),
                   at(-0.14f, -0.015f), at(-0.28f, -0.055f), at(-0.43f, -0.075f), at(-0.56f, -0.07f),
                   at(-0.66f, -0.045f), at(-0.735f, 0),     at(-0.755f, 0.06f),  at(-0.72f, 0.1f),
                   at(-0.675f, 0.085f), at(-0.67f, 0.045f)};
    d.body.halfSize = {{0.034f, 0.045f}, {0.05f, 0.074f},  {0.05f, 0.07f},   {0.036f, 0.052f}, {0.039f, 0.056f},
                       {0.054f, 0.09f},  {0.068f, 0.13f},  {0.068f, 0.13f},  {0.054f, 0.095f}, {0.04f, 0.062f},
                       {0.03f, 0.045f},  {0.023f, 0.034f}, {0.018f, 0.026f}, {0.015f, 0.021f}, {0.012f, 0.017f},
                       {0.01f, 0.013f},  {0.008f, 0.01f},  {0.004f, 0.005f}};
    d.body.stations = 52;
    d.body.around = 14;
    d.body.squareness = 0.35f;
    d.snout.path = {at(0.605f, 0.05f), at(0.598f, 0.14f), at(0.59f, 0.23f), at(0.583f, 0.29f)};
    d.snout.halfSize = {{0.026f, 0.032f}, {0.018f, 0.024f}, {0.017f, 0.022f}, {0.02f, 0.025f}};
    d.snout.stations = 10;
    d.snout.around = 10;
    d.eyeCentre = at(0.64f, 0.045f) + D3DXVECTOR3(0.044f, 0, 0);
    d.eyeRadius = 0.027f;
    // The crown on top of the head.
    TubeDesign crown;
    crown.path = {at(0.64f, -0.02f), at(0.7f, -0.03f), at(0.725f, -0.02f)};
    crown.halfSize = {{0.026f, 0.032f}, {0.018f, 0.022f}, {0.021f, 0.024f}};
    crown.stations = 6;
    crown.around = 10;
    crown.squareness = 0.6f;
    d.knobs = {crown};
    d.gaze.largestYaw = 0.45f;
    d.gaze.largestRoll = 0.3f;
    d.gaze.shortestGaze = 0.4f;
    d.gaze.longestGaze = 2.0f;

    // The dorsal fin on the back of the trunk flutters; the small fins behind the head beat fast.
    FinDesign dorsal;
    dorsal.kind = FinKind::Dorsal;
    dorsal.base = [at](float a) { return at(0.07f - 0.19f * a, -0.06f - 0.04f * a); };
    dorsal.tip = SmoothPath({at(0.085f, -0.14f), at(0.005f, -0.19f), at(-0.085f, -0.19f), at(-0.145f, -0.135f)});
    dorsal.columns = 8;
    dorsal.rows = 3;
    dorsal.wave = FinRipple(1, 2, -1, 0.012f, 28, 4);
    dorsal.waveName = "dofin";
    FinDesign pectoral;
    pectoral.kind = FinKind::Pectoral;
    pectoral.paired = true;
    const D3DXVECTOR3 right(1, 0, 0);
    pectoral.base = [at, right](float a) { return at(0.565f - 0.05f * a, -0.03f - 0.015f * a) + right * 0.032f; };
    pectoral.tip = SmoothPath({at(0.575f, -0.075f) + right * 0.052f, at(0.54f, -0.09f) + right * 0.06f,
                               at(0.505f, -0.075f) + right * 0.052f});
    pectoral.columns = 4;
    pectoral.rows = 2;
    pectoral.beat = FinBeat(4.0f, 25, 15);
    d.fins = {dorsal, pectoral};

    d.paintBody = [](double u, double v) {
        const double side = Round(u);
        D3DXCOLOR c = Mix(Rgb(0xE0B456), Rgb(0xA86E1C), 0.5 + 0.5 * side);
        const double n = TileNoise(u, v * 4, 8, 3, 0.5, 101);
        c *= float(0.93 + 0.1 * n);
        // The bony rings, a ridge every few hundredths of the length, and broad dark bands.
        const double rings = Stripes(v, 46, 0.22, 0.1);
        c *= float(1 - 0.22 * rings);
        const double bandWarp = 0.01 * TileNoise(u * 2, v * 2, 6, 2, 0.5, 102);
        const double bands = Stripes(v + bandWarp, 11, 0.32, 0.12) * SmoothStep(0.12, 0.2, v);
        c = Mix(c, Rgb(0x4E3010), 0.72 * bands);
        // Pale flecks, and a dark line back from the eye.
        c = Mix(c, Rgb(0xF4E4B8), 0.7 * Spots(u, v * 4, 28, 0.18, 0.35, 103));
        c = Mix(c, Rgb(0x3A240C), 0.6 * (1 - SmoothStep(0.01, 0.03, std::fabs(v - 0.07))) * (1 - SmoothStep(0.1, 0.25, std::fabs(side))));
        c.a = 1;
        return c;
    };
    d.paintSnout = [](double u, double v) {
        D3DXCOLOR c = Mix(Rgb(0xD8A84A), Rgb(0xA06A1C), 0.5 - 0.5 * Round(u));
        c = Mix(c, Rgb(0x4E3010), 0.6 * Stripes(v, 4, 0.3, 0.1));
        c = Mix(c, Rgb(0x2A1808), SmoothStep(0.85, 1.0, v));
        c.a = 1;
        return c;
    };
    d.paintEye = EyePainter(Rgb(0xC89A3A), Rgb(0x3A2A10), 0.8);
    d.paintFin = [](FinKind kind, double a, double b) {
        const double rays = FinRays(a, kind == FinKind::Dorsal ? 18 : 8, 0.3);
        D3DXCOLOR c = Mix(Rgb(0xE8C070), Rgb(0xB08030), rays * 0.5);
        // A dark stripe near the dorsal fin's edge.
        const double stripe = kind == FinKind::Dorsal ? 1 - SmoothStep(0.04, 0.09, std::fabs(b - 0.72)) : 0;
        c = Mix(c, Rgb(0x3A2008), 0.7 * stripe);
        return WithAlpha(c, std::max(MembraneAlpha(a, b, 0.55, 0.3, rays, 110 + int(kind)), 0.7 * stripe));
    };

    d.attributes.fNormalSpeed = 0.3f;
    d.attributes.fMaxSpeed = 0.5f;
    d.attributes.fSizeFactor = 1.0f;
    return d;
}

// A leafy flap: from a short root on the body at root (spread along the body by stalk), reaching
// out along direction to a broad tip; a pair mirrored about the body's middle unless single. It
// ripples in the water from its root.
FinDesign Leaf(FinKind kind, const D3DXVECTOR3& root, const D3DXVECTOR3& stalk, const D3DXVECTOR3& direction,
               float length, float width, bool single, const std::string& name)
{
    FinDesign leaf;
    leaf.kind = kind;
    leaf.paired = !single;
    D3DXVECTOR3 d;
    D3DXVec3Normalize(&d, &direction);
    // Across the leaf: square to its direction, in the body's side plane where it can be.
    D3DXVECTOR3 across;
    const D3DXVECTOR3 side(1, 0, 0);
    D3DXVec3Cross(&across, &d, &side);
    if (D3DXVec3LengthSq(&across) < 1e-6f)
        across = D3DXVECTOR3(0, 1, 0);
    D3DXVec3Normalize(&across, &across);
    leaf.base = [=](float a) { return root + stalk * (a - 0.5f); };
    leaf.tip = [=](float a) { return root + d * length + across * (width * (a - 0.5f)); };
    leaf.sag = [=](float a, float b) { return side * (0.02f * std::sin(3.14159f * b) * (a - 0.5f)); };
    leaf.columns = 3;
    leaf.rows = 4;
    leaf.bothFaces = true;
    leaf.normalLift = 0.8f;
    const bool up = d.y > 0;
    leaf.wave = FinRipple(1, 1, up ? 1.f : -1.f, 0.018f, 2.4f, 1.0f);
    leaf.waveName = name;
    return leaf;
}

TidewrenDesign LeafyTidewren()
{
    TidewrenDesign d;
    d.id = 10109;
    d.kind = 2;
    d.name = "Leafy tidewren";
    auto at = [](float y, float z) { return D3DXVECTOR3(0, y, z); };
    TidewrenSkeleton& k = d.skeleton;
    k.joints[0] = at(0.18f, -0.01f);   // B01, the chest
    k.joints[1] = at(0.34f, -0.05f);   // B02, the neck
    k.joints[2] = at(0.45f, -0.045f);  // B03, the nape
    k.joints[3] = at(0.5f, 0.1f);      // B04, the snout's root
    k.joints[4] = at(-0.16f, -0.07f);  // T01
    k.joints[5] = at(-0.38f, -0.12f);  // T02
    k.joints[6] = at(-0.6f, -0.1f);    // T03
    k.joints[7] = at(-0.8f, 0);        // T04, the tip, straight below the origin
    k.snoutTip = at(0.48f, 0.38f);

    // A slim body, the tail hanging in a long gentle curve.
    d.body.path = {at(0.5f, 0.12f),   at(0.52f, 0.05f),   at(0.5f, -0.01f),   at(0.44f, -0.04f),
                   at(0.34f, -0.05f), at(0.22f, -0.02f),  at(0.08f, 0),       at(-0.06f, -0.03f),
                   at(-0.2f, -0.08f), at(-0.36f, -0.12f), at(-0.52f, -0.12f), at(-0.66f, -0.08f),
                   at(-0.76f, -0.03f), at(-0.8f, 0)};
    d.body.halfSize = {{0.024f, 0.03f},  {0.034f, 0.05f},  {0.033f, 0.046f}, {0.026f, 0.035f}, {0.028f, 0.04f},
                       {0.036f, 0.055f}, {0.04f, 0.065f},  {0.037f, 0.058f}, {0.03f, 0.044f},  {0.022f, 0.032f},
                       {0.016f, 0.022f}, {0.011f, 0.015f}, {0.007f, 0.009f}, {0.003f, 0.004f}};
    d.body.stations = 44;
    d.body.around = 12;
    d.body.squareness = 0.3f;
    d.snout.path = {at(0.505f, 0.07f), at(0.5f, 0.17f), at(0.49f, 0.27f), at(0.48f, 0.38f)};
    d.snout.halfSize = {{0.018f, 0.024f}, {0.011f, 0.014f}, {0.01f, 0.013f}, {0.012f, 0.015f}};
    d.snout.stations = 12;
    d.snout.around = 8;
    d.eyeCentre = at(0.53f, 0.06f) + D3DXVECTOR3(0.03f, 0, 0);
    d.eyeRadius = 0.019f;
    d.gaze.largestYaw = 0.4f;
    d.gaze.shortestGaze = 0.5f;
    d.gaze.longestGaze = 2.5f;

    FinDesign dorsal;
    dorsal.kind = FinKind::Dorsal;
    dorsal.base = [at](float a) { return at(0.04f - 0.16f * a, -0.06f - 0.04f * a); };
    dorsal.tip = SmoothPath({at(0.05f, -0.11f), at(-0.02f, -0.145f), at(-0.1f, -0.15f), at(-0.14f, -0.12f)});
    dorsal.columns = 6;
    dorsal.rows = 2;
    dorsal.wave = FinRipple(1, 2, -1, 0.01f, 24, 4);
    dorsal.waveName = "dofin";
    FinDesign pectoral;
    pectoral.kind = FinKind::Pectoral;
    pectoral.paired = true;
    const D3DXVECTOR3 right(1, 0, 0);
    pectoral.base = [at, right](float a) { return at(0.47f - 0.04f * a, -0.03f - 0.01f * a) + right * 0.024f; };
    pectoral.tip = SmoothPath({at(0.48f, -0.07f) + right * 0.04f, at(0.45f, -0.08f) + right * 0.046f,
                               at(0.42f, -0.065f) + right * 0.04f});
    pectoral.columns = 3;
    pectoral.rows = 2;
    pectoral.beat = FinBeat(3.5f, 25, 15);
    d.fins = {dorsal, pectoral};
    // The leaves: up from the head and back, down from the chest and belly, out from the tail.
    const D3DXVECTOR3 along(0, 0, 0.03f), down(0, -0.03f, 0);
    struct LeafSpec {
        FinKind kind;
        float y, z;
        D3DXVECTOR3 direction;
        float length, width;
        bool single;
    } leaves[] = {
        {FinKind::Caudal, 0.58f, -0.02f, {0.2f, 1, -0.5f}, 0.15f, 0.11f, true},
        {FinKind::Anal, 0.45f, -0.07f, {0.5f, 1, -0.7f}, 0.2f, 0.15f, false},
        {FinKind::Caudal, 0.22f, -0.07f, {0.5f, 1, -0.7f}, 0.28f, 0.19f, false},
        {FinKind::Anal, 0.0f, -0.08f, {0.5f, 1, -0.9f}, 0.26f, 0.18f, false},
        {FinKind::Pelvic, 0.15f, 0.07f, {0.5f, -1, 0.4f}, 0.24f, 0.16f, false},
        {FinKind::Caudal, -0.06f, 0.04f, {0.5f, -1, 0.2f}, 0.22f, 0.15f, false},
        {FinKind::Anal, -0.28f, -0.12f, {0.6f, -0.5f, -1}, 0.2f, 0.14f, false},
        {FinKind::Pelvic, -0.46f, -0.14f, {0.6f, -0.3f, -1}, 0.18f, 0.12f, false},
        {FinKind::Caudal, -0.62f, -0.11f, {0.6f, -0.2f, -1}, 0.15f, 0.1f, false},
        {FinKind::Pelvic, 0.49f, 0.3f, {0.3f, -1, 0.2f}, 0.09f, 0.07f, false},
    };
    int n = 0;
    for (const LeafSpec& l : leaves) {
        const D3DXVECTOR3 root = at(l.y, l.z) + (l.single ? D3DXVECTOR3(0, 0, 0) : right * 0.015f);
        d.fins.push_back(Leaf(l.kind, root, l.direction.y > 0 ? along : down, l.direction, l.length, l.width, l.single,
                              "leaf" + std::to_string(++n)));
    }

    d.paintBody = [](double u, double v) {
        // Golden brown, darker along the back, fine violet-grey bars and pale spots on the flanks.
        const double side = Round(u);
        D3DXCOLOR c = Mix(Rgb(0xE0B050), Rgb(0x9A6A28), 0.5 + 0.5 * side);
        c *= float(0.92 + 0.12 * TileNoise(u, v * 4, 8, 3, 0.5, 121));
        c = Mix(c, Rgb(0x7A6A8A), 0.55 * Stripes(v, 18, 0.14, 0.08) * SmoothStep(0.1, 0.2, v));
        c = Mix(c, Rgb(0xFFF0C8), 0.85 * Spots(u, v * 4, 20, 0.22, 0.5, 122) * (1 - SmoothStep(0.3, 0.8, std::fabs(side))));
        c.a = 1;
        return c;
    };
    d.paintSnout = [](double u, double v) {
        D3DXCOLOR c = Mix(Rgb(0xE0B860), Rgb(0x9A6A28), 0.5 - 0.5 * Round(u));
        c = Mix(c, Rgb(0x7A6A8A), 0.45 * Stripes(v, 7, 0.2, 0.1));
        c = Mix(c, Rgb(0x3A2A10), SmoothStep(0.88, 1.0, v));
        c.a = 1;
        return c;
    };
    d.paintEye = EyePainter(Rgb(0xB08A3A), Rgb(0x5A4A20), 0.8);
    d.paintFin = [](FinKind kind, double a, double b) {
        if (kind == FinKind::Dorsal || kind == FinKind::Pectoral) {
            const double rays = FinRays(a, kind == FinKind::Dorsal ? 16 : 8, 0.3);
            const D3DXCOLOR c = Mix(Rgb(0xE0D8A8), Rgb(0xA09860), rays * 0.5);
            return WithAlpha(c, MembraneAlpha(a, b, 0.45, 0.22, rays, 130 + int(kind)));
        }
        // A leaf: a stalk opening into lobes, veined, brown-green and paler at its edges.
        const int slot = int(kind);
        const double lobes = 1 - 0.4 * std::fabs(std::sin(3.14159 * (2.5 + 0.5 * slot) * b));
        const double half = b < 0.18 ? 0.1 + 0.4 * b : (0.18 + 0.3 * std::sin(3.14159 * std::min(b, 1.0))) * lobes + 0.08;
        const double off = std::fabs(a - 0.5) + 0.03 * TileNoise(a, b, 8, 2, 0.5, 140 + slot);
        const double inside = 1 - SmoothStep(half - 0.03, half, off);
        D3DXCOLOR c = Mix(Rgb(0x7A9A2A), Rgb(0xB8A040), TileNoise(a, b, 4, 2, 0.5, 150 + slot) * 0.5 + 0.5);
        c = Mix(c, Rgb(0xE8E0A0), 0.6 * SmoothStep(half * 0.6, half, off));
        const double vein = (1 - SmoothStep(0.0, 0.02, std::fabs(a - 0.5))) +
                            0.6 * (1 - SmoothStep(0.0, 0.02, std::fabs(std::fmod(b * 5 + std::fabs(a - 0.5) * 3, 1.0) - 0.5) * 0.2));
        c = Mix(c, Rgb(0x4A4A18), 0.5 * std::min(vein, 1.0) * inside);
        return WithAlpha(c, inside * (0.95 - 0.3 * SmoothStep(0.5, 1.0, b)));
    };

    d.attributes.fNormalSpeed = 0.25f;
    d.attributes.fMaxSpeed = 0.4f;
    d.attributes.fSizeFactor = 1.0f;
    return d;
}

}  // namespace

std::vector<TidewrenDesign> DefaultTidewrenDesigns()
{
    std::vector<TidewrenDesign> designs;
    designs.push_back(OchreTidewren());
    designs.push_back(LeafyTidewren());
    return designs;
}
