/*
 * Checks the D3DX vector, matrix, quaternion, colour and bounds functions against values worked
 * out by hand, against each other, or against an identity such as m times its inverse. Each test
 * builds its own inputs on the stack and shares no state, so the tests can run in any order. The
 * library calls write to an out pointer and hand that pointer back, which lets many checks
 * dereference the call directly. Computed floats mostly go through a tolerant comparison, while
 * exact equality is kept for copied, untouched or small whole values.
 */
#include "platform/d3dx9/d3dx9.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

// The call returns the address of m, and dereferencing it copies the matrix out before the local
// ends.
D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    return *D3DXMatrixIdentity(&m);
}

// Sixteen different entries make a swapped row, column or index visible. Each row is the one above
// plus 4, so the matrix is also singular, which the inverse test relies on.
D3DXMATRIX Numbered()
{
    return D3DXMATRIX(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
}

}  // namespace

TEST(D3DXVector, BasicOperations)
{
    // 9 + 16 + 144 = 169 = 13 squared, so the length and its square are both whole numbers.
    D3DXVECTOR3 a(3, 4, 12), x(1, 0, 0), y(0, 1, 0), out;
    EXPECT_FLOAT_EQ(D3DXVec3Length(&a), 13);
    EXPECT_FLOAT_EQ(D3DXVec3LengthSq(&a), 169);
    EXPECT_FLOAT_EQ(D3DXVec3Dot(&a, &y), 4);
    EXPECT_TRUE(Near(*D3DXVec3Cross(&out, &x, &y), D3DXVECTOR3(0, 0, 1)));
    EXPECT_TRUE(Near(*D3DXVec3Cross(&out, &y, &x), D3DXVECTOR3(0, 0, -1)));
    D3DXVECTOR3 b(1, 2, 3), c(4, 5, 6);
    // (2x6 - 3x5, 3x4 - 1x6, 1x5 - 2x4) = (-3, 6, -3). Storing x before y is worked out would use
    // -3 in place of 1 and give y = 12 + 18 = 30.
    EXPECT_TRUE(Near(*D3DXVec3Cross(&b, &b, &c), D3DXVECTOR3(-3, 6, -3)));  // out aliases an input
    EXPECT_TRUE(Near(*D3DXVec3Lerp(&out, &x, &y, 0.25f), D3DXVECTOR3(0.75f, 0.25f, 0)));
    EXPECT_TRUE(Near(*D3DXVec3Normalize(&out, &a), D3DXVECTOR3(3 / 13.f, 4 / 13.f, 12 / 13.f)));
    D3DXVECTOR3 zero(0, 0, 0);
    // A zero vector has no direction; the result must be exactly zero and not the NaN that
    // dividing by its length would give.
    EXPECT_EQ(*D3DXVec3Normalize(&out, &zero), zero);
    EXPECT_EQ(a * 2, D3DXVECTOR3(6, 8, 24));
    EXPECT_EQ(-a + a, zero);
}

TEST(D3DXMatrix, MultiplyIsRowTimesColumn)
{
    D3DXMATRIX a = Numbered(), t, p;
    D3DXMatrixTranspose(&t, &a);
    // _12 is row 1, column 2, so it takes the source's _21, which is 5; _41 likewise takes _14,
    // which is 4.
    EXPECT_EQ(t._12, 5);
    EXPECT_EQ(t._41, 4);
    D3DXMatrixMultiply(&p, &a, &t);
    // Entry (i, j) of a aT is the dot product of rows i and j of a.
    EXPECT_TRUE(Near(p, D3DXMATRIX(30, 70, 110, 150, 70, 174, 278, 382, 110, 278, 446, 614, 150, 382, 614, 846)));
    // Each entry of a product row needs the whole old row of a, so the result may not overwrite a
    // while it is being computed. The values are small whole numbers, which floats hold exactly,
    // so the next check can use plain equality.
    D3DXMatrixMultiply(&a, &a, &t);  // out aliases an input
    EXPECT_EQ(a, p);
    EXPECT_EQ(Numbered() * Identity(), Numbered());
}

