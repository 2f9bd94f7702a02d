// The simplex of the GJK searches (van den Bergen's formulation, with Johnson's distance
// sub-algorithm over cached dot products and determinants): up to four points of the difference set
// A - B with the support points of A and B that made them. One simplex serves every query; queries
// run on the window's thread one after another and never nest.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

class GjkSimplex {
public:
    // A subset holds the closest point when each of its points' determinants exceeds this times the
    // largest squared length present to the power (subset size - 1): positive beyond rounding, at
    // any scale of the world.
    static constexpr double kPositive = 1e-12;

    void Reset();
    // False when w equals a point already present; else w takes the lowest slot not in the current
    // sub-simplex and becomes the last point.
    bool AddPoint(const D3DXVECTOR3& w);
    // The support points of A and B (B in its own space) that made the last point.
    void SetLastSupports(const D3DXVECTOR3& p, const D3DXVECTOR3& q);
    void ComputeDeterminants();
    bool IsValid(int subset) const;
    // Reduces the simplex to the smallest sub-simplex holding the point closest to the origin and
    // writes that point to v; false when none qualifies.
    bool Closest(D3DXVECTOR3& v);
    // The points of A and B that the closest point combines; unchanged while the simplex is empty.
    void ComputePoints(D3DXVECTOR3& pA, D3DXVECTOR3& pB) const;
    // Four points remain after the last reduction: the origin lies inside.
    bool IsFull() const { return bits == 15; }

    D3DXVECTOR3 y[4];  // points of A - B
    D3DXVECTOR3 p[4];  // of A
    D3DXVECTOR3 q[4];  // of B, in B's space
    int bits = 0;      // the current sub-simplex
    int last = 0;      // slot of the point added last
    int lastBit = 0;
    int allBits = 0;   // bits | lastBit
    double dot[4][4] = {};
    double det[16][4] = {};
    double scale = 0;  // the largest squared length of the points present
};

extern GjkSimplex g_GjkSimplex;
