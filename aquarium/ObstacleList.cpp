/*
 * Tells whether a point is inside a solid and how far it is from the surface. Rebuild turns the
 * scene's obstacle objects into collision shapes that the list owns. Measure does the work behind
 * both queries: it carries the point into each shape's own space, rejects by bounding box, then
 * walks the triangles, counting ray crossings for inside and, given a reach, seeking the nearest
 * surface point. Contains asks with no reach and so skips the nearest-point search.
 */
#include "aquarium/ObstacleList.h"

#include "core/MatrixHelpers.h"
#include "core/Ray.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

ObstacleList* g_ObstacleList = nullptr;

ObstacleList::ObstacleList() { g_ObstacleList = this; }

ObstacleList::~ObstacleList()
{
    if (g_ObstacleList == this)
        g_ObstacleList = nullptr;
}

void ObstacleList::Rebuild(const DynArray<SceneObject*>& obstacleObjects)
{
    DeleteAll();
    for (const SceneObject* object : obstacleObjects) {
        // Skipped objects leave no placeholder, so list positions do not correspond to those of
        // the objects.
        if (!object || !object->model)
            continue;
        const MeshFrame* model = object->model;
        Add(model->vertexBuffers.VertexBuffer(0), model->indexBuffers.IndexBuffer(0), int(model->stride), object->world);
    }
}

bool ObstacleList::Add(IDirect3DVertexBuffer9* vertexBuffer, IDirect3DIndexBuffer9* indexBuffer, int stride,
                       const D3DXMATRIX& world)
{
    auto* shape = new CollisionObject(vertexBuffer, indexBuffer, stride, world);
    // The base's Add is named in full because this class's own Add hides it. The list owns the
    // shape only after this succeeds, hence the delete on failure.
    if (!DynArray::Add(shape)) {
        delete shape;
        return false;
    }
    return true;
}

namespace {

// The nearest point of the triangle abc to p, found by the region of the triangle's plane that p
// projects into (its corners, its edges or its inside).
D3DXVECTOR3 NearestOnTriangle(const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c)
{
    const D3DXVECTOR3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = D3DXVec3Dot(&ab, &ap), d2 = D3DXVec3Dot(&ac, &ap);
    // The point projects behind corner a along both edges, so no other part of the triangle can be
    // nearer. The tests for b and c below work alike.
    if (d1 <= 0.f && d2 <= 0.f)
        return a;
    const D3DXVECTOR3 bp = p - b;
    const float d3 = D3DXVec3Dot(&ab, &bp), d4 = D3DXVec3Dot(&ac, &bp);
    if (d3 >= 0.f && d4 <= d3)
        return b;
    // A signed measure of the part of the triangle between ab and the point: zero or less puts the
    // point on or beyond that edge. d1 - d3 is the squared length of ab, so d1 = 3 and d3 = -1
    // give the point three quarters of the way from a to b.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.f && d1 >= 0.f && d3 <= 0.f)
        return a + ab * (d1 / (d1 - d3));
    const D3DXVECTOR3 cp = p - c;
    const float d5 = D3DXVec3Dot(&ab, &cp), d6 = D3DXVec3Dot(&ac, &cp);
    if (d6 >= 0.f && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.f && d2 >= 0.f && d6 <= 0.f)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.f && d4 - d3 >= 0.f && d5 - d6 >= 0.f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float sum = va + vb + vc;
    if (!(sum > 0.f))  // a triangle without area: one of its edges was the nearest already
        return a;
    // The three values are now area weights: b gets vb / sum, c gets vc / sum and a the remainder.
    return a + ab * (vb / sum) + ac * (vc / sum);
}

// How much longer a world length is in the shape's own space: the largest stretch of the inverse.
float LocalStretch(const D3DXMATRIX& inverse)
{
    float stretch = 0.f;
    // Vectors are rows here, so each row is where a world unit axis lands in the shape's space. A
    // shape scaled by 2 has inverse rows of length 0.5, and a world reach of 10 becomes 5.
    for (int row = 0; row < 3; ++row)
        stretch = std::max(stretch, std::sqrt(inverse.m[row][0] * inverse.m[row][0] + inverse.m[row][1] * inverse.m[row][1] +
                                              inverse.m[row][2] * inverse.m[row][2]));
    return stretch;
}

}  // namespace

