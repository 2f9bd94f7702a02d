/*
 * Makes a small skinned tidewren and its animation sets from numbers alone, so that tests need no
 * content files for them. One table of joints drives it all: the tube of the body is swept along
 * it, the bones sit on it, and the poses turn about it. MakeModel builds the mesh in three parts,
 * joins them into one node with skin and textures, writes that to an archive and loads it back
 * through the mesh cache. MakeSet samples a named pose over time into keys, and FillPool gathers
 * the sets a kind may use.
 */
#include "tests/aquarium/TidewrenRig.h"

#include "content/common/ArchiveBuilder.h"
#include "content/common/DdsWriter.h"
#include "content/common/TexturePainter.h"
#include "core/Blob.h"
#include "core/DataStream.h"
#include "core/PackFile.h"
#include "models/ANAnimSet.h"
#include "models/MeshCache.h"
#include "models/ModelWriter.h"
#include "models/PointSet.h"
#include "models/PointSetList.h"
#include "models/SkinData.h"
#include "tests/models/ModelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace tw::test::TidewrenRig {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The layout has to match kFvf: position 12 bytes, two weights 8, four bone slots 4, normal 12 and
// texture coordinates 8, which makes 44. In that format the last of the three blend values holds
// the slots, so two weights are stored.
struct RigVertex {
    float x, y, z;
    float w0, w1;  // the third weight is what they leave
    uint8_t slots[4];
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(RigVertex) == 44);
constexpr DWORD kFvf = D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1;

// The frames in chain order, tail tip to head; a bone's index in the skin is its place here.
enum Bone { T04, T03, T02, T01, B01, B02, B03, B04, kBoneCount };
const char* const kBoneNames[kBoneCount] = {"T04", "T03", "T02", "T01", "B01", "B02", "B03", "B04"};
// Two chains hang from the model root, the tail from T01 and the trunk from B01, so bending the
// trunk does not move the tail.
constexpr int kParent[kBoneCount] = {T03, T02, T01, -1, -1, B01, B02, B03};  // -1: the model root

// The centreline at rest (x = 0) through the joints, with the body's radius and the chain coordinate
// that picks the bones (the joint's index; the two poles lie beyond the end joints).
struct CentrePoint {
    float y, z, radius, chain;
};
const CentrePoint kCentre[] = {
    {-0.74f, 0.00f, 0.000f, -0.2f},  // the tail's tip
    {-0.72f, 0.00f, 0.012f, 0.f},  {-0.52f, -0.05f, 0.028f, 1.f}, {-0.30f, -0.07f, 0.048f, 2.f},
    {-0.08f, -0.03f, 0.085f, 3.f}, {0.15f, 0.04f, 0.160f, 4.f},  {0.42f, 0.03f, 0.130f, 5.f},
    {0.60f, -0.03f, 0.075f, 6.f},  {0.72f, 0.03f, 0.095f, 7.f},
    {0.84f, 0.02f, 0.000f, 7.6f},  // the crown
};
constexpr int kCentreCount = int(std::size(kCentre));
constexpr float kBottom = -0.74f, kTop = 0.84f;

// The first row of the table is the tail's pole, not a joint, hence the + 1: T04, bone 0, is at
// (0, -0.72, 0).
D3DXVECTOR3 JointPosition(int bone) { return {0.f, kCentre[bone + 1].y, kCentre[bone + 1].z}; }

// The joint seen from its parent. No bone is turned at rest, so a plain difference is enough: T03
// is (0, -0.22, 0.02) from T02.
D3DXVECTOR3 LocalOffset(int bone)
{
    const D3DXVECTOR3 parent = kParent[bone] < 0 ? D3DXVECTOR3(0.f, 0.f, 0.f) : JointPosition(kParent[bone]);
    return JointPosition(bone) - parent;
}

// A cubic that passes through b at t = 0 and c at t = 1, with a and d shaping the slope at the two
// ends.
float CatmullRom(float a, float b, float c, float d, float t)
{
    return 0.5f * (2.f * b + (c - a) * t + (2.f * a - 5.f * b + 4.f * c - d) * t * t + (3.f * b - a - 3.f * c + d) * t * t * t);
}

