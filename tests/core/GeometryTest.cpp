/*
 * Checks the geometry helpers: boxes and their corners, planes, ray hits on triangles, quads and
 * boxes, and a timed straight-line move. The ray tests build on the plane ones, since a triangle
 * hit first meets the plane and then tests the point in two dimensions with the dominant axis
 * dropped. Hit details come back in an optional MeshHit, and what a miss leaves in it differs
 * between the methods. Exact comparisons stand where the result must carry no rounding, and Near
 * is used elsewhere.
 */
#include "core/AxisBox.h"
#include "core/BoxCorners.h"
#include "core/LinearMover.h"
#include "core/Plane.h"
#include "core/Ray.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(AxisBox, CentreSizeAndExtend)
{
    AxisBox box;
    // The second argument is half the edge: 1 - 0.5 and 1 + 0.5 give x from 0.5 to 1.5.
    box.FromCentre(D3DXVECTOR3(1, 2, 3), 0.5f);
    EXPECT_EQ(box.min, D3DXVECTOR3(0.5f, 1.5f, 2.5f));
    EXPECT_EQ(box.max, D3DXVECTOR3(1.5f, 2.5f, 3.5f));
    D3DXVECTOR3 centre;
    box.Centre(centre);
    EXPECT_EQ(centre, D3DXVECTOR3(1, 2, 3));

    AxisBox copy;
    copy.Assign(box);
    copy.Extend(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(1.2f, 2, 3));  // inside: nothing changes
    EXPECT_EQ(copy.min, box.min);
    EXPECT_EQ(copy.max, box.max);
    copy.Extend(D3DXVECTOR3(-1, 2, 3), D3DXVECTOR3(1, 9, 3));  // each axis on its own
    EXPECT_EQ(copy.min, D3DXVECTOR3(-1, 1.5f, 2.5f));
    EXPECT_EQ(copy.max, D3DXVECTOR3(1.5f, 9, 3.5f));

    // After Clear the box always holds the origin, however far away the points lie.
    box.Clear();
    box.Extend(D3DXVECTOR3(4, 5, 6), D3DXVECTOR3(7, 8, 9));
    EXPECT_EQ(box.min, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(box.max, D3DXVECTOR3(7, 8, 9));
}

TEST(AxisBox, StridedBoundsTakeThePositionsOfStridedVertices)
{
    // Positions with a fourth float between them that the bounds must pass over.
    const float vertices[3][4] = {{1, -2, 3, 99}, {-4, 5, 0, -99}, {2, 2, 7, 99}};
    AxisBox box;
    ComputeStridedBounds(&box, vertices, sizeof vertices[0], 3);
    EXPECT_TRUE(Near(box.min, D3DXVECTOR3(-4, -2, 0)));
    EXPECT_TRUE(Near(box.max, D3DXVECTOR3(2, 5, 7)));
    // The maximum must shrink from (2, 5, 7) to the first vertex, so each call starts afresh
    // instead of extending the box it is given.
    ComputeStridedBounds(&box, vertices, sizeof vertices[0], 1);
    EXPECT_TRUE(Near(box.max, D3DXVECTOR3(1, -2, 3)));
    // Null vertices with a count of 3 must not be read; the box is reset to the origin rather than
    // keeping its old bounds.
    ComputeStridedBounds(&box, nullptr, 16, 3);
    EXPECT_TRUE(Near(box.min, D3DXVECTOR3(0, 0, 0)));
    EXPECT_TRUE(Near(box.max, D3DXVECTOR3(0, 0, 0)));
}

TEST(BoxCorners, OrderAndTransform)
{
    BoxCorners c;
    // The corner index is a sum of choices: 4 takes the maximum x, 2 the maximum y and 1 the
    // maximum z, so corner 6 is (1, 2, -3).
    c.FromAxisBox(D3DXVECTOR3(-1, -2, -3), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(c.corners[0], D3DXVECTOR3(-1, -2, -3));
    EXPECT_EQ(c.corners[1], D3DXVECTOR3(-1, -2, 3));
    EXPECT_EQ(c.corners[2], D3DXVECTOR3(-1, 2, -3));
    EXPECT_EQ(c.corners[4], D3DXVECTOR3(1, -2, -3));
    EXPECT_EQ(c.corners[6], D3DXVECTOR3(1, 2, -3));
    EXPECT_EQ(c.corners[7], D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(c.MinZ(), -3);
    EXPECT_EQ(c.MaxZ(), 3);

    // A quarter turn about y sends z to x, then the translation and the division by w (2).
    AxisBox box = {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1)};
    D3DXMATRIX m, t;
    D3DXMatrixRotationY(&m, std::acos(0.0f));
    D3DXMatrixTranslation(&t, 10, 0, 20);
    m *= t;
    // This makes w equal 2 for every point. Corner 1, (0, 0, 1), turns to (1, 0, 0), moves to (11,
    // 0, 20) and is halved to (5.5, 0, 10).
    m._44 = 2;
    c.FromAxisBoxTransformed(m, box);
    EXPECT_TRUE(Near(c.corners[1], D3DXVECTOR3(5.5f, 0, 10)));
    EXPECT_TRUE(Near(c.corners[4], D3DXVECTOR3(5, 0, 9.5f)));
    EXPECT_TRUE(Near(c.corners[7], D3DXVECTOR3(5.5f, 0.5f, 9.5f)));
    EXPECT_NEAR(c.MinZ(), 9.5f, 1e-5f);
    EXPECT_NEAR(c.MaxZ(), 10, 1e-5f);
    D3DXVECTOR3 centre;
    c.Centre(centre);
    EXPECT_TRUE(Near(centre, D3DXVECTOR3(5.25f, 0.25f, 9.75f)));
}

TEST(Plane, FromPointsAndDominantAxis)
{
    Plane p;
    p.FromPoints(D3DXVECTOR3(0, 0, 2), D3DXVECTOR3(1, 0, 2), D3DXVECTOR3(0, 1, 2));
    EXPECT_EQ(p.normal, D3DXVECTOR3(0, 0, 1));
    // Here d is the dot product of the normal with a point on the plane, 1 * 2, and so has the
    // opposite sign to the d of a D3DXPLANE.
    EXPECT_EQ(p.d, 2);

    struct Case {
        D3DXVECTOR3 normal;
        int axis;
    };
    // The result names the coordinate to drop: 1 is x, 2 is y and 0 is z. A tie for the largest
    // goes to z if it takes part, otherwise to x.
    const Case cases[] = {
        {{1, 0, 0}, 1}, {{0, -1, 0}, 2}, {{0, 0, 1}, 0}, {{0, 2, 1}, 2}, {{-3, 1, 2}, 1}, {{1, 1, 1}, 0},
        {{1, 0, -1}, 0}, {{0, 1, 1}, 0},
        // x and y tie above z: dropping z would flatten the triangle to a line.
        {{1, 1, 0}, 1}, {{-2, 2, 1}, 1},
    };
    for (const Case& c : cases) {
        p.normal = c.normal;
        EXPECT_EQ(p.DominantAxis(), c.axis) << c.normal.x << "," << c.normal.y << "," << c.normal.z;
        // Whatever the tie rule, the dropped component must be the largest, because the projected
        // area of the triangle is proportional to it.
        const float dropped = std::fabs(c.axis == 1 ? c.normal.x : c.axis == 2 ? c.normal.y : c.normal.z);
        EXPECT_GE(dropped, std::fabs(c.normal.x));
        EXPECT_GE(dropped, std::fabs(c.normal.y));
        EXPECT_GE(dropped, std::fabs(c.normal.z));
    }
}

namespace {

struct TriangleCase {
    const char* what;
    D3DXVECTOR3 tri[3];
    D3DXVECTOR3 origin, direction;
    // When set, only a ray that runs against the normal hits, which means their dot product is
    // negative.
    bool oneSided;
    bool hits;
    // Counted in multiples of direction, not in length: "long direction" covers 1 unit with a
    // vector of length 2 and gives 0.5.
    float t;  // checked on hits
};

// Normal +z (toward the viewer looking along +z), and the same triangle wound the other way.
#define FRONT {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}
#define BACK {{-1, -1, 0}, {0, 1, 0}, {1, -1, 0}}

// Edges, corners and a distance of 0 count as hits, while a parallel ray or a triangle without
// area misses. In the "slope" row the plane is x + y = 0, so a ray going down from y = 5 at x =
// 1/3 meets it at y = -1/3, after 5 + 1/3.
const TriangleCase kTriangleCases[] = {
    {"front, two-sided", FRONT, {0, 0, -1}, {0, 0, 1}, false, true, 1},
    {"back, two-sided", BACK, {0, 0, -1}, {0, 0, 1}, false, true, 1},
    {"front, one-sided: the ray runs with the normal", FRONT, {0, 0, -1}, {0, 0, 1}, true, false, 0},
    {"back, one-sided", BACK, {0, 0, -1}, {0, 0, 1}, true, true, 1},
    {"front, one-sided from behind", FRONT, {0, 0, 1}, {0, 0, -1}, true, true, 1},
    {"triangle behind the origin", FRONT, {0, 0, 1}, {0, 0, 1}, false, false, 0},
    {"origin on the triangle", FRONT, {0, 0, 0}, {0, 0, 1}, false, true, 0},
    {"long direction", FRONT, {0, 0, -1}, {0, 0, 2}, false, true, 0.5f},
    {"parallel", FRONT, {0, 0, -1}, {1, 0, 0}, false, false, 0},
    {"on an edge", FRONT, {0, -1, -1}, {0, 0, 1}, false, true, 1},
    {"on a vertex", FRONT, {1, -1, -1}, {0, 0, 1}, false, true, 1},
    {"on the apex", FRONT, {0, 1, -1}, {0, 0, 1}, false, true, 1},
    {"below an edge", FRONT, {0, -1.01f, -1}, {0, 0, 1}, false, false, 0},
    {"beside a slanted edge", FRONT, {0.6f, 0.9f, -1}, {0, 0, 1}, false, false, 0},
    {"slanted ray", FRONT, {-1, 0, -1}, {1, 0, 1}, false, true, 1},
    // Each projection: normal along x keeps (y, z), along y keeps (x, z), along z keeps (x, y).
    {"plane x = 2", {{2, 0, 0}, {2, 1, 0}, {2, 0, 1}}, {0, 0.25f, 0.25f}, {1, 0, 0}, false, true, 2},
    {"plane x = 2, outside", {{2, 0, 0}, {2, 1, 0}, {2, 0, 1}}, {0, 0.75f, 0.75f}, {1, 0, 0}, false, false, 0},
    {"plane y = 3", {{0, 3, 0}, {0, 3, 1}, {1, 3, 0}}, {0.25f, 0, 0.25f}, {0, 1, 0}, false, true, 3},
    {"plane y = 3, outside", {{0, 3, 0}, {0, 3, 1}, {1, 3, 0}}, {-0.1f, 0, 0.25f}, {0, 1, 0}, false, false, 0},
    // First edge with no extent along the first kept axis: the other branch of the test.
    {"first edge along y", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0.25f, 0.25f, -1}, {0, 0, 1}, false, true, 1},
    {"first edge along y, outside", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0.75f, 0.75f, -1}, {0, 0, 1}, false, false,
     0},
    // A 45-degree slope, normal (1, 1, 0).
    {"slope", {{0, 0, 0}, {0, 0, 1}, {1, -1, 0}}, {1 / 3.f, 5, 1 / 3.f}, {0, -1, 0}, true, true, 5 + 1 / 3.f},
    {"slope, outside", {{0, 0, 0}, {0, 0, 1}, {1, -1, 0}}, {0.9f, 5, 0.9f}, {0, -1, 0}, false, false, 0},
    {"degenerate triangle", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {1, 1, -1}, {0, 0, 1}, false, false, 0},
};

#undef FRONT
#undef BACK

}  // namespace