TEST(D3DXMatrix, TranslationAndScalingComposeInOrder)
{
    D3DXMATRIX t, s;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXMatrixScaling(&s, 2, 3, 4);
    EXPECT_EQ(t._41, 1);
    EXPECT_EQ(t._43, 3);
    // Row vectors: the left matrix acts first.
    EXPECT_TRUE(Near(Transformed(D3DXVECTOR3(1, 1, 1), t * s), D3DXVECTOR3(4, 9, 16)));
    // Move then scale gives (1+1)x2, (1+2)x3, (1+3)x4 = 4, 9, 16. Scale then move gives 2+1, 3+2,
    // 4+3 = 3, 5, 7.
    EXPECT_TRUE(Near(Transformed(D3DXVECTOR3(1, 1, 1), s * t), D3DXVECTOR3(3, 5, 7)));
}

TEST(D3DXMatrix, RotationsAboutTheAxesAreLeftHanded)
{
    struct Case {
        const char* what;
        D3DXMATRIX m;
        D3DXVECTOR3 from, to;
    };
    D3DXMATRIX x, y, z;
    D3DXMatrixRotationX(&x, kHalfPi);
    D3DXMatrixRotationY(&y, kHalfPi);
    D3DXMatrixRotationZ(&z, kHalfPi);
    // Each quarter turn is tried on both axes it moves. A transposed matrix turns the other way
    // and would fail both rows of its axis.
    const Case cases[] = {
        {"x: y to z", x, {0, 1, 0}, {0, 0, 1}}, {"x: z to -y", x, {0, 0, 1}, {0, -1, 0}},
        {"y: z to x", y, {0, 0, 1}, {1, 0, 0}}, {"y: x to -z", y, {1, 0, 0}, {0, 0, -1}},
        {"z: x to y", z, {1, 0, 0}, {0, 1, 0}}, {"z: y to -x", z, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(Transformed(c.from, c.m), c.to)) << c.what;
}

TEST(D3DXMatrix, RotationAxisNormalisesTheAxis)
{
    D3DXMATRIX m, z;
    // Length 2 instead of 1: used as it stands, the axis would give a matrix that stretches as
    // well as turns.
    D3DXVECTOR3 longZ(0, 0, 2);
    D3DXMatrixRotationAxis(&m, &longZ, kHalfPi);
    EXPECT_TRUE(Near(m, *D3DXMatrixRotationZ(&z, kHalfPi)));
    // A third of a turn about the diagonal cycles the axes: x to y to z.
    D3DXVECTOR3 diagonal(5, 5, 5);
    D3DXMatrixRotationAxis(&m, &diagonal, 2 * std::numbers::pi_v<float> / 3);
    EXPECT_TRUE(Near(Transformed(D3DXVECTOR3(1, 0, 0), m), D3DXVECTOR3(0, 1, 0)));
    EXPECT_TRUE(Near(Transformed(D3DXVECTOR3(0, 1, 0), m), D3DXVECTOR3(0, 0, 1)));
    // Without a direction there is nothing to turn about, so the identity is expected although the
    // angle is 1.
    D3DXVECTOR3 none(0, 0, 0);
    EXPECT_EQ(*D3DXMatrixRotationAxis(&m, &none, 1), Identity());
}

TEST(D3DXMatrix, YawPitchRollRollsFirstAndYawsLast)
{
    D3DXMATRIX m, y;
    // Only the first angle is set, which pins the argument order: yaw about y comes first, then
    // pitch, then roll.
    D3DXMatrixRotationYawPitchRoll(&m, kHalfPi, 0, 0);
    EXPECT_TRUE(Near(m, *D3DXMatrixRotationY(&y, kHalfPi)));
    D3DXMatrixRotationYawPitchRoll(&m, kHalfPi, kHalfPi, kHalfPi);
    // x: roll to y, pitch to z, yaw to x. The reverse order would end at -x.
    EXPECT_TRUE(Near(Transformed(D3DXVECTOR3(1, 0, 0), m), D3DXVECTOR3(1, 0, 0)));
    // y: roll to -x, pitch keeps it, yaw to z.
    EXPECT_TRUE(Near(Transformed(D3DXVECTOR3(0, 1, 0), m), D3DXVECTOR3(0, 0, 1)));
}

TEST(D3DXMatrix, InverseOfKnownMatrices)
{
    D3DXMATRIX m, inv, want;
    float det = 0;
    D3DXMatrixTranslation(&m, 1, 2, 3);
    // Success is reported by returning the out pointer, failure by null. The determinant is an
    // extra result.
    ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &m), &inv);
    EXPECT_TRUE(Near(inv, *D3DXMatrixTranslation(&want, -1, -2, -3)));
    EXPECT_FLOAT_EQ(det, 1);

    D3DXMatrixScaling(&m, 2, 4, 8);
    ASSERT_NE(D3DXMatrixInverse(&inv, &det, &m), nullptr);
    EXPECT_TRUE(Near(inv, *D3DXMatrixScaling(&want, 0.5f, 0.25f, 0.125f)));
    // 2 x 4 x 8 = 64: the determinant is that of the source matrix, not of the inverse, which
    // would be 1/64.
    EXPECT_FLOAT_EQ(det, 64);

    D3DXMatrixRotationZ(&m, 0.7f);
    // The determinant pointer may be null. With out and input the same matrix, every cofactor must
    // be read before the first entry is replaced.
    ASSERT_NE(D3DXMatrixInverse(&m, nullptr, &m), nullptr);  // in place
    EXPECT_TRUE(Near(m, *D3DXMatrixRotationZ(&want, -0.7f)));

    // A tiny but regular matrix is no less invertible than a large one.
    D3DXMatrixScaling(&m, 1e-4f, 1e-4f, 1e-4f);
    // The determinant here is (1e-4) cubed = 1e-12, so rejecting small determinants by a fixed
    // threshold such as 1e-6 would wrongly fail this matrix.
    ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &m), nullptr);
    EXPECT_FLOAT_EQ(inv._11, 1e4f);
}