// The centreline at s, 0 at the tail's tip to kCentreCount - 1 at the crown.
CentrePoint CentreAt(float s)
{
    // The last span is closed at its far end: s = 9 gives i = 8 and t = 1, which keeps i + 1
    // inside the table of ten rows.
    const int i = std::clamp(int(std::floor(s)), 0, kCentreCount - 2);
    const float t = s - float(i);
    const CentrePoint& a = kCentre[std::max(i - 1, 0)];
    const CentrePoint& b = kCentre[i];
    const CentrePoint& c = kCentre[i + 1];
    const CentrePoint& d = kCentre[std::min(i + 2, kCentreCount - 1)];
    // The cubic can swing below zero near a pole, so the radius is held at zero or more. The chain
    // coordinate runs straight between rows, which keeps it rising evenly for the bone weights.
    return {CatmullRom(a.y, b.y, c.y, d.y, t), CatmullRom(a.z, b.z, c.z, d.z, t),
            std::max(0.f, CatmullRom(a.radius, b.radius, c.radius, d.radius, t)), b.chain + (c.chain - b.chain) * t};
}

// Up to three bones and their weights (summing to 1) for a chain coordinate: a tent of 1.5 joints.
struct Influences {
    std::array<int, 3> bone{};
    std::array<float, 3> weight{};
};
// Weights fall off with distance from the joint and are then scaled to sum to 1. At chain 3.25 the
// bones 3, 4 and 2 get 0.833, 0.5 and 0.167, which become 0.556, 0.333 and 0.111. Only bones from
// first to last are considered, so a part can keep to its own palette; a coordinate out of reach
// of them all goes wholly to the nearer end.
Influences InfluencesAt(float chain, int first, int last)
{
    std::vector<std::pair<float, int>> found;
    for (int bone = first; bone <= last; ++bone) {
        const float w = 1.f - std::fabs(chain - float(bone)) / 1.5f;
        if (w > 0.f)
            found.push_back({w, bone});
    }
    if (found.empty())
        found.push_back({1.f, chain < float(first) ? first : last});
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    found.resize(std::min<size_t>(found.size(), 3));
    float sum = 0.f;
    for (const auto& f : found)
        sum += f.first;
    Influences result;
    for (size_t k = 0; k < 3; ++k) {
        // An unused place repeats the strongest bone with no weight, because AddVertex looks up
        // all three bones in the palette.
        result.bone[k] = k < found.size() ? found[k].second : found[0].second;
        result.weight[k] = k < found.size() ? found[k].first / sum : 0.f;
    }
    return result;
}

// One subset's part of the mesh: its vertices, its triangles and the bones of its palette.
struct Part {
    std::vector<RigVertex> vertices;
    std::vector<Influences> influences;
    std::vector<uint16_t> indices;  // into vertices
    std::vector<int> palette;       // bone of each slot
};

// The vertex stores the bone's place in the part's palette, not the bone's own number: with the
// palette B04, B03, B02 a vertex on B03 gets slot 1. The bone numbers are kept in influences at
// the same index, for the skin that MakeModel fills in later. The normal may come in at any length
// but zero.
void AddVertex(Part& part, const D3DXVECTOR3& p, const D3DXVECTOR3& n, float u, float v, const Influences& in)
{
    RigVertex vertex = {};
    vertex.x = p.x;
    vertex.y = p.y;
    vertex.z = p.z;
    D3DXVECTOR3 normal;
    D3DXVec3Normalize(&normal, &n);
    vertex.nx = normal.x;
    vertex.ny = normal.y;
    vertex.nz = normal.z;
    vertex.u = u;
    vertex.v = v;
    vertex.w0 = in.weight[0];
    vertex.w1 = in.weight[1];
    for (int k = 0; k < 3; ++k) {
        const auto slot = std::find(part.palette.begin(), part.palette.end(), in.bone[k]);
        EXPECT_NE(slot, part.palette.end()) << "bone " << in.bone[k] << " is not in the palette";
        vertex.slots[k] = uint8_t(slot - part.palette.begin());
    }
    part.vertices.push_back(vertex);
    part.influences.push_back(in);
}

