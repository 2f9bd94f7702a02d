#include "core/Ray.h"

namespace {

struct Vec3d {
    double x, y, z;
};

Vec3d Widen(const D3DXVECTOR3& v)
{
    return {v.x, v.y, v.z};
}

double Dot(const Vec3d& a, const Vec3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The two coordinates kept when the plane's dominant axis is dropped.
void Project(const Vec3d& v, int dropped, double& first, double& second)
{
    switch (dropped) {
    case 1:
        first = v.y;
        second = v.z;
        break;
    case 2:
        first = v.x;
        second = v.z;
        break;
    default:
        first = v.x;
        second = v.y;
        break;
    }
}

}  // namespace

bool Ray::HitTriangle(const D3DXVECTOR3 triangle[3], const Plane* plane, bool oneSided, MeshHit* hit) const
{
    Plane own;
    if (!plane) {
        own.FromPoints(triangle[0], triangle[1], triangle[2]);
        plane = &own;
    }
    // In double: a ray cast from far away (a height probe starts at y = 1e38) overflows n . origin in
    // float, and the hit point would lose every digit that places it on the triangle.
    const Vec3d n = Widen(plane->normal), o = Widen(origin), dir = Widen(direction);
    double denom = Dot(n, dir);
    if (oneSided ? !(denom < 0) : denom == 0)
        return false;
    double t = -(Dot(n, o) - plane->d) / denom;
    if (!(t >= 0))
        return false;
    const Vec3d p = {o.x + t * dir.x, o.y + t * dir.y, o.z + t * dir.z};
    if (hit) {
        hit->distance = static_cast<float>(t);
        hit->point = D3DXVECTOR3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
        hit->normal = plane->normal;
    }

    const int dropped = plane->DominantAxis();
    const Vec3d a = Widen(triangle[0]), b = Widen(triangle[1]), c = Widen(triangle[2]);
    double e1f, e1s, e2f, e2s, qf, qs;
    Project({b.x - a.x, b.y - a.y, b.z - a.z}, dropped, e1f, e1s);
    Project({c.x - a.x, c.y - a.y, c.z - a.z}, dropped, e2f, e2s);
    Project({p.x - a.x, p.y - a.y, p.z - a.z}, dropped, qf, qs);

    // Badouel's barycentric test in the projected plane; a NaN fails every comparison.
    double alpha, beta;
    if (e1f != 0) {
        beta = (e1f * qs - qf * e1s) / (e1f * e2s - e2f * e1s);
        if (!(beta >= 0 && beta <= 1))
            return false;
        alpha = (qf - e2f * beta) / e1f;
    } else {
        beta = qf / e2f;
        if (!(beta >= 0 && beta <= 1))
            return false;
        alpha = (qs - e2s * beta) / e1s;
    }
    return alpha >= 0 && alpha + beta <= 1;
}

bool Ray::HitBox(const AxisBox& box, MeshHit* hit) const
{
    if (!hit)
        return D3DXBoxBoundProbe(&box.min, &box.max, &origin, &direction) != FALSE;
    const D3DXVECTOR3 corner[2] = {box.min, box.max};
    bool found = false;
    for (int face = 0; face < 6; ++face) {
        const int axis = face / 2, side = face % 2;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        // The face's four corners in strip order, on its plane.
        D3DXVECTOR3 quad[4];
        for (int k = 0; k < 4; ++k) {
            float* p = quad[k];
            p[axis] = static_cast<const float*>(corner[side])[axis];
            p[u] = static_cast<const float*>(corner[k & 1])[u];
            p[v] = static_cast<const float*>(corner[k >> 1])[v];
        }
        Plane plane;
        plane.normal = D3DXVECTOR3(0, 0, 0);
        static_cast<float*>(plane.normal)[axis] = side ? 1.f : -1.f;
        plane.d = D3DXVec3Dot(&plane.normal, &quad[0]);
        MeshHit faceHit;
        if (HitQuad(quad, &plane, false, &faceHit) && (!found || faceHit.distance < hit->distance)) {
            *hit = faceHit;
            hit->faceIndex = 2 * face + faceHit.faceIndex;
            found = true;
        }
    }
    return found;
}

bool Ray::HitQuad(const D3DXVECTOR3 quad[4], const Plane* plane, bool oneSided, MeshHit* hit) const
{
    // HitTriangle fills its record whenever the plane is met, so each triangle is tried on a scratch one.
    for (int triangle = 0; triangle < 2; ++triangle) {
        MeshHit scratch;
        if (HitTriangle(quad + triangle, plane, oneSided, hit ? &scratch : nullptr)) {
            if (hit) {
                *hit = scratch;
                hit->faceIndex = triangle;
            }
            return true;
        }
    }
    return false;
}
