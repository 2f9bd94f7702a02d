// The shapes that collision queries test: the root CollisionShape, the convex shapes with their
// support functions (a box, a triangle of a mesh) and the centre and half-extent box they are bounded by.
// Geometry follows Direct3D: a point p of a shape's space lies at p x M in the space of its transform M.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <cfloat>
#include <cstdint>

struct CollisionQuery;

// A box as centre and half extents. The empty box (half extents of minus the largest float) overlaps
// nothing.
struct CollisionBounds {
    D3DXVECTOR3 centre{0.f, 0.f, 0.f};
    D3DXVECTOR3 half{-FLT_MAX, -FLT_MAX, -FLT_MAX};

    static CollisionBounds FromMinMax(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi);
    // Touching boxes overlap.
    bool Overlaps(const CollisionBounds& other) const;
    // The box around this one after mapping it by m (row vector times matrix).
    CollisionBounds Transformed(const D3DXMATRIX& m, const D3DXMATRIX& absoluteM) const;
};

// The element-wise absolute values of m: what maps half extents along with m.
D3DXMATRIX AbsoluteMatrix(const D3DXMATRIX& m);

enum CollisionShapeType : int32_t {
    kCollisionMeshShape = 1,
    kCollisionConvexShape = 3,
};

class CollisionShape {
public:
    explicit CollisionShape(int32_t shapeType) : type(shapeType) {}
    virtual ~CollisionShape() = default;

    // The shape's box in the frame of transform (its own frame when null).
    virtual void GetBounds(CollisionBounds& out, const D3DXMATRIX* transform) const = 0;
    // Whether this shape (A) and other (B) meet, answered as the query's kind asks.
    virtual bool Intersect(const CollisionShape& other, CollisionQuery& query) const = 0;

    int32_t type;
};

class ConvexShape : public CollisionShape {
public:
    ConvexShape() : CollisionShape(kCollisionConvexShape) {}

    // The point of the shape farthest along direction.
    virtual D3DXVECTOR3 Support(const D3DXVECTOR3& direction) const = 0;
    // The closest points of the two shapes (query kind 3) and their world-space difference as the
    // query's result. False only when the query's transforms or vector are unusable.
    virtual bool ClosestPoints(const ConvexShape& other, CollisionQuery& query) const;

    // Query kind 1: on contact, a common point as pA (A's space) and pB (B's space).
    bool CommonPoint(const ConvexShape& other, CollisionQuery& query) const;
    void GetBounds(CollisionBounds& out, const D3DXMATRIX* transform) const override;
    // other must be convex: a mesh is always the first shape of a query (CollisionInstance::Collide
    // orders them), so a mesh here answers no contact.
    bool Intersect(const CollisionShape& other, CollisionQuery& query) const override;

private:
    enum class Outcome { Separated, Contact, Undecided };
    Outcome Search(const ConvexShape& other, CollisionQuery& query) const;
};

class CollisionBox : public ConvexShape {
public:
    explicit CollisionBox(const D3DXVECTOR3& halfExtents) : half(halfExtents) {}

    // The corner on the side of each component's sign; a zero component counts as positive.
    D3DXVECTOR3 Support(const D3DXVECTOR3& direction) const override;

    D3DXVECTOR3 half;
};

class CollisionTriangle : public ConvexShape {
public:
    // positions: the mesh's vertex positions; indices: the triangle's three entries of its index list.
    CollisionTriangle(const D3DXVECTOR3* positions, const uint16_t* indices);

    const D3DXVECTOR3& Vertex(int i) const { return positions_[indices_[i]]; }
    // The vertex with the largest dot product; on ties the earlier one.
    D3DXVECTOR3 Support(const D3DXVECTOR3& direction) const override;
    // The result is the triangle's negated unit normal in world space instead of the difference of
    // the closest points.
    bool ClosestPoints(const ConvexShape& other, CollisionQuery& query) const override;

    // normalise ((b - a) x (c - a)) of the vertices in index order; zero for a degenerate triangle.
    D3DXVECTOR3 normal;

private:
    const D3DXVECTOR3* positions_;
    const uint16_t* indices_;
};
