/*
 * Checks mesh creation, attribute tables, cloning, semantic renaming and tangent computation on a
 * real device from the base fixture. Most tests build a small flat grid into the shared mesh
 * member, clone it into a wider layout with room for tangents, run one operation, and then lock
 * the buffers to compare vertices with known directions. The fixture owns the grid, while each
 * clone belongs to the test that made it and must be released there. Those releases are expected
 * to return 0, so a leaked reference fails the test.
 */
#include "platform/d3dx9/d3dx9.h"
#include "tests/platform/d3d9/DeviceFixture.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Laid over locked vertex memory, so member order and sizes must match kPlainFvf: 12 + 12 + 8 = 32
// bytes.
struct PlainVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    float u, v;
};
constexpr DWORD kPlainFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// The scene objects' bump layout: tangent and binormal ride in the second and third texture sets.
struct TangentVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    float u, v;
    D3DXVECTOR3 tangent;
    D3DXVECTOR3 binormal;
};
// Set 0 keeps the default two floats, and sets 1 and 2 are widened to three. That makes 12 + 12 +
// 8 + 12 + 12 = 56 bytes, the size of TangentVertex.
constexpr DWORD kTangentFvf =
    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2);
// The offsets are those kTangentFvf produces; only the usage of the elements at 32 and 44 differs.
// The same bytes can therefore be renamed without moving any data.
const D3DVERTEXELEMENT9 kTangentElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 44, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
    D3DDECL_END(),
};

class MeshTest : public tw::test::DeviceFixture {
protected:
    // Filled by MakeGrid and released in TearDown. A test that builds a second grid must first
    // release this one and set it to null.
    ID3DXMesh* mesh = nullptr;

    void TearDown() override
    {
        // The mesh was made from the base fixture's device, so it goes before the base tears down.
        // A count other than 0 means something still holds it.
        if (mesh) {
            EXPECT_EQ(mesh->Release(), 0u);
        }
        DeviceFixture::TearDown();
    }

    // A grid of n x n quads in the plane z = 0 facing -z, u growing with x (uScale repeats across,
    // starting at uStart and kept within 0..1 with seam) and v growing downwards (with -y); two faces per
    // quad wound clockwise seen from -z, two subsets.
    void MakeGrid(int n, float uScale, float uStart = 0, bool seam = false, DWORD options = D3DXMESH_SYSTEMMEM)
    {
        // For n = 2 this is 9 vertices and 8 faces. The assertions in this function only leave the
        // function when they fail, not the calling test.
        const DWORD vertices = DWORD((n + 1) * (n + 1)), faces = DWORD(2 * n * n);
        ASSERT_EQ(D3DXCreateMeshFVF(faces, vertices, options, kPlainFvf, device_, &mesh), D3D_OK);
        PlainVertex* v = nullptr;
        ASSERT_EQ(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v)), D3D_OK);
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x) {
                // With n = 3, scale 0.75 and start 0.75, u runs 0.75, 1, 1.25, 1.5; the remainder
                // taken for a seam turns that into 0.75, 0, 0.25, 0.5.
                const float u = uStart + uScale * x / n;
                v[y * (n + 1) + x] = {{float(x), float(-y), 0}, {0, 0, -1}, seam ? std::fmod(u, 1.0f) : u, float(y) / n};
            }
        mesh->UnlockVertexBuffer();
        // The indices are written as 16-bit values, so the options passed in must not include
        // D3DXMESH_32BIT.
        WORD* index = nullptr;
        ASSERT_EQ(mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&index)), D3D_OK);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // a and b are the upper corners, c and d the ones below them. For n = 2 the first
                // quad is 0, 1, 3, 4, giving faces 0 1 3 and 3 1 4.
                const WORD a = WORD(y * (n + 1) + x), b = WORD(a + 1), c = WORD(a + n + 1), d = WORD(c + 1);
                const WORD quad[6] = {a, b, c, c, b, d};
                std::memcpy(index, quad, sizeof quad);
                index += 6;
            }
        mesh->UnlockIndexBuffer();
        DWORD* attributes = nullptr;
        ASSERT_EQ(mesh->LockAttributeBuffer(0, &attributes), D3D_OK);
        for (DWORD f = 0; f < faces; ++f)
            attributes[f] = f < faces / 2 ? 0 : 1;
        mesh->UnlockAttributeBuffer();
        // The table has to agree with the attributes just written: for n = 2, faces 0 to 3 are
        // subset 0 and faces 4 to 7 are subset 1. Both ranges name all the vertices, because the
        // subsets may share a row of them.
        const D3DXATTRIBUTERANGE table[] = {{0, 0, faces / 2, 0, vertices}, {1, faces / 2, faces / 2, 0, vertices}};
        ASSERT_EQ(mesh->SetAttributeTable(table, 2), D3D_OK);
    }

    // The grid in the bump layout with tangent and binormal elements, or null.
    ID3DXMesh* BumpClone()
    {
        // The layout is reached in two steps: an FVF can reserve the space but cannot call it a
        // tangent, so the clone is made first and its elements renamed after. The caller releases
        // the result.
        ID3DXMesh* bump = nullptr;
        if (FAILED(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, kTangentFvf, nullptr, &bump)))
            return nullptr;
        // A fatal assertion needs a function returning void, so this one only records a failure
        // and the clone is still returned.
        EXPECT_EQ(bump->UpdateSemantics(kTangentElements), D3D_OK);
        return bump;
    }
};

