/*
 * Builds a fish in code, packs it into an archive in memory and reads it back through the mesh
 * cache, so a test fish comes in by way of the model writer and the cache's loader. The painters
 * and point set helpers feed the TestFishModel constructor and CachedFish; MakeFish puts a Fish on
 * the cached model, and the tank fixture's Add places it in the manager. Proportions are given in
 * body lengths and scaled once, in the constructor. SetUp must have run before MakeFish, which
 * hands out pointers to the fixture's effect and attributes.
 */
#include "tests/aquarium/TestFish.h"

#include "content/common/DdsWriter.h"
#include "content/common/MeshBuilder.h"
#include "content/common/MeshShapes.h"
#include "content/common/TexturePainter.h"
#include "core/DataStream.h"
#include "models/MeshCache.h"
#include "render/ModelEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw::test {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kBodyStart = -0.34f;  // the tail end of the lofted body, in lengths; the tail fin runs on to -0.5
constexpr float kWidth = 0.55f;       // of the body's cross-section, to its height

// Half the body's height at a point of its length (0 the tail end of the body, 1 the nose).
float BodyRadius(float t)
{
    // x runs from the nose back. The radius is 0.01 at the nose (x = 0), swells to about 0.146
    // near x = 0.39 and narrows to about 0.059 at the tail end (x = 1). t must not exceed 1, or
    // the square root gets a negative number.
    const float x = 1.f - t;
    return 0.14f * std::sqrt(x) * (1.f - 0.85f * x) / 0.43f + 0.01f;
}

// Half the height where the body passes z (in lengths).
float RadiusAt(float z) { return BodyRadius((z - kBodyStart) / (0.5f - kBodyStart)); }

struct FishVertex {
    D3DXVECTOR3 position;
    float weight;
    uint32_t indices;
    D3DXVECTOR3 normal;
    float u, v;
};
// 12 + 4 + 4 + 12 + 8 bytes. The constructor copies whole structs into the node as raw bytes, so
// padding or a moved field would put the data out of step with the vertex format.
static_assert(sizeof(FishVertex) == 40);

// Makes a set in which a point is a single vertex: the index, the count of 1 and the position are
// added together, so the three arrays stay parallel. The positions form the set's one frame.
void AddPoints(PointSetList& list, const char* name, const std::vector<BuiltVertex>& vertices,
               const std::vector<uint16_t>& chosen)
{
    auto* set = new PointSet;
    set->SetName(name);
    auto* frame = new DynArray<D3DXVECTOR3>;
    for (uint16_t i : chosen) {
        set->vertexIndices.Add(i);
        set->verticesPerPoint.Add(1);
        frame->Add(vertices[i].position);
    }
    set->frames.Add(frame);
    list.sets.Add(set);
}

// The lower angle is 0 at rest and half the upper one when raised: 10 and 45 for a pectoral fin
// give 10 to 0 at rest and 45 to 22.5 raised.
PartControllerRecord Hinge(const char* pointSet, uint32_t axis, float frequency, float restUp, float raisedUp)
{
    HingeParams params;
    params.axis = axis;
    params.frequency = frequency;
    params.restUp = restUp;
    params.restDown = 0.f;
    params.raisedUp = raisedUp;
    params.raisedDown = raisedUp * 0.5f;
    PartControllerRecord record;
    record.pointSet = pointSet;
    record.kind = kPartHinge;
    record.params = PartControllerRecord::ParamsOf(params);
    return record;
}

// Dark back, silver belly, warm flanks, three dark bars and an eye on each side; u runs around the
// body from its right side over the back, v from the tail to the nose.
std::string BodyTexture()
{
    Image image(128, 64);
    Paint(image, [](double u, double v) {
        // 1 along the back (u = 0.25), -1 along the belly (u = 0.75) and 0 on the flanks (u = 0
        // and 0.5), so its sign picks the colour to blend towards.
        const double back = std::cos(2 * kPi * (u - 0.25));
        D3DXCOLOR colour = back > 0 ? Mix(Rgb(0xE0A040), Rgb(0x304868), back) : Mix(Rgb(0xE0A040), Rgb(0xF0F0E8), -back);
        // The bars are at full strength on the flanks, where back is within 0.2 of zero, and
        // weaken to 0.2 along the back and belly.
        const double bar = Stripes(v, 5.0, 0.25, 0.08) * std::clamp(1.2 - std::fabs(back), 0.0, 1.0);
        if (v > 0.15 && v < 0.8)
            colour = Mix(colour, Rgb(0x201810), bar);
        // The two eyes mirror each other about the back at u = 0.25. They are painted after the
        // bars and sit at v = 0.88, forward of where the bars stop.
        for (double side : {0.04, 0.46}) {
            const double du = (u - side) * 2.0, dv = v - 0.88;
            const double r = std::sqrt(du * du + dv * dv);
            if (r < 0.045)
                colour = r < 0.028 ? Rgb(0x080808) : Rgb(0xF8F0D0);
        }
        colour.a = 1.f;
        return colour;
    });
    std::unique_ptr<Blob> dds(MakeDdsTexture(image, AlphaUse::Opaque, false, D3DFMT_A8R8G8B8));
    return BytesOf(dds.get());
}

