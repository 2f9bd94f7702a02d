/*
 * Generates each kind of shape into a MeshBuilder and checks its geometry by calculation, without
 * a device. Closed shapes are judged by winding, by the volume they enclose and by normals that
 * point away from a centre or axis. Height fields, ribbons and fans are open, so their tests look
 * at counts, positions and normals, and rely on the order in which the vertices are added.
 */
#include "content/common/MeshShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr float kPi = 3.14159265f;

// The volume a closed mesh encloses: positive when its fronts face outward.
double SignedVolume(const MeshBuilder& mesh)
{
    // Adds up the tetrahedra between the origin and each triangle, a sixth of a . (b x c) apiece.
    // The face (1,0,0), (0,1,0), (0,0,1) gives 1/6, the volume of the corner it cuts off. Faces
    // turned towards the origin subtract, so the sum holds wherever the origin lies. Wrong winding
    // throughout makes it negative.
    std::vector<BuiltVertex> v;
    std::vector<uint16_t> idx;
    std::vector<BuiltSubset> subsets;
    // A mesh that cannot be finished counts as no volume, which fails the caller's check for a
    // positive one.
    if (!mesh.Finish(v, idx, subsets))
        return 0;
    double volume = 0;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const D3DXVECTOR3 &a = v[idx[t]].position, &b = v[idx[t + 1]].position, &c = v[idx[t + 2]].position;
        D3DXVECTOR3 bc;
        D3DXVec3Cross(&bc, &b, &c);
        volume += D3DXVec3Dot(&a, &bc) / 6.0;
    }
    return volume;
}

// Normals of unit length pointing away from the given axis point (for shapes that surround it).
int NormalsFacingInward(const MeshBuilder& mesh, const std::function<D3DXVECTOR3(const D3DXVECTOR3&)>& centre)
{
    int inward = 0;
    for (uint32_t i = 0; i < mesh.VertexCount(); ++i) {
        const BuiltVertex& v = mesh.Vertex(i);
        EXPECT_NEAR(D3DXVec3Length(&v.normal), 1.f, 1e-4f) << i;
        const D3DXVECTOR3 out = v.position - centre(v.position);
        // Only a negative product counts. Points on the axis itself, such as the middle of a cap,
        // give zero and pass.
        inward += D3DXVec3Dot(&out, &v.normal) < 0;
    }
    return inward;
}

struct ClosedShape {
    const char* name;
    std::function<void(MeshBuilder&)> build;
    double volume;     // expected, 0 to check the sign only
    double tolerance;  // relative
    // Gives the point that a surface position should face away from: a fixed centre, or the spot
    // on an axis level with the position.
    std::function<D3DXVECTOR3(const D3DXVECTOR3&)> centre;
};

TEST(MeshShapes, ClosedShapesFaceOutwardAndEncloseTheirVolume)
{
    auto origin = [](const D3DXVECTOR3&) { return D3DXVECTOR3(0, 0, 0); };
    auto yAxis = [](const D3DXVECTOR3& p) { return D3DXVECTOR3(0, p.y, 0); };
    auto zAxis = [](const D3DXVECTOR3& p) { return D3DXVECTOR3(0, 0, p.z); };
    // The expected volumes follow from the radii. The sphere of radius 2 has 4/3 pi times 8, and
    // the ellipsoid's radii 3, 1 and 0.5 multiply to 1.5. The lathe is a cylinder of radius 1 and
    // height 2, the loft one of radius 0.5 and length 3. Flat facets cut slightly inside the
    // curve, a 64-sided circle losing about 0.2 percent of its area, hence the tolerances.
    const ClosedShape shapes[] = {
        {"sphere", [](MeshBuilder& m) { AddGlobe(m, 24, 48, [](const D3DXVECTOR3& d) { return d * 2.f; }); },
         4.0 / 3 * kPi * 8, 0.02, origin},
        {"ellipsoid",
         [](MeshBuilder& m) { AddGlobe(m, 24, 48, [](const D3DXVECTOR3& d) { return D3DXVECTOR3(d.x * 3, d.y, d.z * 0.5f); }); },
         4.0 / 3 * kPi * 1.5, 0.02, origin},
        {"rock", [](MeshBuilder& m) {
             // Noise, a floor and a squashed top leave no simple formula for the volume, so only
             // its sign is checked.
             DisplacedSphere rock;
             rock.radii = {1.2f, 0.8f, 1.f};
             rock.floor = -0.4f;
             rock.topSquash = 0.3f;
             rock.seed = 5;
             AddGlobe(m, 20, 40, rock);
         }, 0, 0, origin},
        {"lathe", [](MeshBuilder& m) { AddLathe(m, {{0, 0}, {1, 0}, {1, 2}, {0, 2}}, 64); }, kPi * 2, 0.01, yAxis},
        {"capped loft", [](MeshBuilder& m) {
             LoftShape tube;
             tube.path = {{0, 0, 0}, {0, 0, 1}, {0, 0, 3}};
             tube.scale = {0.5f, 0.5f, 0.5f};
             tube.profile = CircleProfile(64);
             tube.capStart = tube.capEnd = true;
             AddLoft(m, tube);
         }, kPi * 0.25 * 3, 0.01, zAxis},
    };
    for (const ClosedShape& s : shapes) {
        SCOPED_TRACE(s.name);
        MeshBuilder mesh;
        s.build(mesh);
        ASSERT_GT(mesh.TriangleCount(), 0u);
        EXPECT_EQ(mesh.CountWindingFaults(), 0u);
        const double volume = SignedVolume(mesh);
        EXPECT_GT(volume, 0);
        if (s.volume > 0) {
            EXPECT_NEAR(volume, s.volume, s.volume * s.tolerance);
        }
        EXPECT_EQ(NormalsFacingInward(mesh, s.centre), 0);
    }
}