TEST_F(MeshTest, CreationChecksItsCountsAndFormat)
{
    struct Case {
        const char* what;
        DWORD faces, vertices, options, fvf;
        HRESULT result;
    };
    // 16-bit indices reach at most 65536 vertices, so 70000 needs the 32-bit option. In the last
    // row, 0x7FFFFFFF faces of three 2-byte indices come to nearly 12.9 billion bytes, beyond a
    // 32-bit size.
    const Case cases[] = {
        {"a triangle", 1, 3, D3DXMESH_SYSTEMMEM, kPlainFvf, D3D_OK},
        {"managed, 32-bit indices", 1, 70000, D3DXMESH_MANAGED | D3DXMESH_32BIT, kPlainFvf, D3D_OK},
        {"no faces", 0, 3, D3DXMESH_SYSTEMMEM, kPlainFvf, D3DERR_INVALIDCALL},
        {"no vertices", 1, 0, D3DXMESH_SYSTEMMEM, kPlainFvf, D3DERR_INVALIDCALL},
        {"no position", 1, 3, D3DXMESH_SYSTEMMEM, D3DFVF_NORMAL, D3DERR_INVALIDCALL},
        {"16-bit indices for 70000 vertices", 1, 70000, D3DXMESH_SYSTEMMEM, kPlainFvf, D3DERR_INVALIDCALL},
        {"more bytes than a buffer holds", 0x7FFFFFFF, 3, D3DXMESH_SYSTEMMEM, kPlainFvf, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ID3DXMesh* made = nullptr;
        ASSERT_EQ(D3DXCreateMeshFVF(c.faces, c.vertices, c.options, c.fvf, device_, &made), c.result);
        if (c.result != D3D_OK) {
            // A refused call must not leave a half-made mesh in the out pointer.
            EXPECT_EQ(made, nullptr);
            continue;
        }
        EXPECT_EQ(made->GetNumFaces(), c.faces);
        EXPECT_EQ(made->GetNumVertices(), c.vertices);
        EXPECT_EQ(made->GetFVF(), c.fvf);
        EXPECT_EQ(made->GetNumBytesPerVertex(), 32u);
        IDirect3DVertexBuffer9* vb = nullptr;
        IDirect3DIndexBuffer9* ib = nullptr;
        ASSERT_EQ(made->GetVertexBuffer(&vb), D3D_OK);
        ASSERT_EQ(made->GetIndexBuffer(&ib), D3D_OK);
        D3DVERTEXBUFFER_DESC vd{};
        D3DINDEXBUFFER_DESC id{};
        vb->GetDesc(&vd);
        ib->GetDesc(&id);
        EXPECT_EQ(vd.Pool, c.options & D3DXMESH_MANAGED ? D3DPOOL_MANAGED : D3DPOOL_SYSTEMMEM);
        EXPECT_EQ(vd.Size, c.vertices * 32);
        EXPECT_EQ(id.Format, c.options & D3DXMESH_32BIT ? D3DFMT_INDEX32 : D3DFMT_INDEX16);
        // Both getters handed over a reference of their own, which has to be returned apart from
        // the mesh's.
        vb->Release();
        ib->Release();
        // Starts at 9 so that the 0 must have been written by the call. A null table asks for the
        // count alone, and a new mesh has no ranges yet.
        DWORD count = 9;
        EXPECT_EQ(made->GetAttributeTable(nullptr, &count), D3D_OK);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(made->Release(), 0u);
    }
}

TEST_F(MeshTest, AttributeTableRangesStayWithinTheMesh)
{
    MakeGrid(2, 1);
    // The grid has 8 faces and 9 vertices. Faces 4 + 5 = 9 run one past the end, and so do
    // vertices 1 + 9 = 10 in the next table; each count alone would be small enough or nearly so.
    const D3DXATTRIBUTERANGE tooManyFaces[] = {{0, 4, 5, 0, 9}};
    const D3DXATTRIBUTERANGE tooManyVertices[] = {{0, 0, 8, 1, 9}};
    EXPECT_EQ(mesh->SetAttributeTable(tooManyFaces, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->SetAttributeTable(tooManyVertices, 1), D3DERR_INVALIDCALL);
    D3DXATTRIBUTERANGE table[2] = {};
    DWORD count = 0;
    ASSERT_EQ(mesh->GetAttributeTable(table, &count), D3D_OK);
    ASSERT_EQ(count, 2u) << "a refused table leaves the old one";
    EXPECT_EQ(table[1].AttribId, 1u);
    EXPECT_EQ(table[1].FaceStart, 4u);
}

TEST_F(MeshTest, CloneConvertsVerticesByUsageAndKeepsFacesAndSubsets)
{
    MakeGrid(2, 1);
    ID3DXMesh* wide = nullptr;
    // One call changes three things at once: the pool, the index width and the vertex layout.
    ASSERT_EQ(mesh->CloneMeshFVF(D3DXMESH_MANAGED | D3DXMESH_32BIT, kTangentFvf, nullptr, &wide), D3D_OK);
    EXPECT_EQ(wide->GetFVF(), kTangentFvf);
    EXPECT_EQ(wide->GetNumBytesPerVertex(), sizeof(TangentVertex));
    const PlainVertex* from = nullptr;
    const TangentVertex* to = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&from), D3D_OK);
    ASSERT_EQ(wide->LockVertexBuffer(D3DLOCK_READONLY, (void**)&to), D3D_OK);
    for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
        EXPECT_EQ(to[i].position, from[i].position);
        EXPECT_EQ(to[i].normal, from[i].normal);
        EXPECT_EQ(to[i].u, from[i].u);
        EXPECT_EQ(to[i].v, from[i].v);
        EXPECT_EQ(to[i].tangent, D3DXVECTOR3(0, 0, 0)) << "the new sets start as 0";
    }
    wide->UnlockVertexBuffer();
    mesh->UnlockVertexBuffer();
    const WORD* narrow = nullptr;
    // The clone was asked for 32-bit indices, so its buffer is read as DWORD while the source is
    // read as WORD. The values must match although the bytes do not.
    const DWORD* widened = nullptr;
    ASSERT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, (void**)&narrow), D3D_OK);
    ASSERT_EQ(wide->LockIndexBuffer(D3DLOCK_READONLY, (void**)&widened), D3D_OK);
    for (DWORD i = 0; i < 3 * mesh->GetNumFaces(); ++i)
        EXPECT_EQ(widened[i], narrow[i]);
    wide->UnlockIndexBuffer();
    mesh->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    ASSERT_EQ(wide->LockAttributeBuffer(D3DLOCK_READONLY, &attributes), D3D_OK);
    // Faces 0 and 7 are the first and last of the eight, one from each subset.
    EXPECT_EQ(attributes[0], 0u);
    EXPECT_EQ(attributes[7], 1u);
    wide->UnlockAttributeBuffer();
    DWORD count = 0;
    wide->GetAttributeTable(nullptr, &count);
    EXPECT_EQ(count, 2u);

    // Back to 16 bits works while every index fits.
    ID3DXMesh* narrowAgain = nullptr;
    // The grid's highest index is 8, so narrowing loses nothing.
    ASSERT_EQ(wide->CloneMeshFVF(D3DXMESH_SYSTEMMEM, kPlainFvf, nullptr, &narrowAgain), D3D_OK);
    EXPECT_EQ(narrowAgain->Release(), 0u);
    EXPECT_EQ(wide->Release(), 0u);
}