TEST(D3DXMatrix, InverseOfRandomMatricesGivesTheIdentity)
{
    // The fixed seed repeats the same sequence on each run, so the matrix number in a failure
    // message can be found again.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-10, 10);
    for (int n = 0; n < 200; ++n) {
        D3DXMATRIX m, inv;
        for (int i = 0; i < 16; ++i)
            m.m[i / 4][i % 4] = value(random);
        // A matrix reported as singular has no inverse to multiply back, so it is skipped.
        if (!D3DXMatrixInverse(&inv, nullptr, &m))
            continue;
        // The tolerance is wide because a nearly singular matrix has large inverse entries, which
        // magnify rounding errors in the product.
        EXPECT_TRUE(Near(m * inv, Identity(), 1e-3f)) << "matrix " << n;
    }
}

TEST(D3DXMatrix, SingularMatricesGiveNullAndLeaveOutAlone)
{
    D3DXMATRIX rowTwice = Numbered();  // rows in arithmetic progression: rank 2
    D3DXMATRIX zeroScale;
    D3DXMatrixScaling(&zeroScale, 1, 0, 1);
    D3DXMATRIX zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const D3DXMATRIX* m : {&rowTwice, &zeroScale, &zero}) {
        // Out and det start with values no correct answer would give: out must keep its own, while
        // det must change from -1 to about 0. The determinant is therefore written even when the
        // inverse fails.
        D3DXMATRIX out = Numbered() * 3;
        float det = -1;
        EXPECT_EQ(D3DXMatrixInverse(&out, &det, m), nullptr);
        EXPECT_EQ(out, Numbered() * 3);
        EXPECT_NEAR(det, 0, 1e-3f);
    }
}

