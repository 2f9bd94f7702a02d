/*
 * Builds, turns and inverts row-vector transforms, with the axes in the first three rows and the
 * position in the fourth. The inverses are worked out in a local matrix and copied at the end, so
 * source and destination may be the same object. Degenerate input is reported by the return value,
 * except in Vec3Normalize, which returns nothing.
 */
#include "core/MatrixHelpers.h"

#include <cmath>

void MatrixRotateAxisKeepPosition(D3DXMATRIX& matrix, const D3DXVECTOR3& axis, float angle)
{
    const float tx = matrix._41, ty = matrix._42, tz = matrix._43;
    // Multiplying on the right would also swing the position around the origin, so it is taken out
    // and restored afterwards.
    matrix._41 = matrix._42 = matrix._43 = 0;
    D3DXMATRIX rotation;
    D3DXMatrixRotationAxis(&rotation, &axis, angle);
    matrix *= rotation;
    matrix._41 = tx;
    matrix._42 = ty;
    matrix._43 = tz;
}

// Same as multiplying by a Y rotation on the left: it turns about the matrix's own Y axis and
// leaves the position row alone. At 90 degrees the X row becomes the old negated Z row, and Z the
// old X.
void MatrixRotateBasisY(D3DXMATRIX& matrix, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    for (int j = 0; j < 4; ++j) {
        const float p = matrix.m[0][j], q = matrix.m[2][j];
        matrix.m[0][j] = c * p - s * q;
        matrix.m[2][j] = s * p + c * q;
    }
}

// Needs mutually perpendicular axis rows, though their lengths may differ. A zero row gives
// identity and false.
bool MatrixInverseOrthogonal(D3DXMATRIX& out, const D3DXMATRIX& in)
{
    D3DXMATRIX r;
    D3DXMatrixIdentity(&r);
    for (int i = 0; i < 3; ++i) {
        const float lengthSq = in.m[i][0] * in.m[i][0] + in.m[i][1] * in.m[i][1] + in.m[i][2] * in.m[i][2];
        if (lengthSq == 0) {
            D3DXMatrixIdentity(&out);
            return false;
        }
        // Dividing by the squared length undoes scale as well: row (2, 0, 0) gives 2 / 4 = 0.5.
        for (int j = 0; j < 3; ++j)
            r.m[j][i] = in.m[i][j] / lengthSq;
    }
    for (int j = 0; j < 3; ++j)
        r.m[3][j] = -(in._41 * r.m[0][j] + in._42 * r.m[1][j] + in._43 * r.m[2][j]);
    out = r;
    return true;
}

int MatrixSetBasis(D3DXMATRIX& matrix, const D3DXVECTOR3& forward, const D3DXVECTOR3& up)
{
    const float length = D3DXVec3Length(&forward);
    if (length < 1e-6f)
        return 0;
    const D3DXVECTOR3 z = forward / length;
    // The fixed axes are fallbacks for an up vector that is zero or parallel to forward; forward
    // cannot be parallel to both.
    const D3DXVECTOR3 candidates[] = {up, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 1)};
    for (const D3DXVECTOR3& candidate : candidates) {
        D3DXVECTOR3 y = candidate - z * D3DXVec3Dot(&candidate, &z);
        const float yLength = D3DXVec3Length(&y);
        if (yLength < 1e-6f)
            continue;
        y /= yLength;
        D3DXVECTOR3 x;
        D3DXVec3Cross(&x, &y, &z);
        matrix._11 = x.x, matrix._12 = x.y, matrix._13 = x.z;
        matrix._21 = y.x, matrix._22 = y.y, matrix._23 = y.z;
        matrix._31 = z.x, matrix._32 = z.y, matrix._33 = z.z;
        return 1;
    }
    return 0;
}

bool MatrixInverseTo(const D3DXMATRIX& matrix, D3DXMATRIX& out)
{
    D3DXMATRIX inverse;
    // A singular matrix yields null, and out keeps its old value.
    if (!D3DXMatrixInverse(&inverse, nullptr, &matrix))
        return false;
    out = inverse;
    return true;
}

void Vec3TransformCoordInPlace(D3DXVECTOR3& v, const D3DXMATRIX& matrix)
{
    D3DXVec3TransformCoord(&v, &v, &matrix);
}

void Vec3TransformCoordTo(const D3DXVECTOR3& v, D3DXVECTOR3& out, const D3DXMATRIX& matrix)
{
    D3DXVec3TransformCoord(&out, &v, &matrix);
}

void Vec3Normalize(const D3DXVECTOR3& src, D3DXVECTOR3& dst)
{
    const float length = D3DXVec3Length(&src);
    // A zero vector leaves dst unchanged, not zeroed.
    if (length != 0)
        dst = src / length;
}