TEST_F(MeshTest, UpdateSemanticsRenamesElementsOfTheSameSize)
{
    MakeGrid(1, 1);
    ID3DXMesh* bump = BumpClone();
    ASSERT_NE(bump, nullptr);
    EXPECT_EQ(bump->GetFVF(), 0u) << "no FVF names a tangent";
    D3DVERTEXELEMENT9 read[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(bump->GetDeclaration(read), D3D_OK);
    // The length counts the five real elements and leaves out the end marker.
    EXPECT_EQ(D3DXGetDeclLength(read), 5u);
    EXPECT_EQ(read[3].Usage, D3DDECLUSAGE_TANGENT);

    D3DVERTEXELEMENT9 shorter[MAX_FVF_DECL_SIZE];
    std::memcpy(shorter, kTangentElements, sizeof kTangentElements);
    // Putting the end marker over the binormal drops its 12 bytes: 56 - 12 = 44. The existing
    // vertices could no longer be read with that size, so the change is refused.
    shorter[4] = D3DDECL_END();
    EXPECT_EQ(bump->UpdateSemantics(shorter), D3DERR_INVALIDCALL) << "44 bytes for a 56-byte vertex";
    D3DVERTEXELEMENT9 unterminated[MAX_FVF_DECL_SIZE];
    // Every slot holds a valid element and none ends the list, so the call has to stop at the
    // longest allowed length and refuse it.
    for (auto& e : unterminated)
        e = kTangentElements[0];
    EXPECT_EQ(bump->UpdateSemantics(unterminated), D3DERR_INVALIDCALL);
    EXPECT_EQ(bump->Release(), 0u);
}

TEST_F(MeshTest, TangentsFollowTheTextureInPlace)
{
    MakeGrid(3, 1);
    ID3DXMesh* bump = BumpClone();
    ASSERT_NE(bump, nullptr);
    // Copied beforehand because the tangents are written into the same mesh, leaving nothing else
    // to compare with.
    std::vector<TangentVertex> before(bump->GetNumVertices());
    TangentVertex* v = nullptr;
    ASSERT_EQ(bump->LockVertexBuffer(0, (void**)&v), D3D_OK);
    std::memcpy(before.data(), v, before.size() * sizeof *v);
    bump->UnlockVertexBuffer();

    // Texture set 0 is the source, tangent 0 and binormal 0 are the targets, TRUE turns on
    // wrapping, and no adjacency is passed.
    ASSERT_EQ(D3DXComputeTangent(bump, 0, 0, 0, TRUE, nullptr), D3D_OK);
    EXPECT_EQ(bump->GetNumVertices(), before.size()) << "no vertex added";
    ASSERT_EQ(bump->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v), D3D_OK);
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].position, before[i].position) << "no vertex moved";
        EXPECT_EQ(v[i].u, before[i].u);
        // u grows with x, v with -y.
        EXPECT_TRUE(Near(v[i].tangent, D3DXVECTOR3(1, 0, 0)));
        EXPECT_TRUE(Near(v[i].binormal, D3DXVECTOR3(0, -1, 0)));
    }
    bump->UnlockVertexBuffer();

    ID3DXMesh* plain = nullptr;
    ASSERT_EQ(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, kPlainFvf, nullptr, &plain), D3D_OK);
    EXPECT_EQ(D3DXComputeTangent(plain, 0, 0, 0, TRUE, nullptr), D3DERR_INVALIDCALL) << "no tangent element";
    // The clone began with texture sets 1 and 2, but UpdateSemantics renamed them to tangent and
    // binormal, so only set 0 is left.
    EXPECT_EQ(D3DXComputeTangent(bump, 1, 0, 0, TRUE, nullptr), D3DERR_INVALIDCALL) << "no texture set 1";
    EXPECT_EQ(plain->Release(), 0u);
    EXPECT_EQ(bump->Release(), 0u);
}