// A triangle wound clockwise seen from the side its vertices' normals face; slivers are left out.
void AddTriangle(Part& part, uint16_t a, uint16_t b, uint16_t c)
{
    const RigVertex &va = part.vertices[a], &vb = part.vertices[b], &vc = part.vertices[c];
    const D3DXVECTOR3 pa(va.x, va.y, va.z), pb(vb.x, vb.y, vb.z), pc(vc.x, vc.y, vc.z);
    D3DXVECTOR3 face;
    const D3DXVECTOR3 ab = pb - pa, ac = pc - pa;
    D3DXVec3Cross(&face, &ab, &ac);
    // Quads that touch a pole have two corners in one place, so one of their triangles has no area
    // and is dropped.
    if (D3DXVec3LengthSq(&face) < 1e-12f)
        return;
    // The callers need not care about corner order: a face that points against its vertices'
    // normals has two corners swapped. The materials cull counter-clockwise faces, so a wrong turn
    // would leave a hole.
    const D3DXVECTOR3 normal(va.nx + vb.nx + vc.nx, va.ny + vb.ny + vc.ny, va.nz + vb.nz + vc.nz);
    if (D3DXVec3Dot(&face, &normal) >= 0.f)
        part.indices.insert(part.indices.end(), {a, b, c});
    else
        part.indices.insert(part.indices.end(), {a, c, b});
}

// Rings of `around` + 1 vertices (the seam twice, for the texture) joined into a tube.
void JoinRings(Part& part, uint16_t first, int rings, int around)
{
    const int perRing = around + 1;
    for (int r = 0; r + 1 < rings; ++r)
        for (int j = 0; j < around; ++j) {
            const auto at = [&](int ring, int k) { return uint16_t(first + ring * perRing + k); };
            AddTriangle(part, at(r, j), at(r, j + 1), at(r + 1, j + 1));
            AddTriangle(part, at(r, j), at(r + 1, j + 1), at(r + 1, j));
        }
}

constexpr int kAround = 16;
constexpr int kRingsPerSpan = 5;
// Between the end joints s is the chain coordinate plus 1, so the body and the head meet at s =
// 7.4.
constexpr float kHeadFrom = 6.4f;  // chain coordinate where the head's subset begins

// The body's tube from s0 to s1 of the centreline: an ellipse narrower across than deep.
void AddTube(Part& part, float s0, float s1, int firstBone, int lastBone)
{
    const uint16_t first = uint16_t(part.vertices.size());
    // Five rings for each span of the centreline, plus one to close the end, and never fewer than
    // two. The head, 1.6 spans long, gets 9 rings of 17 vertices.
    const int rings = std::max(2, int(std::ceil((s1 - s0) * kRingsPerSpan)) + 1);
    for (int r = 0; r < rings; ++r) {
        const float s = s0 + (s1 - s0) * float(r) / float(rings - 1);
        const CentrePoint c = CentreAt(s), ahead = CentreAt(std::min(s + 0.01f, float(kCentreCount - 1))),
                          behind = CentreAt(std::max(s - 0.01f, 0.f));
        // Both tubes have a ring at the split. At chain 6.4 the bones in reach are B02, B03 and
        // B04, all within the head's range, so the two rings get the same weights and the seam
        // stays shut when the neck bends.
        const Influences in = InfluencesAt(c.chain, firstBone, lastBone);
        for (int j = 0; j <= kAround; ++j) {
            const float theta = 2.f * kPi * float(j) / float(kAround);
            // Theta 0 points along +z, the belly side, and half a turn later comes the back;
            // BodyTexture shades by the same u.
            const float across = 0.72f * std::sin(theta), deep = std::cos(theta);
            const D3DXVECTOR3 p(c.radius * across, c.y, c.z + c.radius * deep);
            // The surface's normal from its two directions: around the ring and along the body.
            const D3DXVECTOR3 around(0.72f * c.radius * std::cos(theta), 0.f, -c.radius * std::sin(theta));
            const D3DXVECTOR3 along(across * (ahead.radius - behind.radius), ahead.y - behind.y,
                                    ahead.z - behind.z + deep * (ahead.radius - behind.radius));
            D3DXVECTOR3 n;
            D3DXVec3Cross(&n, &along, &around);
            const D3DXVECTOR3 outward(across, 0.f, deep);
            // At a pole both surface directions shrink to nothing and their cross product gives no
            // normal, so it is set to straight down at the tail and straight up at the crown.
            if (c.radius == 0.f)
                n = D3DXVECTOR3(0.f, s < 1.f ? -1.f : 1.f, 0.f);
            else if (D3DXVec3Dot(&n, &outward) < 0.f)
                n = -n;
            AddVertex(part, p, n, float(j) / float(kAround), (c.y - kBottom) / (kTop - kBottom), in);
        }
    }
    JoinRings(part, first, rings, kAround);
}

