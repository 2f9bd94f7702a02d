/*
 * Builds and combines 4 x 4 transforms and applies them to points and directions. Operators and
 * builders meet in D3DXMatrixMultiply, where the left factor acts first, so products read in the
 * order the transforms happen. Projecting a point folds world, view and projection into one
 * matrix, applies it, divides by w and then maps to the viewport; unprojecting inverts that same
 * matrix and takes the steps in reverse. Inputs are read into locals or a temporary before out is
 * written, which is what lets out be one of them. Angles are in radians.
 */
#include "platform/d3dx9/math_matrix.h"

#include "platform/d3dx9/math_quaternion.h"

#include <cmath>

// Reads 16 floats row by row: f[4] to f[7] are the second row and f[12] to f[14] the translation.
D3DXMATRIX::D3DXMATRIX(const float* f)
{
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] = f[i];
}

D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
                       float f31, float f32, float f33, float f34, float f41, float f42, float f43, float f44)
    : D3DMATRIX{{{f11, f12, f13, f14, f21, f22, f23, f24, f31, f32, f33, f34, f41, f42, f43, f44}}}
{
}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& b)
{
    // Passing this as both output and input works because the product is built in a local first; b
    // may be this matrix too.
    D3DXMatrixMultiply(this, this, &b);
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] += b.m[i][j];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] -= b.m[i][j];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator*=(float f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] *= f;
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator/=(float f)
{
    // One division, then sixteen multiplications, so an element can differ in its last bit from a
    // direct division. With f = 0 the factor is infinite and zero elements become NaN.
    return *this *= 1.0f / f;
}

D3DXMATRIX D3DXMATRIX::operator-() const
{
    return *this * -1.0f;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& b) const
{
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, this, &b);
    return r;
}

D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& b) const
{
    D3DXMATRIX r = *this;
    return r += b;
}

D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& b) const
{
    D3DXMATRIX r = *this;
    return r -= b;
}

D3DXMATRIX D3DXMATRIX::operator*(float f) const
{
    D3DXMATRIX r = *this;
    return r *= f;
}

D3DXMATRIX D3DXMATRIX::operator/(float f) const
{
    D3DXMATRIX r = *this;
    return r /= f;
}

