#include "content/species/FishModel.h"

#include "content/common/Shaping.h"
#include "content/common/TexturePainter.h"
#include "content/species/CreatureMesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The body's stations along its length and points around each.
constexpr int kStations = 30, kAround = 20;

// The body texture: the side from nose (left) to tail root, the dorsal line at the top and the belly
// at the bottom, inside a margin that repeats its edges, so that filtering across the texture's
// wrapped edges never brings the belly's colour onto the back; the eye's picture in the top right
// corner, square in texels.
constexpr TextureRegion kSide{0.02f, 0.03f, 0.78f, 0.97f};
constexpr float kEyeU0 = 0.8f;

// The point at station s and angle theta round the body (0 on the dorsal line, pi/2 on the right side).
D3DXVECTOR3 BodyPoint(const BodyProfile& body, float s, float theta)
{
    const float sx = std::sin(theta), cy = std::cos(theta);
    // A squarer section pushes the sides out toward the corners.
    const float p = 1 - 0.5f * body.squareness;
    const float ex = std::copysign(std::pow(std::fabs(sx), p), sx), ey = std::copysign(std::pow(std::fabs(cy), p), cy);
    const float half = cy >= 0 ? body.top(s) : body.bottom(s);
    return D3DXVECTOR3(body.width(s) * ex, body.centre(s) + half * ey, -s * body.length);
}

// Stations crowd toward the nose and the tail, where the body turns fastest.
float StationAt(int i) { return 0.5f * (1 - std::cos(kPi * float(i) / float(kStations))); }

// The lips: a row of vertices just below the side's middle line on each side. Shut, the strip between
// it and the middle line is a thin dark line; when the jaw drops it opens into the mouth's inside.
constexpr float kLip = 0.035f;

// The angles round the body: evenly spaced, with the lips' rows.
std::vector<float> RingAngles()
{
    std::vector<float> angles;
    for (int k = 0; k <= kAround; ++k) {
        const float theta = 2 * kPi * float(k) / float(kAround);
        if (k == 3 * kAround / 4)
            angles.push_back(theta - kLip);
        angles.push_back(theta);
        if (k == kAround / 4)
            angles.push_back(theta + kLip);
    }
    return angles;
}

// The body from nose to tail; the vertices of the lower jaw, in front of the mouth's corner and below
// the lips, go to jaw.
void AddBody(MeshBuilder& mesh, const BodyProfile& body, const MouthDesign& mouth, std::vector<uint32_t>& jaw)
{
    const std::vector<float> angles = RingAngles();
    const uint32_t first = mesh.VertexCount(), stride = uint32_t(angles.size());
    for (int i = 0; i <= kStations; ++i) {
        const float s = StationAt(i);
        for (float theta : angles) {
            // The rings at the nose and at the tail's end are single points.
            const D3DXVECTOR3 p = (i == 0 || i == kStations) ? D3DXVECTOR3(0, body.centre(s), -s * body.length)
                                                               : BodyPoint(body, s, theta);
            const float v = theta <= kPi ? theta / kPi : 2 - theta / kPi;
            const uint32_t index = mesh.AddVertex(p, kSide.u0 + (kSide.u1 - kSide.u0) * s, kSide.v0 + (kSide.v1 - kSide.v0) * v);
            if (i > 0 && s <= mouth.s && theta > kPi / 2 + kLip / 2 && theta < 3 * kPi / 2 - kLip / 2)
                jaw.push_back(index);
        }
    }
    for (int i = 0; i < kStations; ++i)
        for (uint32_t k = 0; k + 1 < stride; ++k) {
            const uint32_t a = first + uint32_t(i) * stride + k, b = a + 1, c = b + stride, d = a + stride;
            if (i == 0)
                mesh.AddTriangle(a, c, d);
            else if (i == kStations - 1)
                mesh.AddTriangle(a, b, c);
            else
                mesh.AddQuad(a, b, c, d);
        }
    mesh.ComputeNormals(first, mesh.VertexCount());
}

