// Convex collision at the content's scale (one unit is about 10 cm; creature boxes are tenths of a
// unit to a unit): support points, box against box, thousands of random box-triangle poses against an
// exact separating-axis test, and the guards against unusable transforms.
#include "models/CollisionInstance.h"
#include "models/CollisionMesh.h"
#include "models/CollisionQuery.h"
#include "tests/models/BoxTriangleSeparation.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Holds box and triangle shapes to known answers, first through Support, then through Intersect
// with a CollisionQuery, and then through CollisionInstance::Collide, which also takes meshes. A
// query names its kind, the two world transforms in the same order as the two shapes, and a
// separating vector that the caller owns. Several tests hand that vector on from one call to the
// next, so a leftover start must not change an answer. Expected values come from hand-worked poses
// or from an independent separating-axis measurement.
constexpr float kPi = 3.14159265f;

// A triangle over its own three positions, alone and as a mesh of one triangle.
struct Triangle {
    explicit Triangle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) : points{a, b, c} {}
    D3DXVECTOR3 points[3];
    // Has to stay, with points, above shape and mesh: members are initialised in declaration
    // order, and both constructors are given these arrays.
    uint16_t order[3] = {0, 1, 2};
    CollisionTriangle shape{points, order};
    // Size in bytes and stride of the positions, then the index count: 36 bytes at 12 each is
    // three vertices, and three indices make one triangle.
    CollisionMesh mesh{points, sizeof points, sizeof(D3DXVECTOR3), order, 3};
};

// Compares exactly, without a tolerance, because a support point is one of the shape's own corners
// and not a computed position.
TEST(ConvexShape, SupportPointsOfBoxesAndTriangles)
{
    const CollisionBox box(D3DXVECTOR3(0.3f, 0.25f, 0.8f));
    struct BoxCase {
        D3DXVECTOR3 direction, support;
    };
    // The sign of each component picks the sign of that half extent, and magnitude plays no part:
    // -1e-30 in y still selects -0.25, so no small-value threshold may creep in.
    const BoxCase boxCases[] = {
        {{0, -1, 0}, {0.3f, -0.25f, 0.8f}},   // zero components count as positive
        {{0, 0, 0}, {0.3f, 0.25f, 0.8f}},
        {{-1, -2, -3}, {-0.3f, -0.25f, -0.8f}},
        {{-0.f, 1, -2}, {0.3f, 0.25f, -0.8f}},  // so does a negative zero
        {{1e-30f, -1e-30f, 0}, {0.3f, -0.25f, 0.8f}},
    };
    for (const BoxCase& c : boxCases)
        EXPECT_EQ(box.Support(c.direction), c.support) << c.direction.x << ", " << c.direction.y << ", " << c.direction.z;

    const Triangle t(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0));
    struct TriangleCase {
        D3DXVECTOR3 direction;
        int vertex;
    };
    // The winner has the largest dot product with the direction. For (-1, 1, 5) the three vertices
    // give 0, -1 and 1, so vertex 2 wins.
    const TriangleCase triangleCases[] = {
        {{1, 0, 0}, 1},   {{0, 1, 0}, 2},  {{-1, -1, 0}, 0},
        {{0, 0, 0}, 0},   // every vertex ties: the first
        {{1, 1, 0}, 1},   // b and c tie: the earlier
        {{0, 0, 1}, 0},   {{-1, 1, 5}, 2},
    };
    for (const TriangleCase& c : triangleCases)
        EXPECT_EQ(t.shape.Support(c.direction), t.points[c.vertex]) << c.direction.x << ", " << c.direction.y;
    EXPECT_EQ(t.shape.normal, D3DXVECTOR3(0, 0, 1)) << "(b - a) x (c - a), unit length";
}

