// Geometry of one model node under construction: vertices in the tank models' layout (position,
// normal, one texture coordinate pair: XYZ | NORMAL | TEX1, 32 bytes), triangles wound clockwise seen
// from their front, grouped into subsets by material. The shapes that fill it are in MeshShapes.h.
#pragma once

#include "core/AxisBox.h"
#include "models/MeshMaterial.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>
#include <vector>

struct BuiltVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    float u, v;
};
static_assert(sizeof(BuiltVertex) == 32);

// One subset of the finished mesh: its material and its range of the index and vertex lists.
struct BuiltSubset {
    int material;
    uint32_t firstIndex;
    uint32_t triangleCount;
    uint32_t minVertex;
    uint32_t vertexCount;

    // As a model's subset record.
    MeshSubset Record() const;
};

class MeshBuilder {
public:
    // The FVF of BuiltVertex.
    static constexpr uint32_t kFvf = 0x112;

    // Triangles added from now on go to the subset of this material; subsets keep the order in which
    // their materials were first begun. Material 0 is current at the start.
    void BeginSubset(int material);
    int CurrentMaterial() const { return m_current; }

    uint32_t AddVertex(const D3DXVECTOR3& position, float u, float v);
    uint32_t AddVertex(const D3DXVECTOR3& position, const D3DXVECTOR3& normal, float u, float v);
    // a, b, c clockwise seen from the front.
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    // a, b, c, d clockwise around the quad seen from its front.
    void AddQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

    uint32_t VertexCount() const { return uint32_t(m_vertices.size()); }
    size_t TriangleCount() const;
    BuiltVertex& Vertex(uint32_t i) { return m_vertices[i]; }
    const BuiltVertex& Vertex(uint32_t i) const { return m_vertices[i]; }

    // Smooth normals for the vertices first..end-1 (end 0: to the last): each the area-weighted sum of
    // the faces around every vertex at the same position within the range, so that texture seams and
    // poles show no crease. Ranges built apart keep their edges hard.
    void ComputeNormals(uint32_t first = 0, uint32_t end = 0);
    // Positions by the matrix, normals by its inverse transpose (renormalised), for vertices first..end-1.
    void Transform(const D3DXMATRIX& matrix, uint32_t first = 0, uint32_t end = 0);
    // The other builder's vertices and triangles, transformed, its subsets joined to those of the same
    // material here.
    void Append(const MeshBuilder& other, const D3DXMATRIX& matrix);

    // Calls visit(a, b, c) with the vertex indices of every triangle, subset by subset.
    template <typename Visit>
    void ForEachTriangle(Visit&& visit) const
    {
        for (const Group& g : m_groups)
            for (size_t t = 0; t + 2 < g.indices.size(); t += 3)
                visit(g.indices[t], g.indices[t + 1], g.indices[t + 2]);
    }

    // Triangles whose winding disagrees with their vertices' normals: a front face that would be culled.
    size_t CountWindingFaults() const;
    // The box of every vertex, grown by pad on every side (the largest movement of an animated model,
    // so that culling never cuts off what moves).
    AxisBox Bounds(float pad = 0) const;

    // The finished lists: vertices as added; indices ordered by subset; the subsets in order. False when
    // the mesh has more vertices than 16-bit indices reach, or no triangles.
    bool Finish(std::vector<BuiltVertex>& vertices, std::vector<uint16_t>& indices,
                std::vector<BuiltSubset>& subsets) const;

private:
    struct Group {
        int material;
        std::vector<uint32_t> indices;
    };
    Group& CurrentGroup();

    std::vector<BuiltVertex> m_vertices;
    std::vector<Group> m_groups;
    int m_current = 0;
};