// The snout: a thin tube out of the head along +z, a little down, flared at the mouth; carried by
// "B04". Returns the vertex of its tip.
uint16_t AddSnout(Part& part)
{
    const D3DXVECTOR3 base(0.f, 0.70f, 0.04f), tip(0.f, 0.66f, 0.34f);
    D3DXVECTOR3 axis;
    const D3DXVECTOR3 span = tip - base;
    D3DXVec3Normalize(&axis, &span);
    const D3DXVECTOR3 side(1.f, 0.f, 0.f);
    D3DXVECTOR3 up;
    D3DXVec3Cross(&up, &axis, &side);
    const float at[] = {0.f, 0.35f, 0.7f, 0.88f, 0.96f};
    const float radius[] = {0.05f, 0.036f, 0.031f, 0.033f, 0.039f};
    Influences head;
    // The same bone fills all three places, so the lookup in the palette succeeds, and the two
    // empty weights are left out when the skin is filled.
    head.bone = {B04, B04, B04};
    head.weight = {1.f, 0.f, 0.f};
    const uint16_t first = uint16_t(part.vertices.size());
    for (int r = 0; r < 5; ++r)
        for (int j = 0; j <= kAround; ++j) {
            const float theta = 2.f * kPi * float(j) / float(kAround);
            const D3DXVECTOR3 radial = side * std::sin(theta) + up * std::cos(theta);
            // The v of 0.88 lies above the bands, which stop at 0.86, and below the eyes, which
            // begin near 0.90, so the snout takes plain skin colour.
            AddVertex(part, base + span * at[r] + radial * radius[r], radial, float(j) / float(kAround), 0.88f, head);
        }
    JoinRings(part, first, 5, kAround);
    // A single vertex closes the mouth end, fanned to the last ring. Its index is within this part
    // and still needs the part's base added.
    const uint16_t pole = uint16_t(part.vertices.size());
    AddVertex(part, tip, axis, 0.5f, 0.88f, head);
    const uint16_t last = uint16_t(first + 4 * (kAround + 1));
    for (int j = 0; j < kAround; ++j)
        AddTriangle(part, uint16_t(last + j), uint16_t(last + j + 1), pole);
    return pole;
}

// The dorsal fin on the back between "B01" and "B02", both sides.
void AddFin(Part& part)
{
    constexpr int kColumns = 8;
    // Back faces are culled, so the fin is two sheets with opposite normals, 0.008 apart.
    for (const float sideSign : {1.f, -1.f}) {
        const uint16_t first = uint16_t(part.vertices.size());
        for (int i = 0; i <= kColumns; ++i) {
            const float chain = 4.35f + 1.3f * float(i) / kColumns;
            const CentrePoint c = CentreAt(1.f + chain);
            const float height = 0.15f * std::sin(kPi * float(i) / kColumns) + 0.01f;
            const Influences in = InfluencesAt(chain, B01, B02);
            // The root sits at 0.9 of the radius, inside the tube, so no gap opens along the back.
            // The height rises from 0.01 at the ends to 0.16 in the middle.
            const D3DXVECTOR3 base(0.004f * sideSign, c.y, c.z - 0.9f * c.radius);
            const D3DXVECTOR3 top = base + D3DXVECTOR3(0.f, 0.3f * height, -height);
            const D3DXVECTOR3 normal(sideSign, 0.f, 0.f);
            AddVertex(part, base, normal, float(i) / kColumns, 0.f, in);
            AddVertex(part, top, normal, float(i) / kColumns, 1.f, in);
        }
        for (int i = 0; i < kColumns; ++i) {
            const auto at = [&](int column, int row) { return uint16_t(first + 2 * column + row); };
            AddTriangle(part, at(i, 0), at(i + 1, 0), at(i + 1, 1));
            AddTriangle(part, at(i, 0), at(i + 1, 1), at(i, 1));
        }
    }
}

Blob* BodyTexture()
{
    Image image(128, 128);
    // The same mapping from height to v as AddTube uses, which puts the eyes at about v = 0.94.
    const float eyeV = (0.75f - kBottom) / (kTop - kBottom);
    Paint(image, [eyeV](double u, double v) {
        const double shade = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * u);  // 0 on the belly, 1 on the back
        D3DXCOLOR colour = Mix(Rgb(0xE9C77A), Rgb(0x93601E), shade);
        const double grain = TileNoise(u, v, 8, 3, 0.5, 7);
        colour = Mix(colour, Rgb(0x6E4214), 0.18 * (grain + 1.0) / 2.0);
        const double bands = v < 0.86 ? Stripes(v, 15.0, 0.32, 0.12) * (0.35 + 0.5 * shade) : 0.0;
        colour = Mix(colour, Rgb(0x3C2410), bands);
        // An eye on either side of the head, dark with a pale rim.
        for (const double eyeU : {0.25, 0.75}) {
            const double du = (u - eyeU) * 2.2, dv = v - eyeV;
            const double d = std::sqrt(du * du + dv * dv);
            if (d < 0.045)
                colour = d < 0.028 ? Rgb(0x140C08) : Rgb(0xF0DCA0);
        }
        return colour;
    });
    return MakeDdsTexture(image, AlphaUse::Opaque, true, D3DFMT_X8R8G8B8);
}