TEST(D3DXMatrix, LookAtLH)
{
    D3DXMATRIX view;
    // The eye looks along +z with y up, so the view axes equal the world axes and only the shift
    // by 5 remains.
    D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMATRIX want;
    EXPECT_TRUE(Near(view, *D3DXMatrixTranslation(&want, 0, 0, 5)));

    // From +x looking at the origin, world +z lies to the right.
    eye = D3DXVECTOR3(5, 0, 0);
    // Forward is now -x, and right = up x forward = (0, 1, 0) x (-1, 0, 0) = (0, 0, 1). The point
    // (0, 0, 1) is then 1 to the right and 5 ahead.
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    EXPECT_TRUE(Near(Transformed(D3DXVECTOR3(0, 0, 1), view), D3DXVECTOR3(1, 0, 5)));
    EXPECT_TRUE(Near(Transformed(D3DXVECTOR3(0, 2, 0), view), D3DXVECTOR3(0, 2, 5)));
}

TEST(D3DXMatrix, PerspectiveFovLHMapsDepthToZeroOne)
{
    D3DXMATRIX p;
    // Half of 90 degrees has cotangent 1, the y scale; dividing by the aspect 2 gives the x scale
    // 0.5. Depth uses 11 / (11 - 1) = 1.1 and -1 x 1.1. The 1 in the third row copies view z into
    // w.
    D3DXMatrixPerspectiveFovLH(&p, kHalfPi, 2, 1, 11);
    EXPECT_TRUE(Near(p, D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0)));
    // clip holds the position after the division by w. For example (2, 1, 1) has w = 1 and x = 2 x
    // 0.5 = 1, the right edge.
    struct Case {
        D3DXVECTOR3 view, clip;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 0}},       // near plane
        {{0, 0, 11}, {0, 0, 1}},      // far plane
        {{2, 1, 1}, {1, 1, 0}},       // corner of the near plane
        {{-4, 2, 2}, {-1, 1, 0.55f}}, // z' = (1.1 x 2 - 1.1) / 2
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(Transformed(c.view, p), c.clip));
}

TEST(D3DXMatrix, TransformCoordDividesByWAndNormalIgnoresTranslation)
{
    // The bottom row is a move by (4, 6, 8) with w = 2. As a point, (2, 4, 6) gives (6, 10, 14) /
    // 2 = (3, 5, 7); as a normal it uses only the upper 3x3 part and is not divided.
    D3DXMATRIX m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 6, 8, 2);
    D3DXVECTOR3 v(2, 4, 6), out;
    EXPECT_TRUE(Near(*D3DXVec3TransformCoord(&out, &v, &m), D3DXVECTOR3(3, 5, 7)));
    EXPECT_TRUE(Near(*D3DXVec3TransformNormal(&out, &v, &m), D3DXVECTOR3(2, 4, 6)));
    D3DXMATRIX s;
    D3DXMatrixScaling(&s, 2, 3, 4);
    // With v.x = 2, w is 3, so (4, 12, 24) becomes (4/3, 4, 8). The call writes over its own
    // input, whose old x is needed for w too.
    s._14 = 1;  // w = x + 1
    EXPECT_TRUE(Near(*D3DXVec3TransformCoord(&v, &v, &s), D3DXVECTOR3(4 / 3.f, 4, 8)));
}