// Each pose is asked three ways: shape against shape, and through the instances in both orders.
// The answers have to match the table in all of them.
TEST(ConvexShape, BoxAgainstBoxAtTheContentScale)
{
    const CollisionBox fish(D3DXVECTOR3(0.3f, 0.25f, 0.8f));
    const CollisionBox unit(D3DXVECTOR3(1, 1, 1));
    struct Case {
        const char* name;
        const CollisionBox* box;
        D3DXVECTOR3 angles;  // of the second box
        D3DXVECTOR3 offset;  // of the second box's centre
        bool contact;
    };
    // The limits follow from the half extents 0.3, 0.25, 0.8. Turned 45 degrees about y, the
    // second box reaches (0.3 + 0.8) * 0.707 = 0.778 along x; with the first box's 0.3 that is
    // 1.078, so 1.05 touches and 1.10 does not. Rolled a quarter turn it reaches 0.25, and 0.25 +
    // 0.3 = 0.55 lies between 0.54 and 0.56. Exact touching counts as contact.
    const Case cases[] = {
        {"apart along x", &fish, {0, 0, 0}, {1.0f, 0, 0}, false},
        {"a millimetre apart", &fish, {0, 0, 0}, {0.61f, 0, 0}, false},
        {"face to face", &fish, {0, 0, 0}, {0.6f, 0, 0}, true},
        {"a millimetre into each other", &fish, {0, 0, 0}, {0.59f, 0, 0}, true},
        {"overlapping", &fish, {0, 0, 0}, {0.3f, 0.1f, -0.4f}, true},
        {"the same place", &fish, {0, 0, 0}, {0, 0, 0}, true},
        {"end to end, apart", &fish, {0, 0, 0}, {0, 0, 1.62f}, false},
        {"turned 45 degrees about y, reaching", &fish, {0, kPi / 4, 0}, {1.05f, 0, 0}, true},
        {"turned 45 degrees about y, short", &fish, {0, kPi / 4, 0}, {1.10f, 0, 0}, false},
        {"rolled a quarter turn, reaching", &fish, {0, 0, kPi / 2}, {0.54f, 0, 0}, true},
        {"rolled a quarter turn, short", &fish, {0, 0, kPi / 2}, {0.56f, 0, 0}, false},
        {"corner to corner, just apart", &fish, {0, 0, 0}, {0.61f, 0.51f, 1.61f}, false},
        {"corner to corner, just in", &fish, {0, 0, 0}, {0.59f, 0.49f, 1.59f}, true},
        {"unit boxes 3 apart", &unit, {0, 0, 0}, {3, 0, 0}, false},
        {"unit boxes 1.5 apart", &unit, {0, 0, 0}, {1.5f, 0, 0}, true},
    };
    const D3DXMATRIX first = PoseMatrix({0.1f, -0.2f, 0.05f}, {2, -1, 3});
    for (const Case& c : cases) {
        // The pair placed somewhere in the tank, turned together, so no axis is special.
        const D3DXMATRIX second = PoseMatrix(c.angles, c.offset) * first;
        const CollisionInstance a(c.box, &first), b(c.box, &second);
        // Starts from zero in each case, so the iteration bound below measures a query without a
        // helpful start.
        D3DXVECTOR3 v(0, 0, 0);
        CollisionQuery query(kQueryTouchingShapes, &first, &second, &v);
        EXPECT_EQ(c.box->Intersect(*c.box, query), c.contact) << c.name;
        // A slower convergence would show here even while the answers stay right.
        EXPECT_LE(query.iterations, 12) << c.name;
        // Shared by the next two calls: the second starts from what the first left, although the
        // boxes have changed places.
        D3DXVECTOR3 carried(0, 0, 0);
        EXPECT_EQ(a.Collide(b, nullptr, &carried), c.contact) << c.name << " through the instances";
        EXPECT_EQ(b.Collide(a, nullptr, &carried), c.contact) << c.name << " the other way round";
    }
}