TEST_F(MeshTest, WrapCarriesTangentsAcrossATextureSeam)
{
    // u runs 0.75, 0, 0.25, 0.5 across the columns: the seam between the first two is a step of 0.25
    // when wrapped and a step back of 0.75 when not.
    struct Case {
        DWORD wrap;
        bool seamFollowsX;
    };
    // Wrapping is the only difference between the two passes, so a changed tangent at the seam can
    // come from nothing else.
    for (const Case c : {Case{TRUE, true}, Case{FALSE, false}}) {
        SCOPED_TRACE(c.wrap ? "wrapped" : "not wrapped");
        MakeGrid(3, 0.75f, 0.75f, true);
        ID3DXMesh* bump = BumpClone();
        ASSERT_NE(bump, nullptr);
        ASSERT_EQ(D3DXComputeTangent(bump, 0, 0, 0, c.wrap, nullptr), D3D_OK);
        TangentVertex* v = nullptr;
        ASSERT_EQ(bump->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v), D3D_OK);
        // Vertex 0 is the top left corner and touches only faces that cross the seam. Wrapped, u
        // rises by 0.25 along x and the tangent is +x; otherwise u falls by 0.75 and it points the
        // other way.
        EXPECT_EQ(bool(Near(v[0].tangent, D3DXVECTOR3(1, 0, 0))), c.seamFollowsX) << "a vertex on the seam";
        // Vertex 3 ends the top row, where u goes from 0.25 to 0.5, so wrapping makes no
        // difference.
        EXPECT_TRUE(Near(v[3].tangent, D3DXVECTOR3(1, 0, 0))) << "a vertex away from it";
        bump->UnlockVertexBuffer();
        EXPECT_EQ(bump->Release(), 0u);
        EXPECT_EQ(mesh->Release(), 0u);
        // Keeps TearDown from releasing the mesh again and lets the next pass build a new grid.
        mesh = nullptr;
    }
}