// Overlapping scales in rows along the body as a normal map: each scale a low dome.
std::string ScalesNormalMap()
{
    Image image(128, 64);
    Paint(image, [](double u, double v) {
        const double rows = 12.0, columns = 28.0;
        double y = v * rows;
        // Odd rows are shifted by half a scale. The column count is whole, so the pattern meets
        // itself where u wraps around the body.
        const double row = std::floor(y);
        double x = u * columns + (int(row) % 2 ? 0.5 : 0.0);
        x -= std::floor(x);
        y -= row;
        const double dx = x - 0.5, dy = y - 0.5;
        const double r2 = dx * dx + dy * dy;
        // The dome's slope, pointing away from its middle, fading out at its rim.
        const double slope = r2 < 0.25 ? 1.0 : 0.0;
        D3DXVECTOR3 n(float(dx * slope), float(dy * slope), 1.f);
        D3DXVec3Normalize(&n, &n);
        // Packs components of -1 to 1 into colours of 0 to 1; a flat spot, normal (0, 0, 1),
        // becomes (0.5, 0.5, 1).
        return D3DXCOLOR(0.5f + 0.5f * n.x, 0.5f + 0.5f * n.y, 0.5f + 0.5f * n.z, 1.f);
    });
    std::unique_ptr<Blob> dds(MakeDdsTexture(image, AlphaUse::Opaque, false, D3DFMT_A8R8G8B8));
    return BytesOf(dds.get());
}

// Orange fins with darker rays from root to tip and a ragged clear edge at the tip.
std::string FinTexture()
{
    Image image(64, 64);
    Paint(image, [](double u, double v) {
        D3DXCOLOR colour = Mix(Rgb(0xF09030), Rgb(0x903010), Stripes(u, 9.0, 0.3, 0.1) * 0.6);
        // The edge wavers between v = 0.78 and 0.94. Alpha is either 0 or 1, to suit the cut-out
        // texture made below.
        colour.a = v < 0.86 + 0.08 * std::sin(u * 40.0) ? 1.f : 0.f;
        return colour;
    });
    std::unique_ptr<Blob> dds(MakeDdsTexture(image, AlphaUse::CutOut, false, D3DFMT_A8R8G8B8));
    return BytesOf(dds.get());
}

}  // namespace

FishAttributeBlock TestFishAttributes()
{
    // The braces zero the block, so a field not set here is 0.
    FishAttributeBlock a{};
    a.fSchoolPower = 1.f;
    a.fNormalSpeed = 0.4f;
    a.fMaxSpeed = 1.f;
    a.fNormalWaveSize = 0.4f;
    a.fNormalFreq = 2.f;
    a.fElasticity = 1.f;
    a.fPivotFraction = 0.5f;
    a.fDragFactor = 0.2f;
    a.fSchoolRange = 0.8f;
    a.fSizeFactor = 1.f;
    a.fPitchLimit = 0.6f;
    a.SegmentCount = 8;
    return a;
}