// Where the right eye's centre sits: on the side of the head at its height, sunk by (1 - bulge) of
// its radius.
D3DXVECTOR3 EyeCentre(const BodyProfile& body, const EyeDesign& eye)
{
    const float y = body.centre(eye.s) + eye.height * body.top(eye.s);
    float lo = 0, hi = kPi;
    for (int i = 0; i < 40; ++i) {
        const float mid = 0.5f * (lo + hi);
        (BodyPoint(body, eye.s, mid).y > y ? lo : hi) = mid;
    }
    const D3DXVECTOR3 side = BodyPoint(body, eye.s, 0.5f * (lo + hi));
    return D3DXVECTOR3(side.x - (1 - eye.bulge) * eye.radius, y, side.z);
}

}  // namespace

std::unique_ptr<SpeciesModel> BuildFish(const FishDesign& design)
{
    auto model = std::make_unique<SpeciesModel>();
    model->id = design.id;
    model->name = design.name;
    model->attributes = design.attributes;
    // The eye's picture is square in texels.
    const float eyeV1 = (1 - kEyeU0) * float(design.bodyWidth) / float(design.bodyHeight);
    const TextureRegion eyeRegion{kEyeU0, 0, 1, eyeV1};

    MeshBuilder mesh;
    mesh.BeginSubset(kBodyMaterial);
    std::vector<uint32_t> jaw, eyes;
    AddBody(mesh, design.body, design.mouth, jaw);
    const D3DXVECTOR3 eye = EyeCentre(design.body, design.eye);
    for (float side : {1.f, -1.f}) {
        const uint32_t first = AddEyeball(mesh, D3DXVECTOR3(eye.x * side, eye.y, eye.z), design.eye.radius, side, eyeRegion);
        for (uint32_t i = first; i < mesh.VertexCount(); ++i)
            eyes.push_back(i);
    }
    mesh.BeginSubset(kFinsMaterial);
    std::vector<FinVertices> fins;
    for (const FinDesign& fin : design.fins)
        fins.push_back(AddFin(mesh, fin));

    // The box centred on the origin, so that the spine and the placement see the whole fish.
    const AxisBox box = mesh.Bounds();
    const D3DXVECTOR3 shift = -(box.min + box.max) * 0.5f;
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, shift.x, shift.y, shift.z);
    mesh.Transform(move);

    model->root.name = "TW" + std::to_string(design.id);
    if (!FillCreatureNode(model->root, mesh, BodyTextureName(design.id), FinsTextureName(design.id),
                          [](uint32_t, CreatureVertex&) {}))
        return nullptr;

    MovingSets moving(*model, mesh);
    // The jaw drops about its corners in short gulps: shut (the raised angle) for most of each beat,
    // open at its ends. The hinge lies a hair right of the middle, so that it opens downward.
    const BodyProfile& body = design.body;
    const float s = design.mouth.s;
    HingeParams gulp;
    gulp.axis = 0;
    gulp.frequency = design.mouth.beats;
    gulp.waveNumber = 0;
    gulp.restUp = gulp.restDown = -design.mouth.gape;
    gulp.raisedUp = gulp.raisedDown = 0;
    moving.Hinge("mo", jaw, gulp, D3DXVECTOR3(0.001f, body.centre(s) - 0.2f * body.bottom(s), -s * body.length) + shift);
    moving.Eyes(eyes, design.eye.turning);
    for (size_t f = 0; f < design.fins.size(); ++f) {
        const FinDesign& fin = design.fins[f];
        if (fin.beat)
            moving.PectoralBeat(fin, fins[f], shift);
        if (fin.wave)
            moving.Ripple(fin.waveName, fins[f].right, *fin.wave);
    }
    // The mouth's inside, on the strip between the middle line and the lips, in front of its corners.
    const double lipV = 0.5 + kLip / kPi, mouthS = design.mouth.s;
    auto side = [&](double u, double v) {
        const double inside = (1 - SmoothStep(mouthS * 0.8, mouthS * 1.1, u)) *
                              (1 - SmoothStep(0.0, 0.012, std::max(0.495 - v, v - lipV - 0.004)));
        return Mix(design.paintBody(u, v), Rgb(0x3A1410), inside);
    };
    AddCreatureTextures(*model, design.bodyWidth, design.bodyHeight,
                        {{kSide, side},
                         {eyeRegion, [&](double u, double v) { return design.paintEye(u, v); }}},
                        design.finSlotWidth, design.finHeight, design.paintFin);
    return model;
}
