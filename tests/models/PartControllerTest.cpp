// Part controllers: each kind moves its point set's vertices as its parameters say; a record the
// motion cannot use makes no controller, so nothing moves; the shared sets and the players' lists.
#include "core/DataStream.h"
#include "core/PackFile.h"
#include "models/BoxWaveController.h"
#include "models/EyeController.h"
#include "models/HingeController.h"
#include "models/MeshCache.h"
#include "models/MeshInstance.h"
#include "models/MorphController.h"
#include "models/PartControllerSet.h"
#include "models/PartPlayerList.h"
#include "models/PointSetList.h"
#include "platform/win/crt.h"
#include "tests/models/ModelFixture.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace tw::test {
namespace {

constexpr float kPi = 3.14159265f;

// A point set of one vertex per point (vertex i is point i) with the given frames, bound to a
// 12-byte stride, and the vertices it writes into.
struct Points {
    PointSet set;
    std::vector<D3DXVECTOR3> vertices;

    explicit Points(const std::vector<std::vector<D3DXVECTOR3>>& frames, const char* name = "part")
    {
        set.SetName(name);
        const size_t count = frames.empty() ? 0 : frames[0].size();
        for (size_t i = 0; i < count; ++i) {
            set.vertexIndices.Add(uint16_t(i));
            set.verticesPerPoint.Add(1);
        }
        for (const auto& positions : frames) {
            auto* frame = new DynArray<D3DXVECTOR3>();
            frame->InsertAt(0, positions.data(), uint32_t(positions.size()));
            set.frames.Add(frame);
        }
        set.BindVertexStride(sizeof(D3DXVECTOR3));
        vertices.assign(count, D3DXVECTOR3(-99, -99, -99));
    }
    VertexSpan Span()
    {
        return {reinterpret_cast<BYTE*>(vertices.data()), UINT(vertices.size() * sizeof(D3DXVECTOR3)), 12};
    }
};

template <typename Params>
std::unique_ptr<PartController> Controller(int kind, const Params& params, PointSet* set)
{
    auto controller = PartController::Create(kind);
    const auto bytes = PartControllerRecord::ParamsOf(params);
    if (!controller || !controller->ReadParams(bytes.data(), bytes.size()) || !controller->BindPointSet(set))
        return nullptr;
    return controller;
}

TEST(PartTypeFromName, SubstringsInTheirOrder)
{
    const struct {
        const char* name;
        uint8_t type;
    } cases[] = {{"mota", 2}, {"tamo", 2}, {"pel", 3}, {"per", 4}, {"pelta", 6}, {"dorsal", 5}, {"pyl", 8},
                 {"abd", 7},  {"cen", 9},  {"eye", 1}, {"fin", 0},  {"MO", 0},    {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PartTypeFromName(c.name), c.type) << c.name;
    EXPECT_EQ(PartTypeFromName(nullptr), 0);
}

TEST(BoxWaveController, PointsMoveByTheirPhaseAndFalloff)
{
    // Points along x (the main axis) at z = 0 and z = 1 (the falloff axis); the wave displaces y.
    const std::vector<D3DXVECTOR3> rest = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {0, 0, 0}, {1, 0, 0.5f}};
    struct Case {
        const char* what;
        float falloffRatio, secondRatio, mainLength, freq;
        std::vector<float> dy;  // expected y of each point after phase pi / 2
    } cases[] = {
        // phase_i = freq pi / L x_i: pi/2 x_i; y = sin(phase_i + pi/2) x 0.5.
        {"no falloff: full amplitude everywhere", 0, 0, 2, 1, {0.5f, 0, -0.5f, 0.5f, 0}},
        // F = c^2 with c = z: the points at z = 0 stay, at z = 0.5 a quarter.
        {"falloff across z", 1, 0, 2, 1, {0.5f, 0, -0.5f, 0, 0}},
        {"half falloff", 0.5f, 0, 2, 1, {0.5f, 0, -0.5f, 0.125f, 0}},
        // A main length of 0 puts every point in the same phase instead of dividing by zero.
        {"default main length", 0, 0, 0, 1, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Points points({rest});
        BoxWaveParams p;
        p.fFalloffRatio = c.falloffRatio;
        p.fSecondRatio = c.secondRatio;
        p.fMainLength = c.mainLength;
        p.fFreq = c.freq;
        p.fWaveSize = 0.5f;
        p.fSpeed = kPi / 2;
        p.iMainAxie = 0;
        p.iFalloffAxie = 2;
        p.iWaveSizeAxie = 1;
        p.min = {0, 0, 0};
        p.max = {2, 0, 1};
        auto controller = Controller(kPartBoxWave, p, &points.set);
        ASSERT_NE(controller, nullptr);
        auto player = controller->CreatePlayer();
        player->Apply(1, points.Span());
        for (size_t i = 0; i < rest.size(); ++i) {
            EXPECT_NEAR(points.vertices[i].y, c.dy[i], 1e-5f) << "point " << i;
            EXPECT_FLOAT_EQ(points.vertices[i].x, rest[i].x);
            // The part narrows across the falloff axis where it swings: by at most 10 percent.
            const float g = std::fmin(std::fabs(c.dy[i]) / 1.0f, 1.0f);
            EXPECT_NEAR(points.vertices[i].z, rest[i].z * (1 - 0.1f * g), 1e-5f);
        }
    }
}

TEST(BoxWaveController, ABoxWithoutWidthMovesWithoutNarrowing)
{
    Points points({{{0, 0, 0}, {1, 0, 0}}});
    BoxWaveParams p;
    p.fFalloffRatio = 1;
    p.fSecondRatio = 0.5f;
    p.fMainLength = 1;
    p.fFreq = 1;
    p.fWaveSize = 1;
    p.fSpeed = 1;
    p.iFalloffAxie = 2;
    p.iWaveSizeAxie = 1;
    p.max = {1, 0, 0};
    auto controller = Controller(kPartBoxWave, p, &points.set);
    ASSERT_NE(controller, nullptr);
    controller->CreatePlayer()->Apply(0.3f, points.Span());
    for (const D3DXVECTOR3& v : points.vertices)
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

TEST(BoxWaveController, RebindScalesTheBoxAndWaveWithThePart)
{
    Points points({{{0, 0, 0}, {2, 1, 0}}});
    BoxWaveParams p;
    p.fMainLength = 2;
    p.fWaveSize = 0.5f;
    p.fFreq = 1;
    p.min = {0, 0, 0};
    p.max = {2, 1, 0};
    auto controller = Controller(kPartBoxWave, p, &points.set);
    ASSERT_NE(controller, nullptr);
    // The part grows to twice its size, moved by (1, 1, 1).
    D3DXVECTOR3* frame = points.set.frames[0]->items;
    frame[0] = {1, 1, 1};
    frame[1] = {5, 3, 1};
    ASSERT_TRUE(controller->Rebind());
    const BoxWaveParams& q = static_cast<BoxWaveController&>(*controller).params;
    EXPECT_TRUE(Near(q.min, D3DXVECTOR3(1, 1, 1)));
    EXPECT_TRUE(Near(q.max, D3DXVECTOR3(5, 3, 1)));
    EXPECT_FLOAT_EQ(q.fMainLength, 4);
    EXPECT_FLOAT_EQ(q.fWaveSize, 1);
    EXPECT_TRUE(Near(controller->restPositions[1], D3DXVECTOR3(5, 3, 1)));
}

// The angle (degrees) by which a point at distance 1 along +x from the hinge turned about y.
float TurnedDegrees(const D3DXVECTOR3& p) { return std::atan2(-p.z, p.x) * 180 / kPi; }

TEST(HingeController, AnglesBetweenRestingAndRaisedAlongThePart)
{
    // The hinge at the origin (the point nearest to x = 0); two tips one unit out along x, at the
    // bottom (t = 0: the down angle) and top (t = 1: the up angle) of the part along y.
    struct Case {
        const char* what;
        float amplitude, phase;
        float down, up;
    } cases[] = {
        {"end of a beat, full amplitude: resting", 1, 0, 0, 10},
        {"middle of a beat: raised", 1, 0.5f, 60, 90},
        {"amplitude 0 stays raised", 0, 0, 60, 90},
        {"amplitude 0 in the middle too", 0, 0.5f, 60, 90},
        {"half amplitude at the end", 0.5f, 0, 30, 50},
        {"the next beat's end", 1, 1, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Points points({{{0, 0.5f, 0}, {1, 0, 0}, {1, 1, 0}}});
        HingeParams p;
        p.waveNumber = 0;
        auto controller = Controller(kPartHinge, p, &points.set);
        ASSERT_NE(controller, nullptr);
        auto& hinge = static_cast<HingeController&>(*controller);
        EXPECT_TRUE(Near(hinge.params.hingePoint, D3DXVECTOR3(0, 0.5f, 0)));
        auto player = controller->CreatePlayer();
        player->amplitude = c.amplitude;
        player->Apply(c.phase, points.Span());
        EXPECT_NEAR(TurnedDegrees(points.vertices[1]), c.down, 1e-3f);
        EXPECT_NEAR(TurnedDegrees(points.vertices[2]), c.up, 1e-3f);
        EXPECT_NEAR(points.vertices[2].y, 1, 1e-6f) << "turned about y";
    }
}

TEST(MorphController, PlaysOutToTheFarthestFrameAndBackHoldingAtBothEnds)
{
    // Four frames of one point at x = 0, 1, 2, 3; no easing, so positions are the linear blend.
    Points points({{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}, {{3, 0, 0}}});
    MorphParams p;
    p.flags = MorphParams::kEveryFrame | MorphParams::kRepeat;
    p.sequenceTime = 1.5f;  // over 7 entries: 0.25 s a step
    p.holdMin = p.holdMax = 0.25f;
    auto controller = Controller(kPartMorph, p, &points.set);
    ASSERT_NE(controller, nullptr);
    auto player = controller->CreatePlayer();
    auto& morph = static_cast<MorphPlayer&>(*player);
    morph.Start();
    EXPECT_EQ(std::vector<uint32_t>(morph.sequence.begin(), morph.sequence.end()),
              (std::vector<uint32_t>{0, 1, 2, 3, 2, 1, 0}));
    EXPECT_FLOAT_EQ(morph.stepTime, 0.25f);
    // x after each advance of 0.125 s (nothing written: the vertex keeps its previous value).
    const float none = -99;
    const float expected[] = {none, none, 0.5f, 1,   1.5f, 2,    2.5f, 3,    3, 3,    3,   2.5f, 2,
                              1.5f, 1,    0.5f, 0,   0,    none, none, 0.5f};
    float last = none;
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
        player->Apply(0.125f, points.Span());
        last = expected[i] == none ? last : expected[i];
        EXPECT_NEAR(points.vertices[0].x, last, 1e-5f) << "advance " << i + 1;
    }
}

TEST(MorphController, EasingMissingFramesAndBlendingBetweenTwo)
{
    Points points({{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}});
    MorphParams p;
    p.holdMin = p.holdMax = 0;
    p.sequenceTime = 0.4f;  // (0, 1, 2, 1, 0): 0.1 s a step
    auto controller = Controller(kPartMorph, p, &points.set);
    ASSERT_NE(controller, nullptr);
    auto player = controller->CreatePlayer();
    auto& morph = static_cast<MorphPlayer&>(*player);
    morph.Start();
    player->Apply(0.05f, points.Span());
    EXPECT_NEAR(points.vertices[0].x, std::sin(0.5f * kPi / 2), 1e-5f) << "eased by sin(h pi / 2)";

    morph.ChooseSequence(7);
    EXPECT_EQ(morph.sequence.count, 0) << "a frame the set lacks is passed over";
    points.vertices[0].x = 42;
    player->Apply(0.5f, points.Span());
    EXPECT_FLOAT_EQ(points.vertices[0].x, 42) << "an empty sequence leaves the player idle";

    ASSERT_TRUE(morph.PlayBetween(0, 2));
    morph.SetTargetWeight(0.75f, 1.0f);  // a rate of 1 / 0.4 s
    player->Apply(0.1f, points.Span());
    EXPECT_NEAR(points.vertices[0].x, 0.5f, 1e-5f);
    player->Apply(1.0f, points.Span());
    EXPECT_NEAR(points.vertices[0].x, 1.5f, 1e-5f) << "stops at the target";
    morph.SetTargetWeight(2, 0);
    player->Apply(0, points.Span());
    EXPECT_NEAR(points.vertices[0].x, 2, 1e-5f) << "speed 0 sets the clamped weight at once";
    EXPECT_FALSE(morph.PlayBetween(0, 5));
}

TEST(EyeController, EachEyeTurnsAboutItsOwnCentreWithinTheLimits)
{
    // The left eye's points around (-1, 0, 0), the right eye's around (1, 0, 0).
    Points points({{{-1, 0, -0.5f}, {-1, 0, 0.5f}, {1, 0, -0.5f}, {1, 0, 0.5f}}});
    EyeParams p;
    p.shortestGaze = p.longestGaze = 0;
    auto controller = Controller(kPartEye, p, &points.set);
    ASSERT_NE(controller, nullptr);
    auto& eye = static_cast<EyeController&>(*controller);
    EXPECT_TRUE(Near(eye.params.leftCentre, D3DXVECTOR3(-1, 0, 0)));
    EXPECT_TRUE(Near(eye.params.rightCentre, D3DXVECTOR3(1, 0, 0)));
    auto player = controller->CreatePlayer();
    auto& look = static_cast<EyePlayer&>(*player);
    srand(7);
    for (int i = 0; i < 200; ++i) {
        look.Start();
        ASSERT_LE(std::fabs(look.targetYaw), 0.25f);
        ASSERT_LE(std::fabs(look.targetRoll), 0.25f);
    }
    look.targetYaw = 0.2f;
    look.targetRoll = 0;
    look.gaze = 0;
    player->Apply(0.1f, points.Span());
    EXPECT_FLOAT_EQ(look.yaw, 0.2f);
    // Yaw turns about y: the left eye by -0.2, the right eye by +0.2, mirrored.
    D3DXMATRIX left, right;
    D3DXMatrixRotationY(&left, -0.2f);
    D3DXMatrixRotationY(&right, 0.2f);
    D3DXVECTOR3 arm(0, 0, -0.5f), want;
    D3DXVec3TransformCoord(&want, &arm, &left);
    EXPECT_TRUE(Near(points.vertices[0], want + D3DXVECTOR3(-1, 0, 0)));
    D3DXVec3TransformCoord(&want, &arm, &right);
    EXPECT_TRUE(Near(points.vertices[2], want + D3DXVECTOR3(1, 0, 0)));

    // Eyes with points on one side only: the other centre is never divided out of nothing.
    Points oneSided({{{1, 0, -0.5f}, {1, 0, 0.5f}}});
    auto single = Controller(kPartEye, p, &oneSided.set);
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(Near(static_cast<EyeController&>(*single).params.leftCentre, D3DXVECTOR3(0, 0, 0)));
}

class PartControllerModelTest : public ModelFixture {
protected:
    // A fin of three vertices with normals (0, 0, -1): the hinge point and two tips, one point set
    // "pel" over all of them, and the given part-controller records.
    std::unique_ptr<MeshFrame> Fin(const std::vector<PartControllerRecord>& records)
    {
        ModelNode node;
        AddQuad(node, {0, 0.5f, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, -1});
        node.subsets = {SubsetOf(node, 0, 0, 6)};
        PointSetList sets;
        auto* fin = new PointSet();
        fin->SetName("pel");
        for (uint16_t i = 0; i < 3; ++i) {
            fin->vertexIndices.Add(i);
            fin->verticesPerPoint.Add(1);
        }
        auto* frame = new DynArray<D3DXVECTOR3>();
        for (const D3DXVECTOR3& p : {D3DXVECTOR3(0, 0.5f, 0), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(1, 1, 0)})
            frame->Add(p);
        fin->frames.Add(frame);
        sets.sets.Add(fin);
        node.pointSets = &sets;
        node.partControllerTag = 0x4F464544;
        node.partControllers = records;
        std::unique_ptr<Blob> entry(WriteModelEntry(node));
        return Read(BytesOf(entry.get()));
    }

    static std::vector<Vertex> VerticesOf(MeshInstance& instance)
    {
        auto* v = static_cast<const Vertex*>(instance.vertexBuffers.LockVertexBuffer(D3DLOCK_READONLY));
        std::vector<Vertex> out(v, v + 4);
        instance.vertexBuffers.UnlockVertexBuffer(false);
        return out;
    }
};

HingeParams StillHinge()
{
    HingeParams p;
    p.waveNumber = 0;
    return p;
}

TEST_F(PartControllerModelTest, HingeNormalsLeanTowardsTheFinsSideWithTheBeat)
{
    auto model = Fin({{"pel", kPartHinge, 0, PartControllerRecord::ParamsOf(StillHinge())}});
    ASSERT_NE(model, nullptr);
    model->pointSets->BindVertexStride(sizeof(Vertex));
    PartControllerSet* set = g_PartControllerSets.Acquire(model.get());
    ASSERT_EQ(set->controllers.count, 1);
    EXPECT_EQ(set->controllers[0]->partType, 3) << "from the name";
    PartPlayerList players;
    set->CreatePlayers(&players);
    ASSERT_EQ(players.FindByPartType(3), players[0]);
    MeshInstance instance;
    instance.SetMesh(0, model.get());
    players.Apply(0.5f, instance.vertexBuffers.VertexBuffer(0), sizeof(Vertex));
    const std::vector<Vertex> v = VerticesOf(instance);
    // At the middle of the beat the pulse is 1: normals lean by 2 / pi towards +x.
    const float lean = 2 / kPi;
    EXPECT_TRUE(Near(&v[1].nx, D3DXVECTOR3(lean, 0, -1 + lean), 3, 1e-5f));
    EXPECT_NEAR(TurnedDegrees(D3DXVECTOR3(v[1].x, v[1].y, v[1].z)), 60, 1e-3f);
    EXPECT_FLOAT_EQ(v[3].x, 0) << "a vertex of no point stays";
    EXPECT_FLOAT_EQ(v[3].nz, -1);
    g_PartControllerSets.Release(model.get());
}

TEST_F(PartControllerModelTest, WritesStayInsideTheBufferTheyAreGiven)
{
    auto model = Fin({{"pel", kPartHinge, 0, PartControllerRecord::ParamsOf(StillHinge())}});
    ASSERT_NE(model, nullptr);
    model->pointSets->BindVertexStride(sizeof(Vertex));
    PartControllerSet* set = g_PartControllerSets.Acquire(model.get());
    auto player = set->controllers[0]->CreatePlayer();
    // Room for two vertices only, in a layout too narrow for the normal the model's layout places.
    std::vector<uint8_t> bytes(2 * sizeof(Vertex) + 4, 0xAB);
    player->Apply(0.5f, {bytes.data(), UINT(2 * sizeof(Vertex)), 12});
    EXPECT_EQ(bytes[2 * sizeof(Vertex)], 0xAB) << "nothing past the buffer";
    EXPECT_EQ(std::memcmp(bytes.data() + 12, std::vector<uint8_t>(12, 0xAB).data(), 12), 0)
        << "no normal written where the layout has none";
    g_PartControllerSets.Release(model.get());
}

TEST_F(PartControllerModelTest, RecordsTheMotionCannotUseMakeNoController)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    BoxWaveParams badAxis;
    badAxis.iWaveSizeAxie = 3;
    BoxWaveParams badBox;
    badBox.max.y = std::numeric_limits<float>::infinity();
    HingeParams still = StillHinge(), notBeating = StillHinge(), nanAngle = StillHinge();
    notBeating.frequency = 0;
    nanAngle.raisedUp = nan;
    MorphParams nanTime;
    nanTime.sequenceTime = nan;
    EyeParams nanYaw;
    nanYaw.largestYaw = nan;
    const std::vector<uint8_t> shortHinge(8, 0);  // flags 0 and a frequency of 0
    const struct {
        const char* what;
        PartControllerRecord record;
    } cases[] = {
        {"box wave displacing a fourth axis", {"pel", kPartBoxWave, 0, PartControllerRecord::ParamsOf(badAxis)}},
        {"box wave with an endless box", {"pel", kPartBoxWave, 0, PartControllerRecord::ParamsOf(badBox)}},
        {"hinge that never beats", {"pel", kPartHinge, 0, PartControllerRecord::ParamsOf(notBeating)}},
        {"hinge with an angle that is no number", {"pel", kPartHinge, 0, PartControllerRecord::ParamsOf(nanAngle)}},
        {"hinge cut off before its frequency's end", {"pel", kPartHinge, 0, shortHinge}},
        {"morph of no time", {"pel", kPartMorph, 0, PartControllerRecord::ParamsOf(nanTime)}},
        {"eye turning by no number", {"pel", kPartEye, 0, PartControllerRecord::ParamsOf(nanYaw)}},
        {"an unknown kind", {"pel", 9, 0, PartControllerRecord::ParamsOf(still)}},
        {"a point set the model lacks", {"tail", kPartHinge, 0, PartControllerRecord::ParamsOf(still)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = Fin({c.record});
        ASSERT_NE(model, nullptr);
        model->pointSets->BindVertexStride(sizeof(Vertex));
        PartControllerSet* set = g_PartControllerSets.Acquire(model.get());
        EXPECT_EQ(set->controllers.count, 0);
        PartPlayerList players;
        set->CreatePlayers(&players);
        MeshInstance instance;
        instance.SetMesh(0, model.get());
        const std::vector<Vertex> before = VerticesOf(instance);
        players.Apply(0.5f, instance.vertexBuffers.VertexBuffer(0), sizeof(Vertex));
        const std::vector<Vertex> after = VerticesOf(instance);
        EXPECT_EQ(std::memcmp(before.data(), after.data(), sizeof(Vertex) * before.size()), 0) << "nothing moved";
        g_PartControllerSets.Release(model.get());
    }
    // The records around a bad one still make their controllers, and a short record keeps the
    // defaults after its bytes.
    const std::vector<uint8_t> flagsOnly(4, 0);
    auto model = Fin({{"pel", kPartHinge, 0, PartControllerRecord::ParamsOf(notBeating)},
                      {"pel", kPartMorph, 7, flagsOnly},
                      {"pel", kPartPlain, 0, {}}});
    ASSERT_NE(model, nullptr);
    PartControllerSet* set = g_PartControllerSets.Acquire(model.get());
    ASSERT_EQ(set->controllers.count, 2);
    auto& morph = static_cast<MorphController&>(*set->controllers[0]);
    EXPECT_EQ(morph.params.flags, 0u);
    EXPECT_FLOAT_EQ(morph.params.sequenceTime, 1.0f);
    EXPECT_EQ(morph.partType, 7) << "a stored part type wins over the name";
    PartPlayerList players;
    set->CreatePlayers(&players);
    EXPECT_EQ(players.count, 1) << "the plain controller makes no player";
    g_PartControllerSets.Release(model.get());
}

TEST_F(PartControllerModelTest, OneSharedSetPerModelUntilItsLastUserLetsGo)
{
    auto model = Fin({{"pel", kPartHinge, 0, PartControllerRecord::ParamsOf(StillHinge())}});
    auto other = Fin({});
    ASSERT_NE(model, nullptr);
    PartControllerSet* first = g_PartControllerSets.Acquire(model.get());
    EXPECT_EQ(g_PartControllerSets.Acquire(model.get()), first);
    EXPECT_EQ(first->refCount, 2);
    PartControllerSet* empty = g_PartControllerSets.Acquire(other.get());
    EXPECT_NE(empty, first);
    EXPECT_EQ(empty->controllers.count, 0);
    g_PartControllerSets.Release(model.get());
    EXPECT_EQ(g_PartControllerSets.sets.count, 2);
    g_PartControllerSets.Release(model.get());
    g_PartControllerSets.Release(other.get());
    EXPECT_EQ(g_PartControllerSets.sets.count, 0);
}

}  // namespace
}  // namespace tw::test
