/*
 * Tests convex shapes against each other through their support functions alone, using the GJK
 * algorithm on the difference A - B in A's space. Intersect picks the search by the query's kind.
 * Both searches feed support points into the one global simplex, which keeps the points and
 * weights from which pA and pB are computed afterwards. A second search must therefore not start
 * before the first one's points have been read.
 */
#include "models/CollisionShape.h"

#include "models/CollisionQuery.h"
#include "models/GjkSimplex.h"
#include "render/Camera.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxIterations = 1000;
// |v|^2 at or below this is contact.
constexpr float kContactLengthSq = 1e-10f;
// The closest-points search stops within this distance, or within this fraction of it.
constexpr float kDistanceTolerance = 0.001f;

bool IsFinite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// p x m as a point; m may be null (identity).
D3DXVECTOR3 ToWorld(const D3DXVECTOR3& p, const D3DXMATRIX* m)
{
    D3DXVECTOR3 out = p;
    if (m)
        D3DXVec3TransformCoord(&out, &p, m);
    return out;
}

}  // namespace

D3DXMATRIX AbsoluteMatrix(const D3DXMATRIX& m)
{
    D3DXMATRIX out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = std::fabs(m.m[r][c]);
    return out;
}

CollisionBounds CollisionBounds::FromMinMax(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi)
{
    // lo = 4 and hi = 6 on an axis give centre 5 and half extent 1.
    return CollisionBounds{(lo + hi) / 2, (hi - lo) / 2};
}

bool CollisionBounds::Overlaps(const CollisionBounds& other) const
{
    // A gap on one axis is enough to part the boxes. Half extents 1 and 2 with centres 3 apart
    // give 3 <= 3, which counts as overlap.
    return std::fabs(centre.x - other.centre.x) <= half.x + other.half.x &&
           std::fabs(centre.y - other.centre.y) <= half.y + other.half.y &&
           std::fabs(centre.z - other.centre.z) <= half.z + other.half.z;
}

// absoluteM must be AbsoluteMatrix(m): with signed entries the extents would cancel or turn
// negative. A quarter turn about z takes half extents (1, 2, 0) to (2, 1, 0). The extents go
// through as a normal so that the translation moves the centre only.
CollisionBounds CollisionBounds::Transformed(const D3DXMATRIX& m, const D3DXMATRIX& absoluteM) const
{
    CollisionBounds out;
    D3DXVec3TransformCoord(&out.centre, &centre, &m);
    D3DXVec3TransformNormal(&out.half, &half, &absoluteM);
    return out;
}

// Looks for a plane that parts the shapes, walking v towards the point of A - B nearest the
// origin. v is updated in place through the query, so the next frame starts from the last
// direction and often ends after few steps.
ConvexShape::Outcome ConvexShape::Search(const ConvexShape& other, CollisionQuery& query) const
{
    // Prepare also makes query.v non-null, which the dereference below relies on.
    if (!query.Prepare())
        return Outcome::Separated;
    D3DXVECTOR3& v = *query.v;
    GjkSimplex& simplex = g_GjkSimplex;
    simplex.Reset();
    for (int i = 0; i < kMaxIterations; ++i) {
        ++query.iterations;
        const D3DXVECTOR3 pointOfA = Support(-v);
        D3DXVECTOR3 pointOfB;
        // w is the point of A - B farthest against v, so no point of the difference has a smaller
        // dot product with v.
        const D3DXVECTOR3 w = pointOfA - query.SupportOfB(other, v, pointOfB);
        // A positive product puts all of A - B beyond a plane through the origin. With two boxes
        // of half extent 1, B at x = -5 from A and v = (1, 0, 0), w.x = -1 - (-4) = 3: separated.
        // A zero v passes this test and is replaced by Closest. A repeated point means no further
        // progress.
        if (D3DXVec3Dot(&v, &w) > 0 || !simplex.AddPoint(w))
            return Outcome::Separated;
        simplex.SetLastSupports(pointOfA, pointOfB);
        if (!simplex.Closest(v) || !IsFinite(v))
            return Outcome::Separated;
        // Four points left after the reduction enclose the origin; four added is not enough.
        if (simplex.IsFull() || D3DXVec3LengthSq(&v) <= kContactLengthSq)
            return Outcome::Contact;
    }
    // Intersect and CommonPoint compare only with Separated, so a search that runs out of
    // iterations counts as contact.
    return Outcome::Undecided;
}

bool ConvexShape::Intersect(const CollisionShape& other, CollisionQuery& query) const
{
    // The cast below is valid only for this type.
    if (other.type != kCollisionConvexShape)
        return false;
    const auto& b = static_cast<const ConvexShape&>(other);
    if (query.kind == kQueryCommonPoint)
        return CommonPoint(b, query);
    if (query.kind == kQueryClosestPoints)
        return ClosestPoints(b, query);
    if (Search(b, query) == Outcome::Separated)
        return false;
    query.touchingA = this;
    query.touchingB = &b;
    return true;
}

bool ConvexShape::CommonPoint(const ConvexShape& other, CollisionQuery& query) const
{
    if (Search(other, query) == Outcome::Separated)
        return false;
    // Reads the weights the search just left in the global simplex, so nothing may search in
    // between.
    g_GjkSimplex.ComputePoints(query.pA, query.pB);
    return true;
}

