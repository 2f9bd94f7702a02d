/*
 * Keeps up to four points of the difference A - B and reduces them to the smallest set whose hull
 * holds the point nearest the origin. One step is AddPoint, SetLastSupports, then Closest, which
 * computes determinants and picks the subset. bits marks the points kept, allBits those plus the
 * newest. Dot products and determinants of kept points carry over between steps, so Reset must
 * come before a new search.
 */
#include "models/GjkSimplex.h"
#include "core/GlobalOrder.h"

#include <algorithm>
#include <bit>
#include <cmath>

GjkSimplex g_GjkSimplex TW_GLOBAL_MODELS;

namespace {

// Double precision, because the determinants subtract products that can be nearly equal.
double Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

// sum (det[subset][i] x points[i]) / sum (det[subset][i]) over the subset.
D3DXVECTOR3 Combine(const double (&det)[4], const D3DXVECTOR3 (&points)[4], int subset)
{
    double sum = 0, x = 0, y = 0, z = 0;
    for (int i = 0; i < 4; ++i) {
        if (subset & (1 << i)) {
            sum += det[i];
            x += det[i] * points[i].x;
            y += det[i] * points[i].y;
            z += det[i] * points[i].z;
        }
    }
    // The weights must not sum to zero; callers pass a subset that IsValid has accepted.
    return D3DXVECTOR3(float(x / sum), float(y / sum), float(z / sum));
}

}  // namespace

void GjkSimplex::Reset()
{
    bits = 0;
    allBits = 0;
    last = 0;
    lastBit = 0;
}

bool GjkSimplex::AddPoint(const D3DXVECTOR3& w)
{
    if (bits == 15)
        return false;
    // allBits still includes points the last reduction dropped, so the return of one of those is
    // caught too. The comparison is exact.
    for (int i = 0; i < 4; ++i)
        if ((allBits & (1 << i)) && y[i] == w)
            return false;
    last = 0;
    lastBit = 1;
    // Takes the lowest free slot: with bits = 1011 in binary that is slot 2. bits itself stays
    // unchanged until Closest accepts a subset.
    while (bits & lastBit) {
        ++last;
        lastBit <<= 1;
    }
    y[last] = w;
    allBits = bits | lastBit;
    return true;
}

void GjkSimplex::SetLastSupports(const D3DXVECTOR3& pointOfA, const D3DXVECTOR3& pointOfB)
{
    // Belongs after a successful AddPoint, since last names the slot that call filled.
    p[last] = pointOfA;
    q[last] = pointOfB;
}

void GjkSimplex::ComputeDeterminants()
{
    const int n = last;
    // Only the new point's row and column change; the other products are still valid from earlier
    // steps.
    dot[n][n] = Dot(y[n], y[n]);
    for (int i = 0; i < 4; ++i)
        if (bits & (1 << i))
            dot[i][n] = dot[n][i] = Dot(y[i], y[n]);

    // Johnson's recurrence: for X = s without i and any fixed k of X,
    // det[s][i] = sum over j of X of det[X][j] x (y[j] . y[k] - y[j] . y[i]).
    scale = 0;
    for (int i = 0; i < 4; ++i)
        if (allBits & (1 << i))
            scale = std::max(scale, dot[i][i]);

    det[lastBit][n] = 1;
    for (int j = 0; j < 4; ++j) {
        const int sj = 1 << j;
        if (!(bits & sj))
            continue;
        const int s2 = sj | lastBit;
        // For y[j] = (-1, 0, 0) and y[n] = (3, 0, 0) the weights are 9 + 3 = 12 and 1 + 3 = 4, so
        // the combined point is (-12 + 12) / 16 = 0.
        det[s2][j] = dot[n][n] - dot[n][j];
        det[s2][n] = dot[j][j] - dot[j][n];
        for (int k = 0; k < j; ++k) {
            const int sk = 1 << k;
            if (!(bits & sk))
                continue;
            const int s3 = sk | s2;
            det[s3][k] = det[s2][j] * (dot[j][j] - dot[j][k]) + det[s2][n] * (dot[n][j] - dot[n][k]);
            det[s3][j] = det[sk | lastBit][k] * (dot[k][k] - dot[k][j]) +
                         det[sk | lastBit][n] * (dot[n][k] - dot[n][j]);
            // The pair without the new point was computed when the later of its two points was
            // added.
            det[s3][n] = det[sk | sj][k] * (dot[k][k] - dot[k][n]) + det[sk | sj][j] * (dot[j][k] - dot[j][n]);
        }
    }
    if (allBits == 15) {
        det[15][0] = det[14][1] * (dot[1][1] - dot[1][0]) + det[14][2] * (dot[2][1] - dot[2][0]) +
                     det[14][3] * (dot[3][1] - dot[3][0]);
        det[15][1] = det[13][0] * (dot[0][0] - dot[0][1]) + det[13][2] * (dot[2][0] - dot[2][1]) +
                     det[13][3] * (dot[3][0] - dot[3][1]);
        det[15][2] = det[11][0] * (dot[0][0] - dot[0][2]) + det[11][1] * (dot[1][0] - dot[1][2]) +
                     det[11][3] * (dot[3][0] - dot[3][2]);
        det[15][3] = det[7][0] * (dot[0][0] - dot[0][3]) + det[7][1] * (dot[1][0] - dot[1][3]) +
                     det[7][2] * (dot[2][0] - dot[2][3]);
    }
}

// A subset holds the nearest point when its own weights are all positive and no point outside it
// would get a positive weight by joining. The threshold grows with scale, so the test behaves
// alike for small and large shapes.
bool GjkSimplex::IsValid(int subset) const
{
    // A determinant of n points scales as a squared length to the power n - 1.
    const double threshold = kPositive * std::pow(scale, std::popcount(unsigned(subset)) - 1);
    for (int i = 0; i < 4; ++i) {
        const int bit = 1 << i;
        if (!(allBits & bit))
            continue;
        if (subset & bit) {
            // Written as a negation so that a NaN determinant is rejected as well.
            if (!(det[subset][i] > threshold))
                return false;
        } else if (det[subset | bit][i] > 0) {
            return false;
        }
    }
    return true;
}

bool GjkSimplex::Closest(D3DXVECTOR3& v)
{
    ComputeDeterminants();
    // Counts down through the subsets of bits and always joins the new point: bits = 5 tries 5, 4
    // and 1 with it, and the new point alone comes last.
    for (int s = bits; s; --s) {
        if ((s & bits) == s && IsValid(s | lastBit)) {
            bits = s | lastBit;
            v = Combine(det[bits], y, bits);
            return true;
        }
    }
    if (IsValid(lastBit)) {
        bits = lastBit;
        v = y[last];
        return true;
    }
    // bits, v and the determinants of the kept points are untouched here, so ComputePoints still
    // answers for the previous step.
    return false;
}

void GjkSimplex::ComputePoints(D3DXVECTOR3& pA, D3DXVECTOR3& pB) const
{
    if (!bits)
        return;
    // The weights that build v from y also build A's point from p and B's from q, each in its own
    // shape's space.
    pA = Combine(det[bits], p, bits);
    pB = Combine(det[bits], q, bits);
}