// An exact measurement decides the expected answer for each random pose; the shapes are then asked
// in both orders and once more as a mesh.
TEST(ConvexShape, RandomBoxTrianglePosesAgreeWithTheSeparatingAxes)
{
    // Creature boxes against rock-sized triangles (edges of 5 cm to a metre), a millimetre of doubt.
    constexpr float kMargin = 0.01f;
    constexpr int kIterationBound = 16;
    // The fixed seed repeats the same poses from run to run. The compiler chooses the order in
    // which the arguments below draw their numbers, so a pose number identifies a pose within one
    // build.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> unit(-1.f, 1.f), fraction(0.f, 1.f);
    auto vector = [&](float scale) { return D3DXVECTOR3(unit(random), unit(random), unit(random)) * scale; };

    int checked = 0, contacts = 0, worstIterations = 0;
    // Lives outside the loop, so a pose starts from the vector left by an unrelated earlier one.
    // This is the hard case for a warm start.
    D3DXVECTOR3 carried(0, 0, 0);
    for (int pose = 0; pose < 10000; ++pose) {
        const CollisionBox box(D3DXVECTOR3(0.1f + 0.3f * fraction(random), 0.1f + 0.3f * fraction(random),
                                           0.3f + 0.6f * fraction(random)));
        const D3DXMATRIX boxWorld = PoseMatrix(vector(kPi), vector(3.f));
        D3DXVECTOR3 boxCentre(boxWorld._41, boxWorld._42, boxWorld._43);
        // The product of two fractions favours small triangles: two draws of 0.5 give a size of
        // 0.3, not 0.55. The range is 0.05 to 1.05.
        const float size = 0.05f + 1.f * fraction(random) * fraction(random);
        // Keeps the triangle within 0.6 of the box centre on each axis; spread wider, nearly all
        // poses would miss.
        const D3DXVECTOR3 centre = boxCentre + vector(0.6f);
        const Triangle triangle(centre + vector(size), centre + vector(size), centre + vector(size));

        D3DXMATRIX toBox;
        // The separation function takes just half extents, so the corners are brought into the
        // box's own space, where it is centred and axis-aligned.
        D3DXMatrixInverse(&toBox, nullptr, &boxWorld);
        D3DXVECTOR3 local[3];
        for (int i = 0; i < 3; ++i)
            D3DXVec3TransformCoord(&local[i], &triangle.points[i], &toBox);
        const float separation = tw::test::BoxTriangleSeparation(box.half, local);
        // So close to touching, rounding may decide either way, so neither answer is demanded.
        if (std::fabs(separation) <= kMargin)
            continue;
        ++checked;
        const bool expected = separation < 0;
        contacts += expected;

        const CollisionInstance boxInstance(&box, &boxWorld), meshInstance(&triangle.mesh, nullptr);
        // Order 0 puts the box first and starts from zero; order 1 puts the triangle first and
        // starts from the carried vector. The transforms must swap along with the shapes.
        for (int order = 0; order < 2; ++order) {
            D3DXVECTOR3 zero(0, 0, 0);
            D3DXVECTOR3* v = order == 0 ? &zero : &carried;
            const CollisionShape& a = order == 0 ? static_cast<const CollisionShape&>(box) : triangle.shape;
            const CollisionShape& b = order == 0 ? static_cast<const CollisionShape&>(triangle.shape) : box;
            // The null transform belongs to the triangle, whose points are already in world space.
            CollisionQuery query(kQueryTouchingShapes, order == 0 ? &boxWorld : nullptr,
                                 order == 0 ? nullptr : &boxWorld, v);
            const bool contact = a.Intersect(b, query);
            ASSERT_EQ(contact, expected) << "pose " << pose << (order ? ", triangle first" : ", box first")
                                         << ": separation " << separation << ", triangle size " << size;
            ASSERT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z)) << "pose " << pose;
            worstIterations = std::max(worstIterations, query.iterations);
        }
        // As a mesh, which is how obstacles are met: on contact the box is pushed along the normal.
        D3DXVECTOR3 out(0, 0, 0);
        ASSERT_EQ(boxInstance.Collide(meshInstance, &out, &carried), expected) << "pose " << pose << " as a mesh";
        if (expected) {
            ASSERT_TRUE(Near(out, triangle.shape.normal, 1e-5f)) << "pose " << pose;
        }
    }
    // Keeps the comparison from becoming empty: at least 9001 poses must fall outside the margin.
    // With 9500 checked, the contacts must lie between 1901 and 7599.
    EXPECT_GT(checked, 9000);
    EXPECT_GT(contacts, checked / 5) << "enough of both answers";
    EXPECT_LT(contacts, checked * 4 / 5);
    EXPECT_LE(worstIterations, kIterationBound);
}