TEST(D3DXMatrix, ProjectAndUnproject)
{
    D3DVIEWPORT9 viewport = {10, 20, 640, 480, 0.2f, 0.6f};
    D3DXVECTOR3 out, v(0, 0, 0.5f);
    // Null matrices count as identity. x = 10 + (1 + 0) x 320 = 330, y = 20 + (1 - 0) x 240 = 260,
    // and z = 0.2 + 0.5 x (0.6 - 0.2) = 0.4.
    D3DXVec3Project(&out, &v, &viewport, nullptr, nullptr, nullptr);
    EXPECT_TRUE(Near(out, D3DXVECTOR3(330, 260, 0.4f)));
    // Clip (-1, 1) is the top left corner, since screen y runs downwards while clip y runs
    // upwards.
    v = D3DXVECTOR3(-1, 1, 1);
    D3DXVec3Project(&out, &v, &viewport, nullptr, nullptr, nullptr);
    EXPECT_TRUE(Near(out, D3DXVECTOR3(10, 20, 0.6f)));

    // Through a camera 5 in front of the origin with a 90-degree, square view of depth 1..11.
    D3DXMATRIX world, view, projection;
    D3DXMatrixTranslation(&world, 1, 0, 0);
    D3DXMatrixTranslation(&view, 0, 0, 5);
    D3DXMatrixPerspectiveFovLH(&projection, kHalfPi, 1, 1, 11);
    viewport = {0, 0, 200, 100, 0, 1};
    v = D3DXVECTOR3(0, 1, 0);  // world (1, 1, 0), view (1, 1, 5): clip (0.2, 0.2, 0.88)
    // Screen x = (1 + 0.2) x 100 = 120 and y = (1 - 0.2) x 50 = 40; the viewport's depth range
    // 0..1 leaves 0.88 as it is.
    D3DXVec3Project(&out, &v, &viewport, &projection, &view, &world);
    EXPECT_TRUE(Near(out, D3DXVECTOR3(120, 40, 0.88f)));
    D3DXVECTOR3 back;
    ASSERT_NE(D3DXVec3Unproject(&back, &out, &viewport, &projection, &view, &world), nullptr);
    EXPECT_TRUE(Near(back, v, 1e-4f));

    D3DXMATRIX flat;
    // Flattening z loses the depth, so the combined matrix has no inverse and the failure comes
    // back as null.
    D3DXMatrixScaling(&flat, 1, 1, 0);
    EXPECT_EQ(D3DXVec3Unproject(&back, &out, &viewport, &flat, nullptr, nullptr), nullptr);
}

TEST(D3DXQuaternion, RotationsMatchTheMatrices)
{
    D3DXQUATERNION q;
    D3DXVECTOR3 z(0, 0, 3);
    D3DXQuaternionRotationAxis(&q, &z, kHalfPi);
    // A quaternion holds half the angle: sin 45 = cos 45 = sqrt(0.5). The axis of length 3 must be
    // normalised first, or z would come out three times too large.
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(Near(q, D3DXQUATERNION(0, 0, h, h)));
    D3DXMATRIX m, want;
    EXPECT_TRUE(Near(*D3DXMatrixRotationQuaternion(&m, &q), *D3DXMatrixRotationZ(&want, kHalfPi)));

    const float angles[][3] = {{0.3f, -1.1f, 2.0f}, {kHalfPi, kHalfPi, kHalfPi}, {-2.5f, 0.1f, 0}, {3, 3, 3}};
    for (const auto& a : angles) {
        D3DXQuaternionRotationYawPitchRoll(&q, a[0], a[1], a[2]);
        D3DXMatrixRotationYawPitchRoll(&want, a[0], a[1], a[2]);
        EXPECT_TRUE(Near(*D3DXMatrixRotationQuaternion(&m, &q), want)) << a[0] << " " << a[1] << " " << a[2];
        // The matrix conversion gives a pure rotation only for a quaternion of unit length.
        EXPECT_NEAR(D3DXQuaternionLength(&q), 1, 1e-6f);
    }
}

