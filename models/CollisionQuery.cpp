/*
 * Turns the two placements of a query into the transforms the shape tests work in, and finds
 * support points of B seen from A. Prepare runs first and stores its verdict in the record.
 * SupportOfB and the transform getters then read the matrices it left, so they mean something only
 * after Prepare has answered true.
 */
#include "models/CollisionQuery.h"

#include <cmath>

namespace {

bool IsFinite(const D3DXMATRIX& m)
{
    for (const auto& row : m.m)
        for (float f : row)
            if (!std::isfinite(f))
                return false;
    return true;
}

bool IsFinite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The inverse of m, or the identity for a missing m; false when m cannot be inverted.
bool InverseOf(const D3DXMATRIX* m, D3DXMATRIX& out)
{
    if (!m) {
        D3DXMatrixIdentity(&out);
        return true;
    }
    return D3DXMatrixInverse(&out, nullptr, m) != nullptr;
}

}  // namespace

bool CollisionQuery::Prepare()
{
    // Later calls reuse the first verdict, so changing a transform after the first call has no
    // effect on this query.
    if (state_ != State::Unprepared)
        return state_ == State::Usable;
    // Set before the checks, so that each early return below leaves the failure remembered.
    state_ = State::Unusable;
    if (!v)
        v = &spareV_;
    if (!IsFinite(*v) || (transformA && !IsFinite(*transformA)) || (transformB && !IsFinite(*transformB)))
        return false;
    D3DXMATRIX inverseA, inverseB, identity;
    D3DXMatrixIdentity(&identity);
    if (!InverseOf(transformA, inverseA) || !InverseOf(transformB, inverseB))
        return false;
    // Row vectors apply the left factor first: B to world, then world to A. With A moved by x = 2
    // and B by x = 5, B's origin lands at x = 3 in A's space.
    relative_ = (transformB ? *transformB : identity) * inverseA;
    inverseRelative_ = (transformA ? *transformA : identity) * inverseB;
    // Finite inputs can still overflow in the inverse or the product.
    if (!IsFinite(relative_) || !IsFinite(inverseRelative_))
        return false;
    absoluteRelative_ = AbsoluteMatrix(relative_);
    absoluteInverseRelative_ = AbsoluteMatrix(inverseRelative_);
    state_ = State::Usable;
    return true;
}

D3DXVECTOR3 CollisionQuery::SupportOfB(const ConvexShape& b, const D3DXVECTOR3& d, D3DXVECTOR3& inB) const
{
    const D3DXMATRIX& r = relative_;
    // The direction into B's space: the rows of the relative transform dotted with it.
    const D3DXVECTOR3 direction(r._11 * d.x + r._12 * d.y + r._13 * d.z, r._21 * d.x + r._22 * d.y + r._23 * d.z,
                                r._31 * d.x + r._32 * d.y + r._33 * d.z);
    inB = b.Support(direction);
    return D3DXVECTOR3(inB.x * r._11 + inB.y * r._21 + inB.z * r._31 + r._41,
                       inB.x * r._12 + inB.y * r._22 + inB.z * r._32 + r._42,
                       inB.x * r._13 + inB.y * r._23 + inB.z * r._33 + r._43);
}
