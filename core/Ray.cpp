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
