// The record that travels with one query between two placed shapes A and B: what is asked, where the
// shapes are, the separating vector carried from frame to frame, and the answers.
#pragma once

#include "models/CollisionShape.h"

enum CollisionQueryKind : int32_t {
    kQueryCommonPoint = 1,
    kQueryTouchingShapes = 2,
    kQueryClosestPoints = 3,
};

struct CollisionQuery {
    // Null transforms are the identity. v is the caller's separating vector: the search starts from
    // it and leaves its last value there (a zero vector for a first query).
    CollisionQuery(int32_t queryKind, const D3DXMATRIX* a, const D3DXMATRIX* b, D3DXVECTOR3* separating)
        : kind(queryKind), transformA(a), transformB(b), v(separating)
    {
    }

    // Computes the derived transforms once. False when a transform or v is not finite or a transform
    // cannot be inverted: such a query ends at once without contact.
    bool Prepare();
    // B's space into A's space: (transform B) x inverse (transform A).
    const D3DXMATRIX& Relative() const { return relative_; }
    // A's space into B's space.
    const D3DXMATRIX& InverseRelative() const { return inverseRelative_; }
    const D3DXMATRIX& AbsoluteRelative() const { return absoluteRelative_; }
    const D3DXMATRIX& AbsoluteInverseRelative() const { return absoluteInverseRelative_; }
    // The support of B for direction d of A's space, in A's space; inB receives it in B's space.
    D3DXVECTOR3 SupportOfB(const ConvexShape& b, const D3DXVECTOR3& d, D3DXVECTOR3& inB) const;

    int32_t kind;
    const D3DXMATRIX* transformA;
    const D3DXMATRIX* transformB;
    D3DXVECTOR3* v;

    // Kind 2: the two convex shapes found touching (A's and B's).
    const ConvexShape* touchingA = nullptr;
    const ConvexShape* touchingB = nullptr;
    // Kinds 1 and 3: a point of A (A's space) and of B (B's space); kind 3 also the result (world space).
    D3DXVECTOR3 pA{0.f, 0.f, 0.f};
    D3DXVECTOR3 pB{0.f, 0.f, 0.f};
    D3DXVECTOR3 result{0.f, 0.f, 0.f};

    // What the query cost: search iterations and triangles tested, over all its triangles.
    int iterations = 0;
    int triangleTests = 0;

private:
    enum class State { Unprepared, Usable, Unusable };
    State state_ = State::Unprepared;
    D3DXVECTOR3 spareV_{0.f, 0.f, 0.f};  // stands in for a missing v
    D3DXMATRIX relative_, inverseRelative_, absoluteRelative_, absoluteInverseRelative_;
};
