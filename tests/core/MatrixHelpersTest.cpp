/*
 * Checks the matrix and vector helpers against D3DX results or basis rows worked out by hand.
 * Random inputs come from a fixed seed, so a failure repeats. Comparisons use a tolerance where
 * two routes to a result round differently, and exact equality where a call must leave its output
 * alone or repeat the same arithmetic.
 */
#include "core/MatrixHelpers.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Returns a copy, so the local that D3DXMatrixIdentity points back to may go out of scope.
D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    return *D3DXMatrixIdentity(&m);
}

// (x . (y x z)) of the basis rows: +1 for a right-side-up left-handed basis of unit rows.
float Handedness(const D3DXMATRIX& m)
{
    D3DXVECTOR3 x(m._11, m._12, m._13), y(m._21, m._22, m._23), z(m._31, m._32, m._33), yz;
    D3DXVec3Cross(&yz, &y, &z);
    return D3DXVec3Dot(&x, &yz);
}

}  // namespace

TEST(MatrixHelpers, InverseOrthogonalAgreesWithTheGeneralInverse)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1, 1), scale(0.05f, 20), angle(-3.1f, 3.1f), offset(-100, 100);
    for (int n = 0; n < 100; ++n) {
        D3DXVECTOR3 axis(unit(random), unit(random), unit(random) + 0.01f);
        D3DXMATRIX rotation, scaling, m;
        D3DXMatrixRotationAxis(&rotation, &axis, angle(random));
        D3DXMatrixScaling(&scaling, scale(random), scale(random), scale(random));
        m = scaling * rotation;  // each basis row keeps its own length
        m._41 = offset(random), m._42 = offset(random), m._43 = offset(random);
        D3DXMATRIX fast, general;
        ASSERT_TRUE(MatrixInverseOrthogonal(fast, m));
        ASSERT_NE(D3DXMatrixInverse(&general, nullptr, &m), nullptr);
        EXPECT_TRUE(Near(fast, general, 1e-3f)) << "matrix " << n;
        EXPECT_TRUE(Near(m * fast, Identity(), 1e-3f)) << "matrix " << n;
        // Output and input are the same object here, so a row written too early would spoil the
        // terms still to be read. The exact match with fast rules that out.
        MatrixInverseOrthogonal(m, m);  // in place
        EXPECT_EQ(m, fast);
    }
}

// Scaling by (2, 0, 2) leaves the second basis row with length zero. Since out starts as a copy of
// m, the test sees that failure writes the identity, translation included.
TEST(MatrixHelpers, InverseOrthogonalOfAZeroRowIsTheIdentity)
{
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 2, 0, 2);
    m._41 = 5;
    D3DXMATRIX out = m;
    EXPECT_FALSE(MatrixInverseOrthogonal(out, m));
    EXPECT_EQ(out, Identity());
}

// Unlike MatrixInverseOrthogonal, a failed MatrixInverseTo must not touch its output, so callers
// keep the previous value.
TEST(MatrixHelpers, InverseToLeavesOutAloneWhenSingular)
{
    D3DXMATRIX m, out;
    D3DXMatrixTranslation(&m, 1, 2, 3);
    EXPECT_TRUE(MatrixInverseTo(m, m));  // out may be the matrix itself
    D3DXMATRIX want;
    EXPECT_TRUE(Near(m, *D3DXMatrixTranslation(&want, -1, -2, -3)));

    D3DXMATRIX singular;
    D3DXMatrixScaling(&singular, 1, 1, 0);
    D3DXMatrixRotationX(&out, 0.5f);
    const D3DXMATRIX before = out;
    EXPECT_FALSE(MatrixInverseTo(singular, out));
    EXPECT_EQ(out, before);
}