Blob* FinTexture()
{
    Image image(64, 64);
    Paint(image, [](double u, double v) {
        D3DXCOLOR colour = Mix(Rgb(0xC98A2C), Rgb(0xF2D28A), v);
        // The rays run from root to edge and fade to half their strength on the way.
        return Mix(colour, Rgb(0x7A4A16), 0.6 * Stripes(u, 7.0, 0.18, 0.1) * (1.0 - 0.5 * v));
    });
    return MakeDdsTexture(image, AlphaUse::Opaque, false, D3DFMT_X8R8G8B8);
}

ModelNode FrameNode(int bone)
{
    ModelNode node;
    node.name = kBoneNames[bone];
    const D3DXVECTOR3 offset = LocalOffset(bone);
    D3DXMatrixTranslation(&node.matrix, offset.x, offset.y, offset.z);
    return node;
}

// The chain below a root joint: each joint the only child of its parent.
ModelNode Chain(const std::vector<int>& bones)
{
    // Takes the first bone as this node and hands the rest down, so the list must hold at least
    // one.
    ModelNode node = FrameNode(bones.front());
    if (bones.size() > 1)
        node.children.push_back(Chain(std::vector<int>(bones.begin() + 1, bones.end())));
    return node;
}

// A pose: each bone turned by yaw, pitch and roll from its rest (which has no turn).
struct Pose {
    float yaw[kBoneCount] = {};
    float pitch[kBoneCount] = {};
    float roll[kBoneCount] = {};
};

float Smooth(float t)
{
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

// The tail curled forward round a dock, the body leaning over it: s from 0 (rest) to 1.
void Curl(Pose& pose, float s)
{
    // The turns are taken off whatever the pose already holds. They add up along the chain: at s =
    // 1 the last tail bone has turned 3.55 radians from the root, a little over half a circle.
    pose.pitch[T01] -= 0.55f * s;
    pose.pitch[T02] -= 0.95f * s;
    pose.pitch[T03] -= 1.15f * s;
    pose.pitch[T04] -= 0.9f * s;
    pose.pitch[B01] += 0.12f * s;
}

// The pose of a named set at time t. The wave and the hump are both zero at the start and the end
// of the period, so a set that loops joins up with itself. B0 ends in the full curl, F1 and F2
// begin and end in it, and B1 starts from it, so these can follow one another without a jump. A
// name not listed gives the rest pose. The period must be above zero.
Pose PoseOf(const char* name, float t, float period)
{
    Pose pose;
    const float wave = std::sin(2.f * kPi * t / period), hump = std::sin(kPi * t / period);
    const std::string set(name);
    if (set == "M1") {  // a nod
        pose.pitch[B04] = 0.25f * hump;
        pose.pitch[B03] = 0.1f * hump;
        pose.pitch[T02] = -0.1f * hump;
    } else if (set == "N1") {  // a look about
        pose.yaw[B04] = 0.35f * wave;
        pose.roll[B01] = 0.06f * wave;
    } else if (set == "A1") {  // swimming: the tail sweeps, the body rocks
        pose.pitch[B01] = 0.05f * wave;
        pose.pitch[B02] = -0.06f * wave;
        pose.yaw[T01] = 0.12f * wave;
        pose.yaw[T02] = 0.18f * wave;
        pose.yaw[T03] = 0.2f * std::sin(4.f * kPi * t / period);
    } else if (set == "G1") {  // swimming with a bob
        pose.pitch[B01] = 0.08f * wave;
        pose.pitch[B04] = -0.08f * wave;
        pose.pitch[T01] = pose.pitch[T02] = pose.pitch[T03] = -0.1f * wave;
    } else if (set == "B0") {
        Curl(pose, Smooth(t / period));
    } else if (set == "B1") {
        Curl(pose, 1.f - Smooth(t / period));
    } else if (set == "F1") {  // resting: a slow sway over the curled tail
        Curl(pose, 1.f);
        pose.roll[B01] = 0.05f * wave;
        pose.yaw[B04] = 0.2f * wave;
    } else if (set == "F2") {
        Curl(pose, 1.f);
        pose.pitch[B04] += 0.2f * hump;
    } else if (set == "C1") {  // a snap
        pose.pitch[B04] = 0.35f * hump;
        pose.pitch[B03] = 0.15f * hump;
    } else if (set == "H1") {
        pose.pitch[B04] = 0.25f * hump;
        pose.yaw[B04] = 0.1f * wave;
    } else if (set == "D1") {  // startled
        pose.pitch[B01] = -0.25f * hump;
        pose.pitch[B04] = -0.2f * hump;
        pose.pitch[T02] = 0.3f * hump;
    } else if (set == "I1") {
        pose.roll[B01] = 0.2f * wave;
        pose.yaw[T01] = 0.3f * wave;
    }
    return pose;
}

D3DXMATRIX LocalMatrix(const Pose& pose, int bone)
{
    D3DXMATRIX turn, move;
    D3DXMatrixRotationYawPitchRoll(&turn, pose.yaw[bone], pose.pitch[bone], pose.roll[bone]);
    const D3DXVECTOR3 offset = LocalOffset(bone);
    D3DXMatrixTranslation(&move, offset.x, offset.y, offset.z);
    // The turn comes first, about the bone's own joint, and the move to the parent second; the
    // other order would swing the bone around its parent.
    return turn * move;
}

// Where the pose puts the tail's tip below the root.
D3DXVECTOR3 TipOf(const Pose& pose)
{
    // Each step up the parents carries the point into the next bone's space, until -1 marks the
    // root.
    D3DXMATRIX m = LocalMatrix(pose, T04);
    for (int bone = kParent[T04]; bone >= 0; bone = kParent[bone])
        m *= LocalMatrix(pose, bone);
    return {m._41, m._42, m._43};
}

}  // namespace