TEST_F(MeshTest, TangentsWithoutAnyTextureDirectionAreStillAFrame)
{
    // A scale of 0 gives every vertex u = 0, so the texture triangles have no area and no
    // direction for u can be derived from them.
    MakeGrid(2, 0);
    ID3DXMesh* bump = BumpClone();
    ASSERT_NE(bump, nullptr);
    ASSERT_EQ(D3DXComputeTangent(bump, 0, 0, 0, FALSE, nullptr), D3D_OK);
    TangentVertex* v = nullptr;
    ASSERT_EQ(bump->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v), D3D_OK);
    for (DWORD i = 0; i < bump->GetNumVertices(); ++i) {
        // Which way the tangent points is left open. Required are unit lengths, a tangent at right
        // angles to the normal, and a binormal at right angles to the tangent.
        EXPECT_NEAR(D3DXVec3Length(&v[i].tangent), 1, 1e-5);
        EXPECT_NEAR(D3DXVec3Length(&v[i].binormal), 1, 1e-5);
        EXPECT_NEAR(D3DXVec3Dot(&v[i].tangent, &v[i].normal), 0, 1e-5);
        EXPECT_NEAR(D3DXVec3Dot(&v[i].binormal, &v[i].tangent), 0, 1e-5);
    }
    bump->UnlockVertexBuffer();
    EXPECT_EQ(bump->Release(), 0u);
}

TEST(VertexSize, DeclarationsAreReadNoFurtherThanTheLongestLength)
{
    // Eight entries beyond the limit, and no end marker at first. Reading too far would stay
    // inside this array and show up as a larger count.
    D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH + 8];
    for (WORD i = 0; i < MAXD3DDECLLENGTH + 8; ++i)
        elements[i] = {0, WORD(4 * i), D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0};
    EXPECT_EQ(D3DXGetDeclLength(elements), UINT(MAXD3DDECLLENGTH));
    // Each element is a 4-byte float placed right after the one before, so the size is 4 times the
    // number of elements read.
    EXPECT_EQ(D3DXGetDeclVertexSize(elements, 0), 4u * MAXD3DDECLLENGTH);
    // An end marker in slot 3 leaves the elements at offsets 0, 4 and 8; the last one ends at 8 +
    // 4 = 12.
    elements[3] = D3DDECL_END();
    EXPECT_EQ(D3DXGetDeclLength(elements), 3u);
    EXPECT_EQ(D3DXGetDeclVertexSize(elements, 0), 12u);
    EXPECT_EQ(D3DXGetDeclLength(nullptr), 0u);
}

}  // namespace