// The z row is the unit forward, y is the unit up and x is y cross z. In the second case (0, r, r)
// x (1, 0, 0) gives (0, r, -r).
TEST(MatrixHelpers, SetBasis)
{
    const float r = std::sqrt(0.5f);
    struct Case {
        const char* what;
        D3DXVECTOR3 forward, up;
        D3DXVECTOR3 x, y, z;
    };
    const Case cases[] = {
        {"upright", {0, 0, 2}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"up made orthogonal", {1, 0, 0}, {0, 1, 1}, {0, r, -r}, {0, r, r}, {1, 0, 0}},
        {"up along forward: world y", {0, 0, 1}, {0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"no up: world y", {0, 0, -1}, {0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {"up and world y along forward: world z", {0, 1, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"looking down", {0, -3, 0}, {0, 2, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, 7, 8, 9);
        ASSERT_EQ(MatrixSetBasis(m, c.forward, c.up), 1) << c.what;
        EXPECT_TRUE(Near(D3DXVECTOR3(m._11, m._12, m._13), c.x)) << c.what;
        EXPECT_TRUE(Near(D3DXVECTOR3(m._21, m._22, m._23), c.y)) << c.what;
        EXPECT_TRUE(Near(D3DXVECTOR3(m._31, m._32, m._33), c.z)) << c.what;
        EXPECT_NEAR(Handedness(m), 1, 1e-5f) << c.what;
        EXPECT_EQ(D3DXVECTOR3(m._41, m._42, m._43), D3DXVECTOR3(7, 8, 9)) << c.what;
    }
    // A forward of length 1e-7 counts as zero: the call returns 0 and keeps the matrix. Three
    // times the identity shows that it was not reset.
    D3DXMATRIX m = Identity() * 3;
    EXPECT_EQ(MatrixSetBasis(m, D3DXVECTOR3(0, 1e-7f, 0), D3DXVECTOR3(0, 1, 0)), 0);
    EXPECT_EQ(m, Identity() * 3);
}

// A plain product would also turn the translation (5, 6, 7), so the expected matrix gets it back
// afterwards. The axis has length 4 to show that only its direction counts.
TEST(MatrixHelpers, RotationsOfTheBasis)
{
    D3DXMATRIX m, x, z, want;
    D3DXMatrixRotationX(&x, 0.3f);
    m = x;
    m._41 = 5, m._42 = 6, m._43 = 7;
    const D3DXVECTOR3 axis(0, 0, 4);
    MatrixRotateAxisKeepPosition(m, axis, 1.2f);
    want = x * *D3DXMatrixRotationZ(&z, 1.2f);
    want._41 = 5, want._42 = 6, want._43 = 7;
    EXPECT_TRUE(Near(m, want));

    // Turning rows 0 and 2 is the rotation about y applied before the matrix.
    const D3DXMATRIX start(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    m = start;
    MatrixRotateBasisY(m, 0.8f);
    D3DXMATRIX y;
    EXPECT_TRUE(Near(m, *D3DXMatrixRotationY(&y, 0.8f) * start, 1e-4f));
}

TEST(MatrixHelpers, VectorHelpers)
{
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    // With w = 2 the point (1, 2, 3) becomes (2, 4, 6) / 2, which is itself again, so a missing
    // divide by w would show.
    t._44 = 2;
    D3DXVECTOR3 v(1, 2, 3), out;
    Vec3TransformCoordTo(v, out, t);
    EXPECT_EQ(out, D3DXVECTOR3(1, 2, 3));
    Vec3TransformCoordInPlace(v, t);
    EXPECT_EQ(v, D3DXVECTOR3(1, 2, 3));

    // A zero vector has no direction, so dst keeps its nines.
    D3DXVECTOR3 dst(9, 9, 9);
    Vec3Normalize(D3DXVECTOR3(0, 0, 0), dst);
    EXPECT_EQ(dst, D3DXVECTOR3(9, 9, 9));
    Vec3Normalize(D3DXVECTOR3(0, -4, 3), dst);
    EXPECT_TRUE(Near(dst, D3DXVECTOR3(0, -0.8f, 0.6f)));
}