// Zero iterations proves that bad input is turned away before the search begins, whatever the kind
// of query.
TEST(ConvexShape, UnusableTransformsEndTheQueryWithoutContact)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const CollisionBox box(D3DXVECTOR3(0.3f, 0.3f, 0.3f));
    D3DXMATRIX identity, flat, broken, huge;
    D3DXMatrixIdentity(&identity);
    // Scaling y by zero makes the determinant zero, so the matrix has no inverse although all its
    // entries are finite.
    D3DXMatrixScaling(&flat, 1, 0, 1);
    broken = identity;
    broken._42 = nan;
    huge = identity;
    huge._11 = inf;
    struct Case {
        const char* name;
        const D3DXMATRIX* transform;
        D3DXVECTOR3 v;
    };
    const Case cases[] = {
        {"a NaN in the transform", &broken, {0, 0, 0}},
        {"an infinite transform", &huge, {0, 0, 0}},
        {"a transform without inverse", &flat, {0, 0, 0}},
        {"a NaN separating vector", &identity, {nan, 0, 0}},
        {"an infinite separating vector", &identity, {0, -inf, 0}},
    };
    for (const Case& c : cases) {
        for (int kind : {kQueryCommonPoint, kQueryTouchingShapes, kQueryClosestPoints}) {
            // A fresh copy for each kind, since the query is given a pointer to it and the bad
            // value must be there each time.
            D3DXVECTOR3 v = c.v;
            CollisionQuery query(kind, &identity, c.transform, &v);
            EXPECT_FALSE(box.Intersect(box, query)) << c.name << ", kind " << kind;
            EXPECT_EQ(query.iterations, 0) << c.name << ", kind " << kind;
        }
        const CollisionInstance a(&box, &identity), b(&box, c.transform);
        // The sevens are a marker: any write to out on a miss would replace them.
        D3DXVECTOR3 v = c.v, out(7, 7, 7);
        EXPECT_FALSE(a.Collide(b, &out, &v)) << c.name;
        EXPECT_EQ(out, D3DXVECTOR3(7, 7, 7)) << c.name << ": no answer is written";
    }
}

TEST(ConvexShape, ClosestPointsOfATriangleGiveItsNormalInWorldSpace)
{
    // A triangle facing -z (clockwise seen from the front, at z = 0) under a world transform that
    // turns it to face -x; a box just in front of it.
    const Triangle triangle(D3DXVECTOR3(-1, -1, 0), D3DXVECTOR3(-1, 1, 0), D3DXVECTOR3(1, -1, 0));
    ASSERT_TRUE(Near(triangle.shape.normal, {0, 0, -1}, 1e-6f));
    const D3DXMATRIX world = PoseMatrix({0, kPi / 2, 0}, {4, 0, 0});
    const CollisionBox box(D3DXVECTOR3(0.2f, 0.2f, 0.2f));
    // The box spans x from 3.65 to 4.05 and so reaches 0.05 past the wall's plane at x = 4, enough
    // for a contact.
    const D3DXMATRIX boxWorld = PoseMatrix({0, 0, 0}, {3.85f, 0.1f, 0.1f});
    const CollisionInstance wall(&triangle.mesh, &world), body(&box, &boxWorld);

    D3DXVECTOR3 v(0, 0, 0), out(0, 0, 0);
    // The triangle comes first here, so the result points from the box's side into the wall,
    // against the normal (-1, 0, 0).
    CollisionQuery query(kQueryClosestPoints, &world, &boxWorld, &v);
    EXPECT_TRUE(triangle.shape.Intersect(box, query));
    EXPECT_TRUE(Near(query.result, {1, 0, 0}, 1e-5f)) << "the negated normal, turned into the world";
    ASSERT_TRUE(body.Collide(wall, &out, &v));
    EXPECT_TRUE(Near(out, {-1, 0, 0}, 1e-5f)) << "the box is pushed out of the front face";
    ASSERT_TRUE(wall.Collide(body, &out, &v));
    EXPECT_TRUE(Near(out, {1, 0, 0}, 1e-5f)) << "and the same contact seen from the wall, negated";

    // All three points lie on the x axis, so the cross product is zero and cannot be brought to
    // unit length. The line still runs through the box, which makes it a contact without a
    // direction.
    const Triangle sliver(D3DXVECTOR3(3.9f, 0, 0), D3DXVECTOR3(3.95f, 0, 0), D3DXVECTOR3(4.0f, 0, 0));
    EXPECT_EQ(sliver.shape.normal, D3DXVECTOR3(0, 0, 0)) << "a degenerate triangle has no normal";
    const CollisionInstance line(&sliver.mesh, nullptr);
    // Marks out again, this time to show that the zero push is really written on contact.
    out = D3DXVECTOR3(7, 7, 7);
    v = D3DXVECTOR3(0, 0, 0);
    ASSERT_TRUE(body.Collide(line, &out, &v));
    EXPECT_EQ(out, D3DXVECTOR3(0, 0, 0)) << "and pushes nowhere, never NaN";
}

}  // namespace