// Narrows the distance from both sides: |v| is an upper bound, and the best supporting plane found
// so far a lower one. The incoming value of v is not used as a start here; it is overwritten by
// the difference of two arbitrary support points.
bool ConvexShape::ClosestPoints(const ConvexShape& other, CollisionQuery& query) const
{
    if (!query.Prepare())
        return false;
    D3DXVECTOR3& v = *query.v;
    GjkSimplex& simplex = g_GjkSimplex;
    const D3DXVECTOR3 origin(0.f, 0.f, 0.f);
    query.pA = Support(origin);
    D3DXVECTOR3 start;
    v = query.pA - query.SupportOfB(other, origin, start);
    query.pB = start;
    float distance = D3DXVec3Length(&v);
    float lowerBound = 0;
    simplex.Reset();
    // The distance test also keeps the division by distance below away from zero.
    for (int i = 0; distance > kDistanceTolerance && i < kMaxIterations; ++i) {
        ++query.iterations;
        const D3DXVECTOR3 pointOfA = Support(-v);
        D3DXVECTOR3 pointOfB;
        const D3DXVECTOR3 w = pointOfA - query.SupportOfB(other, v, pointOfB);
        // Single steps can give a weaker plane than an earlier one, so the best bound is kept.
        lowerBound = std::max(lowerBound, D3DXVec3Dot(&v, &w) / distance);
        // At distance 2 and lower bound 1.999 the gap of 0.001 is within 0.002, and the search
        // stops.
        if (distance - lowerBound <= kDistanceTolerance * distance || !simplex.AddPoint(w))
            break;
        simplex.SetLastSupports(pointOfA, pointOfB);
        if (!simplex.Closest(v) || !IsFinite(v))
            break;
        distance = D3DXVec3Length(&v);
        if (simplex.IsFull())
            break;
    }
    // When no point was ever accepted the simplex is empty and leaves the starting pA and pB in
    // place.
    simplex.ComputePoints(query.pA, query.pB);
    // The two points lie in different spaces, so each goes to the world by its own transform
    // first. The vector leads from B's point to A's.
    query.result = ToWorld(query.pA, query.transformA) - ToWorld(query.pB, query.transformB);
    return true;
}

// Coordinate k of p x m is p dotted with column k plus the translation. The support points along
// that column and against it therefore give the exact extremes. A box of half extent 1 moved by x
// = 5 gets 4 and 6.
void ConvexShape::GetBounds(CollisionBounds& out, const D3DXMATRIX* m) const
{
    float lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        // Column k of the transform's 3 x 3 (the k-th axis of the other frame in this shape's space).
        const D3DXVECTOR3 axis = m ? D3DXVECTOR3(m->m[0][k], m->m[1][k], m->m[2][k])
                                   : D3DXVECTOR3(k == 0 ? 1.f : 0.f, k == 1 ? 1.f : 0.f, k == 2 ? 1.f : 0.f);
        const D3DXVECTOR3 low = Support(-axis), high = Support(axis);
        const float offset = m ? m->m[3][k] : 0.f;
        lo[k] = D3DXVec3Dot(&low, &axis) + offset;
        hi[k] = D3DXVec3Dot(&high, &axis) + offset;
    }
    out = CollisionBounds::FromMinMax(D3DXVECTOR3(lo), D3DXVECTOR3(hi));
}

D3DXVECTOR3 CollisionBox::Support(const D3DXVECTOR3& d) const
{
    // Half extents (1, 2, 3) and direction (-1, 0, 5) give (-1, 2, 3).
    return D3DXVECTOR3(d.x >= 0 ? half.x : -half.x, d.y >= 0 ? half.y : -half.y, d.z >= 0 ? half.z : -half.z);
}

// Keeps pointers into the mesh's arrays, which must outlive the triangle.
CollisionTriangle::CollisionTriangle(const D3DXVECTOR3* positions, const uint16_t* indices)
    : positions_(positions), indices_(indices)
{
    const D3DXVECTOR3 ab = Vertex(1) - Vertex(0), ac = Vertex(2) - Vertex(0);
    Vec3SetCrossNormalized(normal, ab, ac);
}

D3DXVECTOR3 CollisionTriangle::Support(const D3DXVECTOR3& d) const
{
    int best = 0;
    float bestDot = D3DXVec3Dot(&Vertex(0), &d);
    for (int i = 1; i < 3; ++i) {
        const float dot = D3DXVec3Dot(&Vertex(i), &d);
        if (dot > bestDot) {
            best = i;
            bestDot = dot;
        }
    }
    return Vertex(best);
}

bool CollisionTriangle::ClosestPoints(const ConvexShape& other, CollisionQuery& query) const
{
    if (!ConvexShape::ClosestPoints(other, query))
        return false;
    // The base search has written the difference into result; only that is replaced, while pA and
    // pB stay.
    D3DXVECTOR3 away = -normal;
    if (query.transformA)
        D3DXVec3TransformNormal(&away, &away, query.transformA);
    // Normalised after the transform, since a scale in it would change the length.
    D3DXVec3Normalize(&query.result, &away);
    return true;
}
