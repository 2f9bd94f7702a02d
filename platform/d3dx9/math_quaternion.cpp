/*
 * Builds, composes and interpolates rotations held as quaternions, matching the matrix functions
 * in direction and order so that either form can stand in for the other. Constructors halve the
 * angle, in radians, because a quaternion acts twice in a rotation. Multiplication and
 * interpolation expect unit inputs and do not restore the length afterwards, so long chains of
 * products drift and need D3DXQuaternionNormalize.
 */
#include "platform/d3dx9/math_quaternion.h"

#include <cmath>

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const
{
    D3DXQUATERNION r;
    D3DXQuaternionMultiply(&r, this, &q);
    return r;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q)
{
    // Only an exact zero is special: its reciprocal would be infinite and turn the components into
    // NaN.
    float length = D3DXQuaternionLength(q);
    *out = length == 0.0f ? D3DXQUATERNION(0, 0, 0, 0) : *q * (1.0f / length);
    return out;
}

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b)
{
    // Hamilton product b a: with row vectors, a's rotation is applied first.
    const D3DXQUATERNION& p = *b;
    // p and q refer to the inputs themselves, yet out may be either, because the full result is
    // constructed before it is assigned.
    const D3DXQUATERNION& q = *a;
    *out = D3DXQUATERNION(p.w * q.x + q.w * p.x + p.y * q.z - p.z * q.y,
                          p.w * q.y + q.w * p.y + p.z * q.x - p.x * q.z,
                          p.w * q.z + q.w * p.z + p.x * q.y - p.y * q.x,
                          p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle)
{
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    // Otherwise a zero axis would give (0, 0, 0, cos(angle / 2)), which is not of unit length.
    if (n.x == 0 && n.y == 0 && n.z == 0)
        return D3DXQuaternionIdentity(out);
    // A quarter turn about z has sin 45 = cos 45 = 0.7071 and gives (0, 0, 0.7071, 0.7071).
    float s = std::sin(angle / 2);
    *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle / 2));
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m)
{
    // Divide by the largest of the four candidates (Shepperd), so no square root is near zero.
    float trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    if (trace > 0) {
        // For a rotation trace + 1 is 4 w w, so s is 4 w and the differences of mirrored elements,
        // such as 4 x w, divide down to x, y and z. The identity has trace 3, s = 4 and w = 1.
        float s = 2 * std::sqrt(trace + 1);
        q = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, s / 4);
    } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
        // Here s is 4 x. A half turn about x has the diagonal 1, -1, -1 and trace -1; s is 4 and
        // the result (1, 0, 0, 0), where the first branch would divide by zero.
        float s = 2 * std::sqrt(1 + m->_11 - m->_22 - m->_33);
        q = D3DXQUATERNION(s / 4, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
    } else if (m->_22 >= m->_33) {
        float s = 2 * std::sqrt(1 + m->_22 - m->_11 - m->_33);
        q = D3DXQUATERNION((m->_12 + m->_21) / s, s / 4, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
    } else {
        float s = 2 * std::sqrt(1 + m->_33 - m->_11 - m->_22);
        q = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, s / 4, (m->_12 - m->_21) / s);
    }
    *out = q;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll)
{
    D3DXQUATERNION z(0, 0, std::sin(roll / 2), std::cos(roll / 2));
    D3DXQUATERNION x(std::sin(pitch / 2), 0, 0, std::cos(pitch / 2));
    D3DXQUATERNION y(0, std::sin(yaw / 2), 0, std::cos(yaw / 2));
    *out = z * x * y;
    return out;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b,
                                    float t)
{
    D3DXQUATERNION to = *b;
    float cosine = D3DXQuaternionDot(a, b);
    // q and -q are the same rotation, so a negative dot product means the negated end is nearer.
    // At t = 1 the result is then -b, not b.
    if (cosine < 0) {
        cosine = -cosine;
        to = -to;
    }
    // The weights for the two ends. The linear case also keeps acos away from a cosine rounded
    // above 1 and the division away from a zero sine.
    float wa, wb;
    if (cosine > 0.9999f) {
        // Nearly the same rotation: the arc is straight to float precision.
        wa = 1 - t;
        wb = t;
    } else {
        // At cosine 0 and t = 0.5 both weights are sin 45 / sin 90 = 0.7071, which keeps unit
        // length where plain halves would not.
        float angle = std::acos(cosine);
        float sine = std::sin(angle);
        wa = std::sin((1 - t) * angle) / sine;
        wb = std::sin(t * angle) / sine;
    }
    *out = *a * wa + to * wb;
    return out;
}
