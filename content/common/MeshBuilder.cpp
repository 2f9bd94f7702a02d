/*
 * Collects vertices in one shared list and triangle indices in one group per material, then
 * flattens the groups into index and subset lists. AddTriangle files into the current group, while
 * ComputeNormals and Transform work on vertex ranges, so a shape can be finished without touching
 * what was added before it. Append merges another builder by offsetting its indices. Finish copies
 * the result out and leaves the builder as it was.
 */
#include "content/common/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace {

// The result is not normalised: its length is twice the triangle's area, which gives
// ComputeNormals its area weighting. For a = (0,0,0), b = (0,0,1), c = (1,0,0) it is (0,1,0),
// facing up.
D3DXVECTOR3 FaceNormal(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c)
{
    // With clockwise winding in this left-handed world, (b - a) x (c - a) points out of the front.
    D3DXVECTOR3 ab = b - a, ac = c - a, n;
    D3DXVec3Cross(&n, &ab, &ac);
    return n;
}

// A vector too short to divide by becomes straight up.
D3DXVECTOR3 Normalised(const D3DXVECTOR3& v)
{
    const float length = D3DXVec3Length(&v);
    return length > 1e-20f ? v / length : D3DXVECTOR3(0, 1, 0);
}

}  // namespace

// Finds the current material's group or creates it on first use. The reference holds until another
// group is added, since that may move the list.
MeshBuilder::Group& MeshBuilder::CurrentGroup()
{
    for (Group& g : m_groups)
        if (g.material == m_current)
            return g;
    m_groups.push_back({m_current, {}});
    return m_groups.back();
}

void MeshBuilder::BeginSubset(int material)
{
    m_current = material;
    // Creates the group at once, which fixes its place in the subset order even if its triangles
    // come later.
    CurrentGroup();
}

uint32_t MeshBuilder::AddVertex(const D3DXVECTOR3& position, float u, float v)
{
    // A zero normal marks one not yet computed; Transform leaves it zero.
    return AddVertex(position, D3DXVECTOR3(0, 0, 0), u, v);
}

uint32_t MeshBuilder::AddVertex(const D3DXVECTOR3& position, const D3DXVECTOR3& normal, float u, float v)
{
    m_vertices.push_back({position, normal, u, v});
    return uint32_t(m_vertices.size() - 1);
}

void MeshBuilder::AddTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    std::vector<uint32_t>& indices = CurrentGroup().indices;
    indices.insert(indices.end(), {a, b, c});
}

void MeshBuilder::AddQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    // Both triangles share the diagonal from a to c.
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

size_t MeshBuilder::TriangleCount() const
{
    size_t count = 0;
    for (const Group& g : m_groups)
        count += g.indices.size() / 3;
    return count;
}

void MeshBuilder::ComputeNormals(uint32_t first, uint32_t end)
{
    if (end == 0 || end > m_vertices.size())
        end = uint32_t(m_vertices.size());
    if (first >= end)
        return;
    // Vertices at one position share one sum.
    std::map<std::tuple<float, float, float>, D3DXVECTOR3> sums;
    // Positions are compared exactly, so points that differ by rounding do not merge. Shapes must
    // compute the two sides of a seam from identical inputs.
    auto key = [&](uint32_t i) {
        const D3DXVECTOR3& p = m_vertices[i].position;
        return std::make_tuple(p.x, p.y, p.z);
    };
    for (const Group& g : m_groups)
        for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
            const uint32_t* i = &g.indices[t];
            // A triangle with even one corner outside the range adds nothing, which keeps the
            // border to neighbouring geometry hard.
            if (i[0] < first || i[0] >= end || i[1] < first || i[1] >= end || i[2] < first || i[2] >= end)
                continue;
            const D3DXVECTOR3 n = FaceNormal(m_vertices[i[0]].position, m_vertices[i[1]].position, m_vertices[i[2]].position);
            for (int k = 0; k < 3; ++k) {
                auto [at, added] = sums.try_emplace(key(i[k]), n);
                if (!added)
                    at->second += n;
            }
        }
    for (uint32_t i = first; i < end; ++i) {
        // A vertex that no triangle in the range uses keeps the normal it had.
        auto at = sums.find(key(i));
        if (at != sums.end())
            m_vertices[i].normal = Normalised(at->second);
    }
}

