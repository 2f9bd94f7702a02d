// A ray: origin and a direction of any length.
#pragma once

#include "core/AxisBox.h"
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

    // Whether the ray meets the box. With a record the box is tested as twelve triangles, two per face
    // in the order -x, +x, -y, +y, -z, +z, from both sides: the nearest hit goes into the record with
    // face index 2 x face + triangle, and the face's outward normal; a ray from inside meets its exit.
    bool HitBox(const AxisBox& box, MeshHit* hit) const;
    // Whether the ray meets the quad, whose corners run as a strip: triangle 0 is (p0, p1, p2),
    // triangle 1 (p1, p2, p3), with the given plane or, when null, each triangle's own. The record
    // (face index 0 or 1) changes only on a hit.
    bool HitQuad(const D3DXVECTOR3 quad[4], const Plane* plane, bool oneSided, MeshHit* hit) const;
};