BOOL D3DXMATRIX::operator==(const D3DXMATRIX& b) const
{
    // Exact comparison with no tolerance: two routes to the same transform may compare unequal
    // after rounding, and a matrix holding a NaN is not equal even to itself.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != b.m[i][j])
                return FALSE;
    return TRUE;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out)
{
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b)
{
    // Each element of the result needs a whole row of a and a whole column of b, so writing
    // straight to out would spoil later elements when out is a or b.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                        a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m)
{
    // Transposing in place would overwrite m[0][1] before it was read for m[1][0]; the local keeps
    // both.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m)
{
    // The copy gives the products double precision and also frees out to be m, since m is not read
    // again after this loop.
    double a[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            a[i][j] = m->m[i][j];

    // The 2 x 2 minors of the upper and lower row pairs give every cofactor.
    double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    // s0 to s5 take rows 0 and 1, c0 to c5 rows 2 and 3, over the column pairs 01, 02, 03, 12, 13,
    // 23 in that order. Each s is multiplied in the determinant by the c of the other two columns,
    // so the indices add up to 5: s0 (columns 0, 1) goes with c5 (columns 2, 3).
    double c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    double c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    double c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    double c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    double c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    double c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Written before the singularity test, so the caller gets the determinant even when null is
    // returned.
    if (determinant)
        *determinant = static_cast<float>(det);

    // Hadamard: |det| never exceeds the product of the row lengths, so their ratio measures how
    // nearly singular the matrix is whatever its scale.
    double bound = 1.0;
    for (int i = 0; i < 4; ++i)
        bound *= std::sqrt(a[i][0] * a[i][0] + a[i][1] * a[i][1] + a[i][2] * a[i][2] + a[i][3] * a[i][3]);
    // A uniform scale of 0.001 on all four rows has det = 1e-12 but bound = 1e-12 too, a ratio of
    // 1, and is inverted; a fixed threshold on det would refuse it. The comparison includes
    // equality so that a zero matrix, with det and bound both 0, is caught. NaN would slip through
    // the comparison, hence the isfinite test.
    if (!std::isfinite(det) || std::fabs(det) <= 1e-12 * bound)
        return nullptr;

    // r holds the adjugate, the cofactors already transposed, so scaling by 1 / det is all that
    // remains.
    double inv = 1.0 / det;
    double r[4][4] = {
        {(a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3), (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3),
         (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3), (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3)},
        {(-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1), (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1),
         (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1), (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1)},
        {(a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0), (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0),
         (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0), (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0)},
        {(-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0), (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0),
         (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0), (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0)},
    };
    // The first write to out, reached only once the inverse is known to exist.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = static_cast<float>(r[i][j] * inv);
    return out;
}

// With w = 1 a row vector picks up the fourth row once: (1, 2, 3) moved by (10, 0, 0) becomes (11,
// 2, 3). With w = 0 it is unaffected.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z)
{
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

// A zero factor flattens that axis and makes the matrix singular, so D3DXMatrixInverse returns
// null for it.
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz)
{
    *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle)
{
    // Each row is the image of a basis vector: a quarter turn has c = 0 and s = 1 and sends +y to
    // +z.
    float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle)
{
    // The minus sign is in the first row here, unlike the other two axes: a quarter turn sends +z
    // to +x and +x to -z.
    float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle)
{
    // A quarter turn sends +x to +y, and +y to -x.
    float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle)
{
    // Rodrigues' formula: t n n scales along the axis, c fills the diagonal and s adds the cross
    // product part. For n = (0, 0, 1) the first row comes out as (c, s, 0) and the third as (0, 0,
    // 1), the same as D3DXMatrixRotationZ.
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    *out = D3DXMATRIX(t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0,
                      t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0,
                      t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c, 0,
                      0, 0, 0, 1);
    // A zero axis normalises to zero, which would leave c on the diagonal, a scale rather than a
    // rotation.
    if (n.x == 0 && n.y == 0 && n.z == 0)
        D3DXMatrixIdentity(out);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll)
{
    D3DXMATRIX z, x, y;
    D3DXMatrixRotationZ(&z, roll);
    D3DXMatrixRotationX(&x, pitch);
    D3DXMatrixRotationY(&y, yaw);
    *out = z * x * y;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q)
{
    // The products of two components carry the half angles back to full ones. With z = w = 0.7071
    // the first row is (0, 1, 0), a quarter turn about z. The length is not corrected, so a
    // quaternion that is not of unit length distorts the result.
    float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                      2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                      2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                      0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up)
{
    // Forward axis first, since the other two derive from it. The eye must differ from at, and up
    // must not be parallel to the line between them, or a cross product vanishes and the matrix is
    // singular.
    D3DXVECTOR3 zAxis = *at - *eye, xAxis, yAxis;
    D3DXVec3Normalize(&zAxis, &zAxis);
    D3DXVec3Cross(&xAxis, up, &zAxis);
    D3DXVec3Normalize(&xAxis, &xAxis);
    // Needs no normalising: zAxis and xAxis are already perpendicular and of unit length. The axes
    // then go into the columns, which is the inverse of the camera's rotation, and the negated dot
    // products move the eye to the origin.
    D3DXVec3Cross(&yAxis, &zAxis, &xAxis);
    *out = D3DXMATRIX(xAxis.x, yAxis.x, zAxis.x, 0,
                      xAxis.y, yAxis.y, zAxis.y, 0,
                      xAxis.z, yAxis.z, zAxis.z, 0,
                      -D3DXVec3Dot(&xAxis, eye), -D3DXVec3Dot(&yAxis, eye), -D3DXVec3Dot(&zAxis, eye), 1);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar)
{
    // A field of view of 90 degrees gives tan 45 = 1 and a scale of 1; a narrower one enlarges.
    // Dividing by aspect (width over height) keeps shapes undistorted on a wide viewport.
    float yScale = 1.0f / std::tan(fovY / 2);
    float xScale = yScale / aspect;
    // Depth becomes (z q - zNear q) / z. With near 1 and far 101, q is 1.01: z = 1 gives 0, and z
    // = 101 gives (102.01 - 1.01) / 101 = 1. The planes must differ.
    float q = zFar / (zFar - zNear);
    *out = D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, q, 1, 0, 0, -zNear * q, 0);
    return out;
}

namespace {

// The shared row vector product. w = 1 brings in the translation row and w = 0 leaves it out,
// which is the whole difference between its two callers.
D3DXVECTOR4 TransformRow(const D3DXVECTOR3& v, float w, const D3DXMATRIX& m)
{
    return D3DXVECTOR4(v.x * m._11 + v.y * m._21 + v.z * m._31 + w * m._41,
                       v.x * m._12 + v.y * m._22 + v.z * m._32 + w * m._42,
                       v.x * m._13 + v.y * m._23 + v.z * m._33 + w * m._43,
                       v.x * m._14 + v.y * m._24 + v.z * m._34 + w * m._44);
}

// world x view x projection, null parts left out.
D3DXMATRIX Combined(const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world)
{
    // The parameters follow the order of D3DXVec3Project, but the product starts with world
    // because the left factor acts first.
    D3DXMATRIX r;
    D3DXMatrixIdentity(&r);
    if (world)
        r = *world;
    if (view)
        r *= *view;
    if (projection)
        r *= *projection;
    return r;
}

}  // namespace

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    // For matrices whose fourth column is (0, 0, 0, 1) w stays 1 and the division changes nothing.
    // Under a perspective matrix w is the view depth, so a point in the eye's plane has w = 0 and
    // no finite result.
    D3DXVECTOR4 r = TransformRow(*v, 1.0f, *m);
    *out = D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    // The result is not normalised, so a scale in m changes its length.
    D3DXVECTOR4 r = TransformRow(*v, 0.0f, *m);
    *out = D3DXVECTOR3(r.x, r.y, r.z);
    return out;
}

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                             const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world)
{
    D3DXMATRIX m = Combined(projection, view, world);
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, v, &m);
    if (viewport) {
        // Takes -1..1 across the width: at X = 0 and Width = 800, p.x = 0 lands on 400. The y line
        // subtracts instead, as clip y points up and pixel rows count down.
        p.x = viewport->X + (1.0f + p.x) * viewport->Width / 2.0f;
        p.y = viewport->Y + (1.0f - p.y) * viewport->Height / 2.0f;
        p.z = viewport->MinZ + p.z * (viewport->MaxZ - viewport->MinZ);
    }
    *out = p;
    return out;
}

D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                               const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world)
{
    D3DXMATRIX m = Combined(projection, view, world);
    // Inverted in place, and tested before out is touched, so out keeps its value on failure.
    if (!D3DXMatrixInverse(&m, nullptr, &m))
        return nullptr;
    D3DXVECTOR3 p = *v;
    if (viewport) {
        // Undoes the mapping in D3DXVec3Project: 400 in a width of 800 returns to 0. Width, Height
        // and the depth range are divisors and must not be zero.
        p.x = 2.0f * (p.x - viewport->X) / viewport->Width - 1.0f;
        p.y = 1.0f - 2.0f * (p.y - viewport->Y) / viewport->Height;
        p.z = (p.z - viewport->MinZ) / (viewport->MaxZ - viewport->MinZ);
    }
    // The division by w inside the call is needed here as well, since the inverse of a perspective
    // matrix does not give w = 1.
    D3DXVec3TransformCoord(out, &p, &m);
    return out;
}