// Builds a keyframed set with one output for each bone and one more for the root. The caller owns
// the result; FillPool hands it on to its pool.
ANAnimSet* MakeSet(const SetInfo& info)
{
    constexpr double kTicks = 30.0;
    auto set = std::make_unique<ANAnimSet>();
    set->flags = info.loops ? ANAnimSet::kLoop : 0;
    set->transition = 0.3f;
    EXPECT_EQ(D3DXCreateKeyframedAnimationSet(info.name, kTicks, info.loops ? D3DXPLAY_LOOP : D3DXPLAY_ONCE,
                                              kBoneCount + 1, 0, nullptr, &set->set),
              D3D_OK);
    // While anchored the root moves the body so that the tail's tip stays where it is at rest.
    const bool anchored = info.name[0] == 'B' || info.name[0] == 'F';
    // Ten keys a second and one to close the period: two seconds give 21, the first at 0 and the
    // last at the end. Key times are in ticks, 30 to the second.
    const int keys = int(std::ceil(info.period * 10.f)) + 1;
    std::vector<D3DXKEY_QUATERNION> rotations[kBoneCount + 1];
    std::vector<D3DXKEY_VECTOR3> translations[kBoneCount + 1];
    for (int k = 0; k < keys; ++k) {
        const float t = info.period * float(k) / float(keys - 1);
        const float time = float(t * kTicks);
        const Pose pose = PoseOf(info.name, t, info.period);
        for (int bone = 0; bone < kBoneCount; ++bone) {
            D3DXQUATERNION q;
            // The same angles in the same order as in LocalMatrix, so that TipOf describes the
            // pose these keys play.
            D3DXQuaternionRotationYawPitchRoll(&q, pose.yaw[bone], pose.pitch[bone], pose.roll[bone]);
            rotations[bone].push_back({time, q});
            translations[bone].push_back({time, LocalOffset(bone)});
        }
        D3DXQUATERNION none;
        D3DXQuaternionIdentity(&none);
        rotations[kBoneCount].push_back({time, none});
        // The root is never turned, so moving it by the difference between the tip at rest and the
        // tip as posed brings the tip back to its place. With no curl the difference is zero, and
        // B0 starts without a jump.
        translations[kBoneCount].push_back(
            {time, anchored ? JointPosition(T04) - TipOf(pose) : D3DXVECTOR3(0.f, 0.f, 0.f)});
    }
    for (int output = 0; output <= kBoneCount; ++output) {
        const char* frame = output < kBoneCount ? kBoneNames[output] : "Scene_Root";
        EXPECT_EQ(set->set->RegisterAnimationSRTKeys(frame, 0, UINT(keys), UINT(keys), nullptr,
                                                     rotations[output].data(), translations[output].data(), nullptr),
                  D3D_OK);
        ++set->outputCount;
    }
    return set.release();
}