TEST(Ray, HitTriangle)
{
    for (const TriangleCase& c : kTriangleCases) {
        Ray ray = {c.origin, c.direction};
        MeshHit hit;
        EXPECT_EQ(ray.HitTriangle(c.tri, nullptr, c.oneSided, &hit), c.hits) << c.what;
        // The record is optional, and leaving it out must not change the answer.
        EXPECT_EQ(ray.HitTriangle(c.tri, nullptr, c.oneSided, nullptr), c.hits) << c.what;
        if (c.hits) {
            EXPECT_NEAR(hit.distance, c.t, 1e-5f) << c.what;
            EXPECT_TRUE(Near(hit.point, c.origin + c.direction * c.t)) << c.what;
            EXPECT_EQ(hit.faceIndex, -1) << c.what;
        }
    }
}

TEST(Ray, HitTriangleUsesTheGivenPlane)
{
    const D3DXVECTOR3 tri[3] = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    // The winding gives +z, which a one-sided test would reject for this ray, so the hit proves
    // that the given plane is used. Its normal comes back with length 2, not normalized.
    Plane flipped = {D3DXVECTOR3(0, 0, -2), 0};
    Ray ray = {D3DXVECTOR3(0, 0, -1), D3DXVECTOR3(0, 0, 1)};
    MeshHit hit;
    EXPECT_TRUE(ray.HitTriangle(tri, &flipped, true, &hit));
    EXPECT_EQ(hit.normal, D3DXVECTOR3(0, 0, -2));
    // The plane is met outside the triangle: a miss, but the record already holds the plane's hit.
    Ray wide = {D3DXVECTOR3(5, 0, -1), D3DXVECTOR3(0, 0, 1)};
    EXPECT_FALSE(wide.HitTriangle(tri, &flipped, false, &hit));
    EXPECT_TRUE(Near(hit.point, D3DXVECTOR3(5, 0, 0)));
}