void MeshBuilder::Transform(const D3DXMATRIX& matrix, uint32_t first, uint32_t end)
{
    if (end == 0 || end > m_vertices.size())
        end = uint32_t(m_vertices.size());
    // The inverse transpose keeps normals at right angles to their surface under uneven scaling:
    // scaling x by 2 turns (1,1,0) into (0.5,1,0) before renormalising. The matrix must be
    // invertible.
    D3DXMATRIX inverse, normalMatrix;
    D3DXMatrixInverse(&inverse, nullptr, &matrix);
    D3DXMatrixTranspose(&normalMatrix, &inverse);
    for (uint32_t i = first; i < end; ++i) {
        BuiltVertex& v = m_vertices[i];
        D3DXVECTOR3 p, n;
        D3DXVec3TransformCoord(&p, &v.position, &matrix);
        D3DXVec3TransformNormal(&n, &v.normal, &normalMatrix);
        v.position = p;
        // Normalised would turn a zero normal into straight up, so zero is passed through.
        v.normal = D3DXVec3LengthSq(&n) > 0 ? Normalised(n) : n;
    }
}

void MeshBuilder::Append(const MeshBuilder& other, const D3DXMATRIX& matrix)
{
    // The copied vertices start here, so the other builder's indices are shifted by this amount.
    const uint32_t base = VertexCount();
    m_vertices.insert(m_vertices.end(), other.m_vertices.begin(), other.m_vertices.end());
    Transform(matrix, base, VertexCount());
    // A mirroring matrix turns the winding: the triangles turn back so that fronts stay fronts.
    float determinant = 0;
    D3DXMATRIX inverse;
    D3DXMatrixInverse(&inverse, &determinant, &matrix);
    // Scaling x by -1 gives determinant -1; swapping the second and third corners below then
    // restores the winding.
    const bool mirrored = determinant < 0;
    // BeginSubset changes the current material, and the caller's next triangles must still go to
    // the one it chose.
    const int keep = m_current;
    for (const Group& g : other.m_groups) {
        BeginSubset(g.material);
        for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
            if (mirrored)
                AddTriangle(base + g.indices[t], base + g.indices[t + 2], base + g.indices[t + 1]);
            else
                AddTriangle(base + g.indices[t], base + g.indices[t + 1], base + g.indices[t + 2]);
        }
    }
    m_current = keep;
}

size_t MeshBuilder::CountWindingFaults() const
{
    size_t faults = 0;
    for (const Group& g : m_groups)
        for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
            const BuiltVertex &a = m_vertices[g.indices[t]], &b = m_vertices[g.indices[t + 1]], &c = m_vertices[g.indices[t + 2]];
            const D3DXVECTOR3 face = FaceNormal(a.position, b.position, c.position);
            // Just the sign of the dot product counts, so the sum needs no normalising. Normals
            // still at zero give 0 and are not counted.
            const D3DXVECTOR3 sum = a.normal + b.normal + c.normal;
            // Degenerate triangles have no side to be wrong about.
            if (D3DXVec3LengthSq(&face) > 1e-14f && D3DXVec3Dot(&face, &sum) < 0)
                ++faults;
        }
    return faults;
}

AxisBox MeshBuilder::Bounds(float pad) const
{
    // An empty mesh gives a zeroed box, without the padding.
    AxisBox box{};
    if (m_vertices.empty())
        return box;
    box.min = box.max = m_vertices[0].position;
    for (const BuiltVertex& v : m_vertices)
        box.Extend(v.position, v.position);
    box.min -= D3DXVECTOR3(pad, pad, pad);
    box.max += D3DXVECTOR3(pad, pad, pad);
    return box;
}

MeshSubset BuiltSubset::Record() const
{
    MeshSubset subset{};
    subset.materialIndex = uint32_t(material);
    subset.firstIndex = firstIndex;
    subset.triangleCount = triangleCount;
    subset.minVertex = minVertex;
    subset.vertexCount = vertexCount;
    return subset;
}

bool MeshBuilder::Finish(std::vector<BuiltVertex>& vertices, std::vector<uint16_t>& indices,
                         std::vector<BuiltSubset>& subsets) const
{
    // At most 65535 vertices pass, so the highest index is 65534 and 0xFFFF is not used as one. On
    // failure the output lists keep their contents.
    if (m_vertices.size() > 0xFFFF || TriangleCount() == 0)
        return false;
    vertices = m_vertices;
    indices.clear();
    subsets.clear();
    for (const Group& g : m_groups) {
        if (g.indices.empty())
            continue;
        // The group's indices start where the list ends now, so this must be read before they are
        // appended.
        BuiltSubset s{g.material, uint32_t(indices.size()), uint32_t(g.indices.size() / 3), 0, 0};
        const auto [lo, hi] = std::minmax_element(g.indices.begin(), g.indices.end());
        s.minVertex = *lo;
        // The range runs from lowest to highest index and may span vertices of other subsets:
        // indices between 10 and 17 give 8. The indices themselves stay relative to the whole
        // vertex list.
        s.vertexCount = *hi - *lo + 1;
        for (uint32_t i : g.indices)
            indices.push_back(uint16_t(i));
        subsets.push_back(s);
    }
    return true;
}