TEST(D3DXQuaternion, FromMatrixTakesEveryBranch)
{
    const float pi = std::numbers::pi_v<float>;
    struct Case {
        D3DXVECTOR3 axis;
        float angle;
        D3DXQUATERNION want;  // up to sign
    };
    // Half of the 0.7 turn in the first case.
    const float s = std::sin(0.35f), c = std::cos(0.35f);
    const Case cases[] = {
        {{0, 0, 1}, 0.7f, {0, 0, s, c}},  // positive trace
        {{1, 0, 0}, pi, {1, 0, 0, 0}},    // x largest
        {{0, 1, 0}, pi, {0, 1, 0, 0}},    // y largest
        {{0, 0, 1}, pi, {0, 0, 1, 0}},    // z largest
        {{1, 1, 0}, 3.0f, {0, 0, 0, 0}},  // compared through the matrix below
    };
    for (const Case& k : cases) {
        D3DXMATRIX m, back;
        // The rotation part's trace is 1 + 2 cos(angle). At 0.7 it is about 2.53; at pi it is -1
        // and w is 0, so the other components cannot be found by dividing by w and the largest of
        // x, y and z has to serve instead.
        D3DXMatrixRotationAxis(&m, &k.axis, k.angle);
        D3DXQUATERNION q;
        D3DXQuaternionRotationMatrix(&q, &m);
        EXPECT_NEAR(D3DXQuaternionLength(&q), 1, 1e-5f);
        EXPECT_TRUE(Near(*D3DXMatrixRotationQuaternion(&back, &q), m));
        // An all-zero want marks a case checked only through the matrix round trip.
        if (k.want != D3DXQUATERNION(0, 0, 0, 0)) {
            // q and -q are the same rotation, so the expected value takes the sign that lies on
            // q's side.
            D3DXQUATERNION signedWant = D3DXQuaternionDot(&q, &k.want) < 0 ? -k.want : k.want;
            EXPECT_TRUE(Near(q, signedWant));
        }
    }
}

TEST(D3DXQuaternion, MultiplyAppliesTheFirstRotationFirst)
{
    D3DXQUATERNION z, x, q;
    D3DXVECTOR3 zAxis(0, 0, 1), xAxis(1, 0, 0);
    D3DXQuaternionRotationAxis(&z, &zAxis, kHalfPi);
    D3DXQuaternionRotationAxis(&x, &xAxis, kHalfPi);
    // The first operand acts first, as in a matrix product. The other order would leave the x axis
    // where it is and then turn it to y.
    D3DXQuaternionMultiply(&q, &z, &x);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    // x: about z to y, then about x to z.
    EXPECT_TRUE(Near(Transformed(D3DXVECTOR3(1, 0, 0), m), D3DXVECTOR3(0, 0, 1)));
    EXPECT_TRUE(Near(z * x, q));
}

TEST(D3DXQuaternion, SlerpFollowsTheShorterArc)
{
    D3DXQUATERNION identity, quarter, out;
    D3DXQuaternionIdentity(&identity);
    D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionRotationAxis(&quarter, &z, kHalfPi);
    // Halfway through a quarter turn is pi/4, and its half angle is pi/8.
    const float s = std::sin(std::numbers::pi_v<float> / 8), c = std::cos(std::numbers::pi_v<float> / 8);
    EXPECT_TRUE(Near(*D3DXQuaternionSlerp(&out, &identity, &quarter, 0.5f), D3DXQUATERNION(0, 0, s, c)));
    EXPECT_TRUE(Near(*D3DXQuaternionSlerp(&out, &identity, &quarter, 0), identity));
    EXPECT_TRUE(Near(*D3DXQuaternionSlerp(&out, &identity, &quarter, 1), quarter));
    // The same rotation written with the other sign still takes the short way.
    D3DXQUATERNION negated = -quarter;
    // The dot product with the identity is about -0.71. Unless one end is negated, the path would
    // go the long way round.
    EXPECT_TRUE(Near(*D3DXQuaternionSlerp(&out, &identity, &negated, 0.5f), D3DXQUATERNION(0, 0, s, c)));
    // Nearly equal rotations interpolate without dividing by a vanishing sine.
    D3DXQUATERNION tiny;
    D3DXQuaternionRotationAxis(&tiny, &z, 1e-4f);
    // The cosine of the half angle 5e-5 rounds to exactly 1 in float, so the arc computed from it
    // is 0 and the usual sine formula would become 0 / 0.
    D3DXQuaternionSlerp(&out, &identity, &tiny, 0.5f);
    EXPECT_TRUE(Near(out, D3DXQUATERNION(0, 0, 2.5e-5f, 1)));
    D3DXQUATERNION zero(0, 0, 0, 0);
    EXPECT_EQ(*D3DXQuaternionNormalize(&out, &zero), zero);
}