TEST(MeshShapes, AFlattenedRockSitsOnItsFloor)
{
    DisplacedSphere rock;
    rock.radii = {1.f, 0.6f, 0.8f};
    rock.amplitude = 0.25f;
    rock.floor = -0.3f;
    rock.seed = 2;
    MeshBuilder mesh;
    AddGlobe(mesh, 16, 32, rock);
    const AxisBox box = mesh.Bounds();
    // The floor is given in units of the vertical radius, so -0.3 on a rock of radius 0.6 lies at
    // y = -0.18.
    EXPECT_NEAR(box.min.y, -0.3f * 0.6f, 0.05f) << "pressed onto the floor, not hanging below it";
    EXPECT_GT(box.max.y, 0.3f);
    // Noise makes it lumpy: the radius along the equator varies.
    float lo = 1e9f, hi = 0;
    for (int i = 0; i < 32; ++i) {
        const float a = 2 * kPi * float(i) / 32;
        const D3DXVECTOR3 p = rock(D3DXVECTOR3(std::cos(a), 0, std::sin(a)));
        // Dividing z by its radius of 0.8 undoes the stretch. Without noise each direction would
        // give the same length here, so what variation remains comes from the displacement.
        const float r = std::hypot(p.x, p.z / 0.8f);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_GT(hi - lo, 0.1f);
    // Two points in the same direction get the same displacement: the length of the vector does
    // not matter.
    EXPECT_EQ(rock.Displacement(D3DXVECTOR3(0, 1, 0)), rock.Displacement(D3DXVECTOR3(0, 2, 0)));
}

TEST(MeshShapes, HeightFieldsFaceUpAndCrowdTheirRowsWhereAsked)
{
    MeshBuilder mesh;
    HeightFieldShape sand;
    sand.x0 = -5;
    sand.x1 = 5;
    sand.z0 = -2;
    sand.z1 = 2;
    sand.columns = 20;
    sand.rows = 10;
    sand.height = [](float x, float z) { return 0.3f + 0.1f * std::sin(x) + 0.05f * z; };
    // Maps the even row positions 0 to 1 onto themselves, squared. The ends stay put, while the
    // first of ten steps shrinks to 0.01 of the depth and the last grows to 0.19.
    sand.rowSpacing = [](float t) { return t * t; };
    sand.uvScale = 0.5f;
    AddHeightField(mesh, sand);
    // Columns and rows count cells, so there is one more vertex each way, and 20 x 10 cells of two
    // triangles make 400.
    ASSERT_EQ(mesh.VertexCount(), 21u * 11u);
    EXPECT_EQ(mesh.TriangleCount(), 400u);
    EXPECT_EQ(mesh.CountWindingFaults(), 0u);
    for (uint32_t i = 0; i < mesh.VertexCount(); ++i) {
        const BuiltVertex& v = mesh.Vertex(i);
        // The slopes are at most 0.1 and 0.05, which keeps the upward part of a true normal above
        // 0.99.
        ASSERT_GT(v.normal.y, 0.9f);
        ASSERT_NEAR(v.position.y, sand.height(v.position.x, v.position.z), 1e-5f);
        ASSERT_FLOAT_EQ(v.u, v.position.x * 0.5f);
    }
    // The first rows lie closer together than the last.
    const float firstGap = mesh.Vertex(21).position.z - mesh.Vertex(0).position.z;
    // Rows hold 21 vertices each, so 189 and 210 start the last two rows and 230 is the far
    // corner. Over a depth of 4 the gaps are 0.04 and 0.76.
    const float lastGap = mesh.Vertex(210).position.z - mesh.Vertex(189).position.z;
    EXPECT_LT(firstGap * 5, lastGap);
    EXPECT_FLOAT_EQ(mesh.Vertex(230).position.z, 2.f);
}

TEST(MeshShapes, RibbonsShowTheirFrontToTheViewerAndTheirBackBehind)
{
    RibbonShape blade;
    for (int i = 0; i <= 8; ++i) {
        blade.spine.push_back({0.05f * float(i * i) / 8, float(i) * 0.5f, 0});
        blade.width.push_back(0.2f * (1 - float(i) / 10));
    }
    blade.twist = 0.8f;
    for (bool doubled : {false, true}) {
        blade.doubleSided = doubled;
        MeshBuilder mesh;
        AddRibbon(mesh, blade);
        // Nine spine points with two edge vertices each make 18, and the eight stretches between
        // them 16 triangles. The rear needs vertices of its own, because a vertex holds one normal
        // and the two sides need opposite ones.
        EXPECT_EQ(mesh.VertexCount(), doubled ? 36u : 18u);
        EXPECT_EQ(mesh.TriangleCount(), doubled ? 32u : 16u);
        EXPECT_EQ(mesh.CountWindingFaults(), 0u);
        // An upright blade with its side along +x faces the viewer (-z) at its foot.
        EXPECT_LT(mesh.Vertex(0).normal.z, -0.9f);
        // Each spine point adds its two edges in turn, u = 0 and then u = 1. Vertices 16 and 17
        // are therefore the tip, where v reaches 1.
        EXPECT_FLOAT_EQ(mesh.Vertex(0).u, 0);
        EXPECT_FLOAT_EQ(mesh.Vertex(1).u, 1);
        EXPECT_FLOAT_EQ(mesh.Vertex(17).v, 1);
        for (uint32_t i = 0; doubled && i < 18; ++i)
            EXPECT_EQ(mesh.Vertex(18 + i).normal, -mesh.Vertex(i).normal);
        // The twist turns the tip's across direction by the asked angle.
        const D3DXVECTOR3 tipAcross = mesh.Vertex(17).position - mesh.Vertex(16).position;
        // The angle is measured from +x towards -z, the way a positive twist turns the blade.
        EXPECT_NEAR(std::atan2(-tipAcross.z, tipAcross.x), 0.8f, 0.05f);
    }
    MeshBuilder none;
    RibbonShape broken = blade;
    // This leaves nine spine points with eight widths. The shape must be refused before it adds
    // any vertex.
    broken.width.pop_back();
    AddRibbon(none, broken);
    EXPECT_EQ(none.VertexCount(), 0u) << "a width per spine point or nothing";
}

TEST(MeshShapes, BranchingFansGrowTheirTipsInTheirPlane)
{
    FanShape fan;
    fan.levels = 3;
    fan.length = 1;
    fan.depthJitter = 0.1f;
    fan.seed = 4;
    std::vector<D3DXVECTOR3> tips;
    MeshBuilder mesh;
    AddBranchingFan(mesh, fan, &tips);
    // Each split doubles the branches, so three levels give 2 x 2 x 2 tips.
    EXPECT_EQ(tips.size(), 8u) << "two branches at each of three splits";
    EXPECT_EQ(mesh.CountWindingFaults(), 0u);
    const AxisBox box = mesh.Bounds();
    EXPECT_GT(box.max.x - box.min.x, 0.8f) << "spread across";
    EXPECT_LT(box.max.z - box.min.z, 0.5f * (box.max.x - box.min.x)) << "and flat";
    for (const D3DXVECTOR3& tip : tips)
        EXPECT_GT(tip.y, 1.2f);
    MeshBuilder again;
    // The list of tips is optional, and leaving it out must not change the growth. Comparing the
    // last vertex as well as the count covers the end of the random sequence.
    AddBranchingFan(again, fan);
    ASSERT_EQ(again.VertexCount(), mesh.VertexCount());
    EXPECT_EQ(again.Vertex(again.VertexCount() - 1).position, mesh.Vertex(mesh.VertexCount() - 1).position)
        << "the same seed grows the same fan";
}

}  // namespace