// The second kind does without the sets whose names begin with B or F, the ones that play with the
// tail anchored.
bool InPool(const SetInfo& set, int kind) { return kind != 2 || (set.name[0] != 'B' && set.name[0] != 'F'); }

void FillPool(ANAnimSetList& pool, int kind)
{
    pool.Clear();
    for (const SetInfo& info : kSets)
        if (InPool(info, kind))
            pool.Add(MakeSet(info));
}

std::unique_ptr<MeshFrame> MakeModel(const TempFolder& folder)
{
    // Three subsets, each drawn with its own palette: the body and tail with every bone, the head and
    // snout with the neck's three, the fin with the two it sits between.
    Part parts[3];
    // The order within a palette decides the slot numbers stored in the vertices, so it has to be
    // set before the Add calls and be the same when the bone table is written below.
    parts[0].palette = {T04, T03, T02, T01, B01, B02, B03, B04};
    parts[1].palette = {B04, B03, B02};
    parts[2].palette = {B02, B01};
    const float split = 1.f + kHeadFrom;
    AddTube(parts[0], 0.f, split, T04, B04);
    AddTube(parts[1], split, float(kCentreCount - 1), B02, B04);
    const uint16_t mouthInHead = AddSnout(parts[1]);
    AddFin(parts[2]);

    ModelNode node;
    node.name = "AQFish10103";
    node.fvf = kFvf;
    std::vector<Influences> influences;
    uint32_t mouth = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t base = uint32_t(node.vertices.size() / sizeof(RigVertex));
        const uint32_t firstIndex = uint32_t(node.indices.size());
        if (i == 1)
            mouth = base + mouthInHead;
        const auto* bytes = reinterpret_cast<const uint8_t*>(parts[i].vertices.data());
        node.vertices.insert(node.vertices.end(), bytes, bytes + parts[i].vertices.size() * sizeof(RigVertex));
        // Each part numbers its vertices from 0; the base moves them behind the parts already
        // joined.
        for (uint16_t index : parts[i].indices)
            node.indices.push_back(uint16_t(base + index));
        influences.insert(influences.end(), parts[i].influences.begin(), parts[i].influences.end());
        // The subset is taken once the part's vertices and indices are in the node, from its first
        // index to the current end. The body and head share material 0, the fin uses 1.
        MeshSubset subset = SubsetOf(node, uint32_t(i == 2 ? 1 : 0), firstIndex, uint32_t(node.indices.size()));
        node.subsets.push_back(subset);
    }
    const auto* all = reinterpret_cast<const RigVertex*>(node.vertices.data());
    const uint32_t vertexCount = uint32_t(node.vertices.size() / sizeof(RigVertex));
    // The box starts at the first vertex rather than at the origin, so it holds nothing but the
    // mesh.
    node.box = {D3DXVECTOR3(all[0].x, all[0].y, all[0].z), D3DXVECTOR3(all[0].x, all[0].y, all[0].z)};
    for (uint32_t i = 1; i < vertexCount; ++i) {
        const D3DXVECTOR3 p(all[i].x, all[i].y, all[i].z);
        node.box.Extend(p, p);
    }
    node.materials = {{Material(0xFFFFFFFF, D3DCULL_CCW, false), "TWTestBody.dds"},
                      {Material(0xFFFFFFFF, D3DCULL_CCW, false), "TWTestFin.dds"}};
    node.children = {Chain({T01, T02, T03, T04}), Chain({B01, B02, B03, B04})};

    // The skin: bind matrices at the joints, offsets their inverses, the influences of every vertex.
    ID3DXSkinInfo* info = nullptr;
    if (D3DXCreateSkinInfoFVF(vertexCount, kFvf, kBoneCount, &info) != D3D_OK)
        return nullptr;
    SkinData skin;
    std::vector<D3DXMATRIX> binds(kBoneCount);
    for (int bone = 0; bone < kBoneCount; ++bone) {
        const D3DXVECTOR3 joint = JointPosition(bone);
        D3DXMATRIX offset;
        D3DXMatrixTranslation(&binds[size_t(bone)], joint.x, joint.y, joint.z);
        // The joints are not turned at rest, so the inverse of a bind matrix is the opposite move:
        // T04 sits at y = -0.72 and its offset adds 0.72.
        D3DXMatrixTranslation(&offset, -joint.x, -joint.y, -joint.z);
        info->SetBoneName(DWORD(bone), kBoneNames[bone]);
        info->SetBoneOffsetMatrix(DWORD(bone), &offset);
        std::vector<DWORD> vertices;
        std::vector<float> weights;
        // The influences are stored by vertex, but the skin wants them by bone, so every vertex is
        // searched for each bone. Places without weight are passed over.
        for (uint32_t v = 0; v < vertexCount; ++v)
            for (int k = 0; k < 3; ++k)
                if (influences[v].bone[size_t(k)] == bone && influences[v].weight[size_t(k)] > 0.f) {
                    vertices.push_back(v);
                    weights.push_back(influences[v].weight[size_t(k)]);
                }
        info->SetBoneInfluence(DWORD(bone), DWORD(vertices.size()), vertices.data(), weights.data());
    }
    const bool held = skin.SetSkinInfo(info);
    // This function's reference is given up whether or not the skin took the info.
    info->Release();
    if (!held)
        return nullptr;
    skin.vertexCount = vertexCount;
    skin.maxInfluences = 3;
    for (int bone = 0; bone < kBoneCount; ++bone)
        skin.bindMatrices[uint32_t(bone)] = binds[size_t(bone)];
    skin.ComputeBindBox();
    const uint32_t palette = skin.paletteSize;
    ID3DXBuffer* table = nullptr;
    // One buffer holds three records and, right behind them, three rows of bone numbers, each a
    // palette long and four bytes an entry.
    if (D3DXCreateBuffer(3 * sizeof(D3DXBONECOMBINATION) + 3 * palette * 4, &table) != D3D_OK)
        return nullptr;
    auto* records = static_cast<D3DXBONECOMBINATION*>(table->GetBufferPointer());
    auto* ids = reinterpret_cast<DWORD*>(records + 3);
    for (uint32_t i = 0; i < 3; ++i) {
        const MeshSubset& s = node.subsets[i];
        // The record counts in triangles, hence the division by 3. Its pointer to the bones stays
        // null, as the numbers stand in the rows behind the records.
        records[i] = {i, s.firstIndex / 3, s.triangleCount, s.minVertex, s.vertexCount, nullptr};
        // A part with fewer bones than the palette has room for gets its row filled up with the
        // end mark.
        for (uint32_t slot = 0; slot < palette; ++slot)
            ids[i * palette + slot] = slot < parts[i].palette.size() ? DWORD(parts[i].palette[slot]) : SkinData::kEndOfPalette;
    }
    const bool combined = skin.SetCombinations(table, 3);
    table->Release();
    if (!combined)
        return nullptr;
    // The node only points at the skin and the point sets, so both have to live until
    // WriteModelEntry has run.
    node.skin = &skin;

    PointSetList sets;
    auto* mouthSet = new PointSet;
    mouthSet->SetName("mo");
    mouthSet->vertexIndices.Add(uint16_t(mouth));
    mouthSet->verticesPerPoint.Add(1);
    auto* frame = new DynArray<D3DXVECTOR3>;
    frame->Add(D3DXVECTOR3(all[mouth].x, all[mouth].y, all[mouth].z));
    mouthSet->frames.Add(frame);
    sets.sets.Add(mouthSet);
    node.pointSets = &sets;

    ArchiveBuilder archive;
    // The textures are stored under the names the materials give, so that the load below can find
    // them.
    if (!archive.Add("m8", WriteModelEntry(node)) || !archive.Add("TWTestBody.dds", BodyTexture()) ||
        !archive.Add("TWTestFin.dds", FinTexture()))
        return nullptr;
    const std::string path = folder / "TWTest.vmf";
    if (!archive.WriteFile(path))
        return nullptr;
    PackFile file;
    if (!file.Open(path.c_str(), PackFile::File, nullptr, true) || !file.ReadEntry("m8"))
        return nullptr;
    std::unique_ptr<Blob> entry(file.ReleaseCurrentEntry(false));
    // The archive is a local object, so the global points at it for the length of the load and is
    // cleared before the function returns.
    g_ModelArchive = &file;
    std::unique_ptr<MeshFrame> model(g_MeshCache.LoadFromBlob("AQFish10103", DataStream::kMemory, entry.get()));
    g_ModelArchive = nullptr;
    return model;
}

}  // namespace tw::test::TidewrenRig