TEST(D3DXColor, ConvertsToAndFromD3DCOLOR)
{
    // The bytes are alpha 0x80 = 128, red 0xFF = 255, green 0x40 = 64 and blue 0.
    D3DXCOLOR c(D3DCOLOR(0x80FF4000u));
    EXPECT_FLOAT_EQ(c.a, 128 / 255.f);
    EXPECT_FLOAT_EQ(c.r, 1);
    EXPECT_FLOAT_EQ(c.g, 64 / 255.f);
    EXPECT_FLOAT_EQ(c.b, 0);
    EXPECT_EQ(static_cast<D3DCOLOR>(c), 0x80FF4000u);
    // Each channel is clamped to 0..1 and then rounded: 1.5 gives FF, -0.2 gives 00, and 0.5 x 255
    // = 127.5 goes up to 80 hex.
    EXPECT_EQ(static_cast<D3DCOLOR>(D3DXCOLOR(1.5f, -0.2f, 0.5f, 1)), 0xFFFF0080u);
    // The factor scales alpha as well: 0.4 x 2 x 255 = 204.
    EXPECT_EQ(static_cast<D3DCOLOR>(D3DXCOLOR(0.1f, 0.2f, 0.3f, 0.4f) * 2.0f), D3DCOLOR_ARGB(204, 51, 102, 153));
    D3DCOLORVALUE v = D3DXCOLOR(0.25f, 0.5f, 0.75f, 1);
    EXPECT_EQ(v.b, 0.75f);
}

TEST(D3DXBounds, ComputeBoundingBoxReadsAtTheStride)
{
    // u lies between the positions and holds 99 or -99, far outside their range. A walk with the
    // wrong stride would pull one of these into the box.
    struct Vertex {
        D3DXVECTOR3 p;
        float u;
    };
    const Vertex vertices[] = {{{1, -2, 3}, 99}, {{-4, 5, 0}, -99}, {{2, 0, -6}, 99}};
    D3DXVECTOR3 lo, hi;
    ASSERT_EQ(D3DXComputeBoundingBox(&vertices[0].p, 3, sizeof(Vertex), &lo, &hi), D3D_OK);
    EXPECT_EQ(lo, D3DXVECTOR3(-4, -2, -6));
    EXPECT_EQ(hi, D3DXVECTOR3(2, 5, 3));
    // No points means no box, so a count of zero is refused rather than answered with an empty
    // box.
    EXPECT_EQ(D3DXComputeBoundingBox(&vertices[0].p, 0, sizeof(Vertex), &lo, &hi), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXComputeBoundingBox(nullptr, 3, sizeof(Vertex), &lo, &hi), D3DERR_INVALIDCALL);
}

TEST(D3DXBounds, BoxBoundProbe)
{
    const D3DXVECTOR3 lo(-1, -1, -1), hi(1, 1, 1);
    struct Case {
        D3DXVECTOR3 origin, direction;
        BOOL hits;
    };
    // A hit needs a stretch of the ray, at or after its start, that is inside all three pairs of
    // faces at once. The last row is within x for t = 2 to 4 and within y for about 2.22 to 4.44,
    // so they overlap. The row passing the corner is within x for 4 to 6 but within z only from
    // 40. Directions need not have unit length, and touching a face counts.
    const Case cases[] = {
        {{0, 0, -5}, {0, 0, 1}, TRUE},     // straight on
        {{0, 0, -5}, {0, 0, -1}, FALSE},   // pointing away
        {{0, 0, 0}, {0, 1, 0}, TRUE},      // from inside
        {{0, 2, -5}, {0, 0, 1}, FALSE},    // parallel, passing above
        {{0, 1, -5}, {0, 0, 1}, TRUE},     // grazing the top face
        {{-5, -5, -5}, {1, 1, 1}, TRUE},   // through the corners
        {{-5, 0, -5}, {1, 0, 0.1f}, FALSE},// misses past the corner
        {{3, 3, 0}, {-1, -0.9f, 0}, TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(D3DXBoxBoundProbe(&lo, &hi, &c.origin, &c.direction), c.hits)
            << c.origin.x << "," << c.origin.y << "," << c.origin.z;
}