// Near 1e38 neighbouring floats lie about 1e31 apart, and multiplying by 1000 overflows. An inside
// test that mixes the height with x or z would therefore lose the triangle altogether.
TEST(Ray, HitTriangleFromFarAway)
{
    // A height probe: straight down from y = 1e38 onto a wide floor.
    const D3DXVECTOR3 floor[3] = {{-1000, 0, -1000}, {-1000, 0, 1000}, {1000, 0, -1000}};
    struct Case {
        D3DXVECTOR3 origin;
        bool hits;
    };
    // The long edge runs along x + z = 0 with the floor on the negative side: -30 + 20 = -10 is
    // inside, 10 + 20 = 30 is outside.
    const Case cases[] = {
        {{-10, 1e38f, -20}, true},
        {{-999, 1e38f, -999}, true},
        {{600, 1e38f, 600}, false},
        {{-30, 3e38f, 20}, true},
        {{10, 3e38f, 20}, false},  // just past the long edge
    };
    for (const Case& c : cases) {
        Ray ray = {c.origin, D3DXVECTOR3(0, -1, 0)};
        MeshHit hit;
        EXPECT_EQ(ray.HitTriangle(floor, nullptr, true, &hit), c.hits) << c.origin.x << "," << c.origin.z;
        if (c.hits) {
            EXPECT_FLOAT_EQ(hit.distance, c.origin.y);
            // Compared exactly: x and z must be the origin's own, and the height must cancel to 0
            // without a remainder.
            EXPECT_EQ(hit.point, D3DXVECTOR3(c.origin.x, 0, c.origin.z));
        }
    }
}

