// A ray: origin and a direction of any length.
#pragma once

#include "core/MeshHit.h"
#include "core/Plane.h"

struct Ray {
    D3DXVECTOR3 origin;
    D3DXVECTOR3 direction;

    // Whether the ray meets the triangle (plane: the triangle's own, or null to compute it). One-sided
    // rays hit only triangles whose normal faces them. A ray starting on the plane hits at distance 0.
    // Once the plane is met in front of the origin, hit (when given) receives the distance, the point
    // and the plane's normal, whether or not the point lies inside the triangle.
    bool HitTriangle(const D3DXVECTOR3 triangle[3], const Plane* plane, bool oneSided, MeshHit* hit) const;
};