TestFishModel::TestFishModel(float length)
{
    const float L = length;
    MeshBuilder mesh;
    mesh.BeginSubset(0);
    LoftShape body;
    const int rings = 30;
    for (int i = 0; i < rings; ++i) {
        const float t = float(i) / float(rings - 1);
        body.path.emplace_back(0.f, 0.f, L * (kBodyStart + (0.5f - kBodyStart) * t));
        body.scale.push_back(L * BodyRadius(t));
    }
    for (const D3DXVECTOR2& p : CircleProfile(18))
        body.profile.emplace_back(p.x * kWidth, p.y);
    body.capEnd = true;
    // The body is 0.84 lengths long, so this stretches v over exactly 0 to 1 from tail to nose,
    // whatever the length; the bars and eyes of the texture count on it.
    body.vPerUnit = 1.f / (L * (0.5f - kBodyStart));
    AddLoft(mesh, body);
    // Vertices below this count belong to the body; the mouth and eye searches further down stop
    // here so that they pick up no fin vertices.
    const uint32_t bodyEnd = mesh.VertexCount();

    mesh.BeginSubset(1);
    RibbonShape tail;
    for (int i = 0; i < 5; ++i) {
        const float t = float(i) / 4.f;
        // Starts at -0.31, 0.03 inside the body so that no gap shows, and ends at -0.31 - 0.19 =
        // -0.5, the tip.
        tail.spine.emplace_back(0.f, 0.f, L * (kBodyStart + 0.03f - (0.5f + kBodyStart + 0.03f) * t));
        tail.width.push_back(L * (0.09f + 0.27f * t * t));
    }
    tail.side = D3DXVECTOR3(0.f, 1.f, 0.f);
    AddRibbon(mesh, tail);
    RibbonShape dorsal;
    for (int i = 0; i < 4; ++i) {
        const float t = float(i) / 3.f;
        const float z = L * (0.1f - 0.2f * t);
        // The root lies 0.01 below the body's surface at z = 0.1, and the tip 0.13 above the root.
        dorsal.spine.emplace_back(0.f, L * (RadiusAt(0.1f) - 0.01f + 0.13f * t), z);
        dorsal.width.push_back(L * (0.26f - 0.22f * t));
    }
    dorsal.side = D3DXVECTOR3(0.f, 0.f, 1.f);
    AddRibbon(mesh, dorsal);
    uint32_t finStart[2], finEnd[2];
    for (int side = 0; side < 2; ++side) {
        const float sign = side == 0 ? -1.f : 1.f;
        // 80% of the body's half width, so the fin grows from inside the flank.
        const float root = RadiusAt(0.22f) * kWidth * 0.8f;
        RibbonShape fin;
        for (int i = 0; i < 3; ++i) {
            const float t = float(i) / 2.f;
            fin.spine.emplace_back(sign * L * (root + 0.1f * t), -L * (0.03f + 0.04f * t), L * (0.22f - 0.08f * t));
            fin.width.push_back(L * (0.07f - 0.03f * t));
        }
        fin.side = D3DXVECTOR3(0.f, 0.f, 1.f);
        // The vertex range of each fin is noted as it is built, since its point set is later
        // filled from that range.
        finStart[side] = mesh.VertexCount();
        AddRibbon(mesh, fin);
        finEnd[side] = mesh.VertexCount();
    }

    std::vector<BuiltVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<BuiltSubset> subsets;
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function, which a
    // constructor does not allow.
    EXPECT_TRUE(mesh.Finish(vertices, indices, subsets));
    EXPECT_EQ(mesh.CountWindingFaults(), 0u);

    node.name = "AQFish";
    // Clears the texture count and the coordinate size bits above it, then asks for one set;
    // zeroed size bits mean two floats, matching u and v in FishVertex.
    node.fvf = (Fish::kFvf & ~(D3DFVF_TEXCOUNT_MASK | 0xFFFF0000u)) | D3DFVF_TEX1;
    for (const BuiltVertex& b : vertices) {
        const FishVertex v{b.position, 0.f, 0u, b.normal, b.u, b.v};
        const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
        node.vertices.insert(node.vertices.end(), bytes, bytes + sizeof v);
    }
    node.indices = indices;
    for (const BuiltSubset& s : subsets) {
        node.subsets.push_back(MeshSubset{uint32_t(s.material), s.firstIndex, s.triangleCount, s.minVertex, s.vertexCount, {}});
        // One entry per triangle, naming the subset just pushed, hence the size minus one.
        node.faceAttributes.insert(node.faceAttributes.end(), s.triangleCount, uint32_t(node.subsets.size() - 1));
    }
    node.box = mesh.Bounds();
    // The order matters: subset 0, the body, uses the first material and subset 1, the fins, the
    // second. The texture names must match the archive entries in CachedFish.
    node.materials.push_back({Material(0xFFFFFFFF, D3DCULL_CCW, false), "tfbody.dds"});
    node.materials.push_back({Material(0xFFFFFFFF, D3DCULL_CCW, false), "tffin.dds"});

    std::vector<uint16_t> mouth, eyes, left, right;
    for (uint32_t i = 0; i < bodyEnd; ++i) {
        const D3DXVECTOR3& p = vertices[i].position;
        if (p.z >= L * 0.46f)
            mouth.push_back(uint16_t(i));
        // Takes the upper side of the head, leaving out vertices nearer the middle than half the
        // body's half width at z = 0.39.
        if (p.z > L * 0.36f && p.z < L * 0.42f && p.y > 0.f && std::fabs(p.x) > 0.5f * kWidth * L * RadiusAt(0.39f))
            eyes.push_back(uint16_t(i));
    }
    for (uint32_t i = finStart[0]; i < finEnd[0]; ++i)
        left.push_back(uint16_t(i));
    for (uint32_t i = finStart[1]; i < finEnd[1]; ++i)
        right.push_back(uint16_t(i));
    AddPoints(pointSets, "mo", vertices, mouth);
    AddPoints(pointSets, "ey", vertices, eyes);
    AddPoints(pointSets, "pel", vertices, left);
    AddPoints(pointSets, "per", vertices, right);
    // Points into this same object, so a copied or moved TestFishModel would still refer to the
    // original's list. Write the node out while the model is alive.
    node.pointSets = &pointSets;
    node.partControllerTag = 0x4F464544u;  // "DEFO"
    node.partControllers.push_back(Hinge("mo", 0, 1.2f, 0.f, 10.f));
    node.partControllers.push_back(Hinge("pel", 2, 1.6f, 10.f, 45.f));
    node.partControllers.push_back(Hinge("per", 2, 1.6f, 10.f, 45.f));
    PartControllerRecord eye;
    eye.pointSet = "ey";
    eye.kind = kPartEye;
    eye.params = PartControllerRecord::ParamsOf(EyeParams());
    node.partControllers.push_back(eye);
}