// From inside, the face reported is the one the ray leaves through, with its outward normal. The
// slanted ray falls from y = 8 to the top at 4 by 2 per step, so t is 2, and x = 0.2 is still
// within the box.
TEST(Ray, HitBoxReportsTheNearestFaceAndTheExitFromInside)
{
    const AxisBox box = {D3DXVECTOR3(-1, 0, 2), D3DXVECTOR3(1, 4, 3)};
    struct Case {
        const char* what;
        D3DXVECTOR3 origin, direction;
        bool hits;
        int face;  // 0..5 in the order -x, +x, -y, +y, -z, +z
        float t;
        D3DXVECTOR3 normal;
    } cases[] = {
        {"from the front", {0.5f, 1, 0}, {0, 0, 1}, true, 4, 2, {0, 0, -1}},
        {"from above, slanted", {0, 8, 2.5f}, {0.1f, -2, 0}, true, 3, 2, {0, 1, 0}},
        {"from inside", {0, 1, 2.5f}, {-1, 0, 0}, true, 0, 1, {-1, 0, 0}},
        {"away from it", {0, 1, 0}, {0, 0, -1}, false, 0, 0, {}},
        {"beside it", {1.5f, 1, 0}, {0, 0, 1}, false, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Ray ray = {c.origin, c.direction};
        EXPECT_EQ(ray.HitBox(box, nullptr), c.hits);
        MeshHit hit;
        ASSERT_EQ(ray.HitBox(box, &hit), c.hits);
        if (!c.hits) {
            EXPECT_EQ(hit.faceIndex, -1) << "a miss leaves the record as it was";
            continue;
        }
        // Each face has two triangle indices, so 8 and 9 both mean face 4, the -z side.
        EXPECT_EQ(hit.faceIndex / 2, c.face);
        EXPECT_NEAR(hit.distance, c.t, 1e-5f);
        EXPECT_TRUE(Near(hit.point, c.origin + c.direction * c.t));
        EXPECT_TRUE(Near(hit.normal, c.normal));
    }
}

TEST(Ray, HitQuadNamesTheTriangleAndKeepsTheRecordOnAMiss)
{
    // Strip order: triangle 0 is the lower left half, triangle 1 the upper right.
    const D3DXVECTOR3 quad[4] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}};
    const Ray first = {D3DXVECTOR3(0.5f, 0.5f, -1), D3DXVECTOR3(0, 0, 1)};
    const Ray second = {D3DXVECTOR3(1.5f, 1.5f, -1), D3DXVECTOR3(0, 0, 1)};
    const Ray outside = {D3DXVECTOR3(3, 1, -1), D3DXVECTOR3(0, 0, 1)};
    MeshHit hit;
    ASSERT_TRUE(first.HitQuad(quad, nullptr, false, &hit));
    EXPECT_EQ(hit.faceIndex, 0);
    ASSERT_TRUE(second.HitQuad(quad, nullptr, false, &hit));
    EXPECT_EQ(hit.faceIndex, 1);
    EXPECT_TRUE(Near(hit.point, D3DXVECTOR3(1.5f, 1.5f, 0)));
    // The plane is met beside the quad: nothing of that reaches the record.
    EXPECT_FALSE(outside.HitQuad(quad, nullptr, false, &hit));
    // HitTriangle would have left (3, 1, 0) in the record; HitQuad keeps the earlier hit, so one
    // record can be carried through several quads.
    EXPECT_TRUE(Near(hit.point, D3DXVECTOR3(1.5f, 1.5f, 0)));
    EXPECT_EQ(hit.faceIndex, 1);
    // The quad's own winding gives +z, along the ray, so the one-sided test passes only because
    // this plane replaces it.
    const Plane floor = {D3DXVECTOR3(0, 0, -1), 0};
    EXPECT_TRUE(second.HitQuad(quad, &floor, true, nullptr)) << "the given plane faces the ray";
}