bool ObstacleList::Contains(const D3DXVECTOR3& point) const { return Measure(point, 0.f, nullptr).inside; }

float ObstacleList::Clearance(const D3DXVECTOR3& point, float reach, D3DXVECTOR3* away) const
{
    const Nearest nearest = Measure(point, std::max(reach, 0.f), away);
    return nearest.inside ? -nearest.distance : nearest.distance;
}

ObstacleList::Nearest ObstacleList::Measure(const D3DXVECTOR3& point, float reach, D3DXVECTOR3* away) const
{
    // Starting at reach means a surface farther off changes neither the result nor away.
    Nearest nearest{false, reach};
    for (const CollisionObject* obstacle : *this) {
        const CollisionMesh& mesh = obstacle->mesh;
        D3DXMATRIX inverse;
        if (!mesh.Root() || !MatrixInverseTo(obstacle->world, inverse))
            continue;
        const float stretch = LocalStretch(inverse);
        if (!(stretch > 0.f) || !std::isfinite(stretch))
            continue;
        const float localReach = reach * stretch;
        Ray ray;
        Vec3TransformCoordTo(point, ray.origin, inverse);
        const CollisionBounds& box = mesh.Root()->box;
        const D3DXVECTOR3 off = ray.origin - box.centre;
        // The box is grown by the reach; a point outside it is neither inside the shape nor within
        // reach of it, and the triangle walk is saved.
        if (std::fabs(off.x) > box.half.x + localReach || std::fabs(off.y) > box.half.y + localReach ||
            std::fabs(off.z) > box.half.z + localReach)
            continue;
        // Slanted so that it does not run along the edges of axis-aligned faces.
        ray.direction = D3DXVECTOR3(0.0137f, 1.f, 0.0291f);
        int crossings = 0;
        float nearestSq = FLT_MAX;
        D3DXVECTOR3 surface = ray.origin;
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const D3DXVECTOR3 triangle[3] = {mesh.positions[mesh.indices[i]], mesh.positions[mesh.indices[i + 1]],
                                             mesh.positions[mesh.indices[i + 2]]};
            MeshHit hit;
            // Only hits ahead of the point count. From inside a closed hull the ray leaves once,
            // giving an odd count; from outside it enters and leaves, giving an even one.
            if (ray.HitTriangle(triangle, nullptr, false, &hit) && hit.distance > 0.f)
                ++crossings;
            if (localReach > 0.f) {
                const D3DXVECTOR3 q = NearestOnTriangle(ray.origin, triangle[0], triangle[1], triangle[2]);
                const D3DXVECTOR3 d = q - ray.origin;
                if (D3DXVec3LengthSq(&d) < nearestSq) {
                    nearestSq = D3DXVec3LengthSq(&d);
                    surface = q;
                }
            }
        }
        const bool inside = crossings % 2 == 1;
        // Back to world units: 1.5 in a shape whose stretch is 0.5 is a distance of 3.
        const float distance = localReach > 0.f ? std::sqrt(nearestSq) / stretch : 0.f;
        // Being inside outranks a nearer surface of a shape met earlier, and the loop then stops,
        // so the first shape in the list that holds the point decides.
        if (inside || distance < nearest.distance) {
            nearest = {inside, inside ? distance : std::min(distance, reach)};
            if (away && localReach > 0.f) {
                // Out of the rock towards its nearest surface, or away from that surface outside it.
                D3DXVECTOR3 local = inside ? surface - ray.origin : ray.origin - surface, world;
                // Turned by the object's own matrix without its translation, as this is a
                // direction. Scale changes its length, so it is normalised after the transform; a
                // point exactly on the surface gives no direction and leaves away as it was.
                D3DXVec3TransformNormal(&world, &local, &obstacle->world);
                if (D3DXVec3LengthSq(&world) > 0.f)
                    D3DXVec3Normalize(away, &world);
            }
        }
        if (inside)
            break;
    }
    return nearest;
}