void FishFixture::SetUp()
{
    ModelFixture::SetUp();
    ASSERT_TRUE(LoadShared());
    ASSERT_TRUE(LoadModelEffect(fishEffect_, "ANFish", false, 0));
    attributes_.block = TestFishAttributes();
}

void FishFixture::TearDown()
{
    // Undoes SetUp in reverse: the effect goes before the base fixture is taken down.
    fishEffect_.Release();
    ModelFixture::TearDown();
}

MeshFrame* FishFixture::CachedFish(const char* name, bool normalMapped)
{
    // A hit ignores normalMapped, so the two variants need different names, as MakeFish gives
    // them.
    if (MeshFrame* cached = g_MeshCache.Find(name))
        return cached;
    const TestFishModel fish;
    std::unique_ptr<Blob> entry(WriteModelEntry(fish.node));
    EXPECT_NE(entry, nullptr);
    if (!entry)
        return nullptr;
    std::vector<std::pair<std::string, std::string>> entries = {
        {"m8", BytesOf(entry.get())}, {"tfbody.dds", BodyTexture()}, {"tffin.dds", FinTexture()}};
    if (normalMapped)
        entries.push_back({"tfbody-b.dds", ScalesNormalMap()});
    const std::string archive = ArchiveBytes(entries, name);
    auto blob = BlobOf(archive);
    return g_MeshCache.LoadFromFile((std::string(name) + ".vmf").c_str(), DataStream::kMemory, blob.get());
}

std::unique_ptr<Fish> FishFixture::MakeFish(bool normalMapped)
{
    MeshFrame* model = CachedFish(normalMapped ? "AQFish10402" : "AQFish10401", normalMapped);
    if (!model)
        return nullptr;
    auto fish = std::make_unique<Fish>(10401, model, &attributes_);
    fish->SetEffect(&fishEffect_);
    return fish;
}

void FishTankFixture::SetUp()
{
    FishFixture::SetUp();
    // Fixes the sequence of rand, so that a test's run can be repeated.
    srand(11);
    manager_ = std::make_unique<CreatureManager>();
    // Takes a unit box about the origin to x -5 to 5, y 0 to 6 and z 0 to 4.
    D3DXMatrixScaling(&ocean_.matrix, 10.f, 6.f, 4.f);
    ocean_.matrix._42 = 3.f;
    ocean_.matrix._43 = 2.f;
    manager_->SetTankBox(&ocean_);
    // Read after SetTankBox, which has to set the tank box first.
    manager_->ceiling = manager_->tankBox.max.y;
    ASSERT_TRUE(manager_->food.Create(64, 0.0512f, 0.08f));
    g_FrameTimer.runTime = 100.0;
}

void FishTankFixture::TearDown()
{
    // The creatures point to the effect and the attributes, so the manager goes before the base
    // class releases the effect. The frame timer is global, and is put back to zero for the tests
    // that follow.
    manager_.reset();
    g_FrameTimer.runTime = 0.0;
    g_FrameTimer.frameTime = 0.0;
    FishFixture::TearDown();
}

Fish* FishTankFixture::Add(const D3DXVECTOR3& position, float yaw)
{
    Fish* fish = MakeFish().release();
    if (!fish)
        return nullptr;
    // The fish passes from its unique_ptr to the manager's list; callers use the returned pointer
    // but must not delete it.
    manager_->creatures.Add(fish);
    D3DXMATRIX placement;
    D3DXMatrixRotationY(&placement, yaw);
    // The position goes into the matrix's translation row after the rotation is built, since
    // D3DXMatrixRotationY overwrites the whole matrix. A yaw of pi / 2 heads the fish along +x.
    placement._41 = position.x, placement._42 = position.y, placement._43 = position.z;
    fish->Reset(&placement);
    fish->UpdatePartControllers(0.f);
    manager_->schoolsDirty = true;
    return fish;
}

}  // namespace tw::test