TEST(LinearMover, MovesAndStopsExactlyAtTheEnd)
{
    LinearMover m;
    m.Start(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 2, 3), 2);
    EXPECT_EQ(m.current, D3DXVECTOR3(0, 0, 0));
    EXPECT_TRUE(m.Update(0.5f));
    // 0.5 of a duration of 2 is a quarter of the way.
    EXPECT_TRUE(Near(m.current, D3DXVECTOR3(0.25f, 0.5f, 0.75f)));
    EXPECT_TRUE(m.Update(1.0f));
    EXPECT_TRUE(Near(m.current, D3DXVECTOR3(0.75f, 1.5f, 2.25f)));
    // The time adds up to 2.5, past the duration of 2, so the position is set to the end itself
    // rather than interpolated. The duration then becomes -1, which marks the mover as idle, and
    // further updates change nothing.
    EXPECT_FALSE(m.Update(1.0f));
    EXPECT_EQ(m.current, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(m.duration, -1);
    EXPECT_FALSE(m.Update(0.1f));
    EXPECT_EQ(m.current, D3DXVECTOR3(1, 2, 3));

    // With no duration the first update must arrive at once, even for a step of 0, where elapsed
    // time over duration would be 0 / 0.
    m.Start(D3DXVECTOR3(5, 5, 5), D3DXVECTOR3(6, 6, 6), 0);
    EXPECT_FALSE(m.Update(0));
    EXPECT_EQ(m.current, D3DXVECTOR3(6, 6, 6));
}
