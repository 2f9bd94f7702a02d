/*
 * Builds small meshes by hand and checks what MeshBuilder makes of them. AddVertex returns the
 * index that triangles use, triangles go to the subset begun last, and Finish writes the vertex,
 * index and subset lists or returns false. A triangle's front is the side from which its corners
 * run clockwise. CountWindingFaults compares that side with the stored normals, so normals must be
 * in place before it is called.
 */
#include "content/common/MeshBuilder.h"

#include "content/common/MeshShapes.h"

#include <gtest/gtest.h>

namespace {

TEST(MeshBuilder, FinishedListsRunSubsetBySubsetInTheOrderTheyWereBegun)
{
    MeshBuilder mesh;
    const uint32_t a = mesh.AddVertex({0, 0, 0}, 0, 0), b = mesh.AddVertex({0, 1, 0}, 0, 0), c = mesh.AddVertex({1, 0, 0}, 0, 0);
    mesh.BeginSubset(3);
    mesh.AddTriangle(a, b, c);
    const uint32_t d = mesh.AddVertex({1, 1, 0}, 0, 0), e = mesh.AddVertex({2, 1, 0}, 0, 0);
    mesh.BeginSubset(1);
    mesh.AddTriangle(d, e, c);
    // Material 3 is taken up again, so this triangle joins the first subset instead of opening a
    // third. Its indices 2, 1, 3 therefore come ahead of those of material 1, though they were
    // added later.
    mesh.BeginSubset(3);
    mesh.AddTriangle(c, b, d);
    mesh.BeginSubset(7);  // begun but never filled: no subset
    std::vector<BuiltVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<BuiltSubset> subsets;
    ASSERT_TRUE(mesh.Finish(vertices, indices, subsets));
    ASSERT_EQ(subsets.size(), 2u);
    EXPECT_EQ(subsets[0].material, 3);
    EXPECT_EQ(subsets[0].firstIndex, 0u);
    EXPECT_EQ(subsets[0].triangleCount, 2u);
    EXPECT_EQ(subsets[0].minVertex, 0u);
    EXPECT_EQ(subsets[0].vertexCount, 4u);
    EXPECT_EQ(subsets[1].material, 1);
    // Two triangles of material 3 take indices 0 to 5, so material 1 starts at 6. Its triangle
    // uses vertices 3, 4 and 2, a range that begins at 2 and spans three vertices, one of them
    // shared with the first subset.
    EXPECT_EQ(subsets[1].firstIndex, 6u);
    EXPECT_EQ(subsets[1].minVertex, 2u);
    EXPECT_EQ(subsets[1].vertexCount, 3u);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 3, 4, 2}));

    MeshBuilder empty;
    EXPECT_FALSE(empty.Finish(vertices, indices, subsets)) << "no triangles";
    MeshBuilder huge;
    // The one triangle uses only vertices 0 to 2, so it is the number of vertices, 65536, that
    // makes Finish refuse.
    for (int i = 0; i < 0x10000; ++i)
        huge.AddVertex({float(i), 0, 0}, 0, 0);
    huge.AddTriangle(0, 1, 2);
    EXPECT_FALSE(huge.Finish(vertices, indices, subsets)) << "beyond what 16-bit indices reach";
}

TEST(MeshBuilder, WindingFaultsAreFoundAndMirroredCopiesTurnBack)
{
    MeshBuilder sphere;
    AddGlobe(sphere, 8, 16, [](const D3DXVECTOR3& d) { return d; });
    ASSERT_EQ(sphere.CountWindingFaults(), 0u);
    // Normals turned inward: every face now disagrees with them.
    MeshBuilder inward = sphere;
    for (uint32_t i = 0; i < inward.VertexCount(); ++i)
        inward.Vertex(i).normal = -inward.Vertex(i).normal;
    EXPECT_EQ(inward.CountWindingFaults(), inward.TriangleCount());

    D3DXMATRIX mirror, moved;
    D3DXMatrixScaling(&mirror, -1, 1, 1);
    D3DXMatrixTranslation(&moved, 5, 0, 0);
    MeshBuilder both;
    both.Append(sphere, moved);
    // Mirroring in x turns clockwise corners anticlockwise. Append has to swap the corner order of
    // such a copy, or all its faces would disagree with their mirrored normals.
    both.Append(sphere, mirror);
    EXPECT_EQ(both.TriangleCount(), 2 * sphere.TriangleCount());
    EXPECT_EQ(both.CountWindingFaults(), 0u);
    // Appended vertices keep their order, so the second copy's vertex 40 follows a whole sphere's
    // worth of vertices.
    EXPECT_NEAR(both.Vertex(sphere.VertexCount() + 40).normal.x, -sphere.Vertex(40).normal.x, 1e-6f);
    // The mirrored unit sphere spans -1 to 1 in x and the moved one 4 to 6. Together that is -1 to
    // 6, and the margin of 0.5 widens it to -1.5 to 6.5.
    const AxisBox box = both.Bounds(0.5f);
    EXPECT_FLOAT_EQ(box.min.x, -1.5f);
    EXPECT_FLOAT_EQ(box.max.x, 6.5f);
    EXPECT_FLOAT_EQ(box.max.y, 1.5f);
}

TEST(MeshBuilder, NormalsAreSharedAcrossSeamsButNotAcrossSeparateRanges)
{
    // Two quads meeting at a right angle along x = 1, built as one range and as two.
    auto build = [](MeshBuilder& m, bool apart) {
        // The first quad lies flat and faces up, the second hangs from its edge and faces +x. The
        // edge's two points are added twice, as vertices 2 and 3 and again as 4 and 5, so a shared
        // normal can only come from matching positions.
        const uint32_t a = m.AddVertex({0, 0, 0}, 0, 0), b = m.AddVertex({0, 0, 1}, 0, 0);
        const uint32_t c = m.AddVertex({1, 0, 1}, 0, 0), d = m.AddVertex({1, 0, 0}, 0, 0);
        m.AddQuad(a, b, c, d);
        if (apart)
            m.ComputeNormals(0, 4);
        const uint32_t e = m.AddVertex({1, 0, 1}, 0, 0), f = m.AddVertex({1, 0, 0}, 0, 0);
        const uint32_t g = m.AddVertex({1, -1, 0}, 0, 0), h = m.AddVertex({1, -1, 1}, 0, 0);
        m.AddQuad(f, e, h, g);
        // The arguments are the first vertex and the one past the last. Apart, the calls cover 0
        // to 3 and 4 to 7, and neither sees the other quad's faces.
        m.ComputeNormals(apart ? 4 : 0, 8);
    };
    MeshBuilder smooth, hard;
    build(smooth, false);
    build(hard, true);
    EXPECT_EQ(smooth.CountWindingFaults(), 0u);
    EXPECT_EQ(hard.CountWindingFaults(), 0u);
    EXPECT_EQ(smooth.Vertex(2).normal, smooth.Vertex(4).normal) << "the edge's vertices share one normal";
    EXPECT_GT(smooth.Vertex(2).normal.x, 0.3f);
    EXPECT_GT(smooth.Vertex(2).normal.y, 0.3f);
    EXPECT_EQ(hard.Vertex(2).normal, D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(hard.Vertex(4).normal, D3DXVECTOR3(1, 0, 0));
}

}  // namespace
