// Meshes and frame trees: draw order, subset boxes, copies, drawing on the device and picking.
#include "models/ANTiming.h"
#include "models/MeshCache.h"
#include "models/VertexDeclInfo.h"
#include "platform/d3dx9/mesh.h"
#include "render/DeviceTexture.h"
#include "render/TextureCache.h"
#include "tests/models/ModelFixture.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tw::test {
namespace {

class MeshTest : public ModelFixture {
protected:
    // A model of one quad per entry, each quad a subset with its own material; quad i lies in the
    // plane z = i (or zs[i]), facing -z, over [-1, 1] x [-1, 1].
    std::unique_ptr<MeshFrame> Quads(const std::vector<MeshMaterial>& materials, std::vector<uint32_t> materialOf = {},
                                     std::vector<float> zs = {})
    {
        ModelNode node;
        for (size_t i = 0; i < materials.size(); ++i) {
            const float z = zs.empty() ? float(i) : zs[i];
            const uint32_t first = AddQuad(node, {-1, 1, z}, {1, 1, z}, {1, -1, z}, {-1, -1, z}, {0, 0, -1});
            node.subsets.push_back(SubsetOf(node, materialOf.empty() ? uint32_t(i) : materialOf[i], first, first + 6));
            node.materials.push_back({materials[i], ""});
        }
        BoxFromVertices(node);
        return Read(EntryOf(node));
    }

    static std::string EntryOf(const ModelNode& node)
    {
        std::unique_ptr<Blob> entry(WriteModelEntry(node));
        return BytesOf(entry.get());
    }
};

TEST_F(MeshTest, DrawOrderPutsTranslucentShownSubsetsLast)
{
    const MeshMaterial opaque = Material(0xFFFFFFFF, D3DCULL_CCW, false);
    const MeshMaterial glass = Material(0x80FFFFFF, D3DCULL_NONE, true);
    const MeshMaterial hiddenGlass = Material(0x80FFFFFF, 0, true);
    struct Case {
        const char* what;
        std::vector<MeshMaterial> materials;
        std::vector<uint32_t> materialOf;
        std::vector<uint32_t> order;
        uint32_t alpha;
    } cases[] = {
        {"all opaque", {opaque, opaque}, {}, {0, 1}, 0},
        {"translucent first in the file", {glass, opaque, glass, opaque}, {}, {1, 3, 0, 2}, 2},
        {"a hidden translucent subset counts as opaque", {hiddenGlass, glass}, {}, {0, 1}, 1},
        {"a material index out of range counts as opaque", {glass, glass}, {0, 7}, {1, 0}, 1},
        {"all translucent", {glass, glass}, {}, {0, 1}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto mesh = Quads(c.materials, c.materialOf);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->drawOrder, c.order);
        EXPECT_EQ(mesh->alphaSubsetCount, c.alpha);
    }
}

TEST_F(MeshTest, OutOfRangeMaterialsDrawWithADefault)
{
    auto mesh = Quads({Material(0xFF00FF00, D3DCULL_CW, false)}, {3});
    ASSERT_NE(mesh, nullptr);
    const MeshMaterial& m = mesh->SubsetMaterial(0);
    EXPECT_EQ(m.cullMode, D3DCULL_CCW);
    EXPECT_EQ(m.alphaFlag, 0);
    EXPECT_FLOAT_EQ(m.material.Diffuse.r, 1.f);
    EXPECT_EQ(mesh->ApplySubsetMaterial(0), 3u);
    DWORD cull = 0;
    device_->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
    EXPECT_EQ(&mesh->SubsetMaterial(9), &m) << "a subset out of range too";
}

TEST_F(MeshTest, SubsetBoxesComeFromTheVerticesEachSubsetUses)
{
    auto two = Quads({Material(0xFFFFFFFF, D3DCULL_CCW, false), Material(0xFFFFFFFF, D3DCULL_CCW, false)});
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->subsetBoxes.size(), 2u);
    EXPECT_TRUE(Near(two->subsetBoxes[1].min, D3DXVECTOR3(-1, -1, 1)));
    EXPECT_TRUE(Near(two->subsetBoxes[1].max, D3DXVECTOR3(1, 1, 1)));

    // One subset takes the mesh box, whatever the vertices say; a subset without triangles a zero box.
    ModelNode node;
    AddQuad(node, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {0, 0, -1});
    node.subsets = {SubsetOf(node, 0, 0, 6)};
    node.box = {{-5, -5, -5}, {5, 5, 5}};
    auto one = Read(EntryOf(node));
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->subsetBoxes.size(), 1u);
    EXPECT_TRUE(Near(one->subsetBoxes[0].max, D3DXVECTOR3(5, 5, 5)));
    node.subsets.push_back(SubsetOf(node, 0, 6, 6));
    auto empty = Read(EntryOf(node));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(Near(empty->subsetBoxes[1].min, D3DXVECTOR3(0, 0, 0)));
    EXPECT_TRUE(Near(empty->subsetBoxes[1].max, D3DXVECTOR3(0, 0, 0)));
}

TEST_F(MeshTest, ASubsetFacesUpWhenANormalTurnedIntoTheWorldPointsUp)
{
    // Subset 0 faces -z (a pane), subset 1 faces up with one vertex, subset 2 down.
    ModelNode node;
    const uint32_t pane = AddQuad(node, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {0, 0, -1});
    const uint32_t tilted = AddQuad(node, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}, {0, 0, -1});
    Vertex leaning;
    uint8_t* last = node.vertices.data() + node.vertices.size() - sizeof leaning;
    std::memcpy(&leaning, last, sizeof leaning);
    leaning.ny = 1.f, leaning.nz = 0.f;
    std::memcpy(last, &leaning, sizeof leaning);
    const uint32_t floor = AddQuad(node, {-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, -1, 0});
    node.subsets = {SubsetOf(node, 0, pane, pane + 6), SubsetOf(node, 0, tilted, tilted + 6),
                    SubsetOf(node, 0, floor, floor + 6)};
    node.materials.push_back({Material(0xFFFFFFFF, D3DCULL_CCW, false), ""});
    BoxFromVertices(node);
    auto mesh = Read(EntryOf(node));
    ASSERT_NE(mesh, nullptr);
    D3DXMATRIX identity, turned, inverse;
    D3DXMatrixIdentity(&identity);
    EXPECT_FALSE(mesh->SubsetFacesUp(0, identity));
    EXPECT_TRUE(mesh->SubsetFacesUp(1, identity));
    EXPECT_FALSE(mesh->SubsetFacesUp(2, identity));
    // Stretched along z, then tipped a quarter turn about x (z to -y, y to z): the pane's -z normal
    // points up, the floor's down one sideways.
    const D3DXMATRIX stretch(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1);
    const D3DXMATRIX tip(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
    D3DXMatrixMultiply(&turned, &stretch, &tip);
    D3DXMatrixInverse(&inverse, nullptr, &turned);
    EXPECT_TRUE(mesh->SubsetFacesUp(0, inverse));
    EXPECT_FALSE(mesh->SubsetFacesUp(2, inverse));
    EXPECT_TRUE(mesh->SubsetFacesUp(7, identity)) << "a subset out of range might face up";
}

TEST_F(MeshTest, PickingHonoursCullingAndFindsTheNearestSubset)
{
    struct Case {
        const char* what;
        uint8_t cull;
        D3DXVECTOR3 origin, direction;
        bool hits;
        int face;
        float distance;
    } cases[] = {
        {"front face, culled", D3DCULL_CCW, {0.2f, 0.3f, -5}, {0, 0, 1}, true, 0, 5},
        {"seen from behind, culled", D3DCULL_CCW, {0.2f, 0.3f, 5}, {0, 0, -1}, false, 0, 0},
        {"seen from behind, not culled", D3DCULL_NONE, {0.2f, 0.3f, 5}, {0, 0, -1}, true, 2, 4},
        {"seen from behind, clockwise culling", D3DCULL_CW, {-0.5f, -0.5f, 5}, {0, 0, -1}, true, 3, 4},
        {"hidden subsets are never picked", 0, {0.2f, 0.3f, -5}, {0, 0, 1}, false, 0, 0},
        {"beside the quads", D3DCULL_NONE, {3, 0, -5}, {0, 0, 1}, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto mesh = Quads({Material(0xFFFFFFFF, c.cull, false), Material(0xFFFFFFFF, c.cull, false)});
        ASSERT_NE(mesh, nullptr);
        const Ray ray = {c.origin, c.direction};
        EXPECT_EQ(mesh->PickSubsets(ray, nullptr), c.hits);
        MeshHit hit;
        EXPECT_EQ(mesh->PickSubsets(ray, &hit), c.hits);
        if (c.hits) {
            EXPECT_EQ(hit.faceIndex, c.face) << "the triangle's index in the whole index buffer";
            EXPECT_NEAR(hit.distance, c.distance, 1e-5f);
        } else {
            EXPECT_EQ(hit.faceIndex, -1) << "a miss leaves the record empty";
        }
    }
}

TEST_F(MeshTest, PickTreeSearchesChildrenInWorldSpace)
{
    // A root quad at the origin and a child quad moved to x = 5 by its matrix, under a parent matrix
    // that lifts everything by 10.
    ModelNode root;
    AddQuad(root, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {0, 0, -1});
    root.subsets = {SubsetOf(root, 0, 0, 6)};
    root.materials = {{Material(0xFFFFFFFF, D3DCULL_CCW, false), ""}};
    BoxFromVertices(root);
    ModelNode child = root;
    D3DXMatrixTranslation(&child.matrix, 5, 0, -1);
    root.box.max.x = 7;  // the root's box holds the child
    root.children.push_back(child);
    auto model = Read(EntryOf(root));
    ASSERT_NE(model, nullptr);
    D3DXMATRIX lift;
    D3DXMatrixTranslation(&lift, 0, 10, 0);

    PickResult result;
    const Ray toChild = {D3DXVECTOR3(5.5f, 10.5f, -10), D3DXVECTOR3(0, 0, 1)};
    ASSERT_TRUE(model->PickTree(toChild, false, &lift, &result));
    EXPECT_EQ(result.frame, model->firstChild.get());
    EXPECT_EQ(result.root, model.get());
    EXPECT_TRUE(Near(result.hit.point, D3DXVECTOR3(5.5f, 10.5f, -1)));
    EXPECT_NEAR(result.hit.distance, 9, 1e-5f);
    // The root is farther along the same result: nothing changes, and nothing was stored.
    const Ray toRoot = {D3DXVECTOR3(0, 10, -20), D3DXVECTOR3(0, 0, 1)};
    EXPECT_FALSE(model->PickTree(toRoot, false, &lift, &result));
    EXPECT_EQ(result.frame, model->firstChild.get());
    PickResult fresh;
    ASSERT_TRUE(model->PickTree(toRoot, false, &lift, &fresh));
    EXPECT_EQ(fresh.frame, model.get());
    EXPECT_TRUE(model->PickTree(toRoot, false, &lift, nullptr));

    // With only boxes, the box's face counts; a still model's root box that the ray misses ends the
    // search, while a model with a timing record (it may move out of its box) goes on to its children.
    PickResult box;
    const Ray overBox = {D3DXVECTOR3(6.5f, 10, -10), D3DXVECTOR3(0, 0, 1)};
    ASSERT_TRUE(model->PickTree(overBox, true, &lift, &box));
    EXPECT_NEAR(box.hit.distance, 10, 1e-5f);
    model->box.max.x = 1;
    EXPECT_FALSE(model->PickTree(toChild, false, &lift, nullptr));
    model->SetTiming(new ANTiming());
    EXPECT_TRUE(model->PickTree(toChild, false, &lift, nullptr));
    EXPECT_EQ(model->firstChild->timing, model->timing) << "the tree shares the root's record";
}

TEST_F(MeshTest, CopiesShareBuffersAndHoldTheirOwnTextures)
{
    auto mesh = Quads({Material(0xFFFFFFFF, D3DCULL_CCW, false)});
    ASSERT_NE(mesh, nullptr);
    DeviceTexture* texture = new DeviceTexture();
    texture->SetName("shared.dds");
    g_TextureCache.PushFront(texture);
    mesh->SetMaterialTexture(0, texture);
    mesh->SetMaterialTexture(5, texture);
    EXPECT_EQ(texture->refCount, 2);
    {
        MeshFrame copy(*mesh);
        EXPECT_EQ(copy.vertexBuffers.VertexBuffer(0), mesh->vertexBuffers.VertexBuffer(0));
        EXPECT_EQ(copy.indexBuffers.IndexBuffer(0), mesh->indexBuffers.IndexBuffer(0));
        EXPECT_EQ(copy.drawOrder, mesh->drawOrder);
        EXPECT_EQ(texture->refCount, 3);
    }
    EXPECT_EQ(texture->refCount, 2) << "the copy gave its reference back";
    IDirect3DVertexBuffer9* buffer = mesh->vertexBuffers.VertexBuffer(0);
    buffer->AddRef();
    EXPECT_EQ(buffer->Release(), 1u) << "the copy's buffer reference went with it";
}

TEST_F(MeshTest, DrawShowsOpaqueThenBlendedSubsetsAndNeverHiddenOnes)
{
    // Seen from the front through an orthographic camera: a translucent red quad first in the file
    // (z = 0) before an opaque green one (z = 1); a blue one nearest of all, hidden (cull byte 0). Drawn
    // in file order the red quad would hide the green one through the depth test.
    auto mesh = Quads({Material(0x80FF0000, D3DCULL_CCW, true), Material(0xFF00FF00, D3DCULL_CCW, false),
                       Material(0xFF0000FF, 0, false)},
                      {}, {0, 1, -1});
    ASSERT_NE(mesh, nullptr);
    D3DXMATRIX identity, projection;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixScaling(&projection, 0.5f, 0.5f, 0.1f);
    projection._43 = 0.5f;
    device_->SetTransform(D3DTS_WORLD, &identity);
    device_->SetTransform(D3DTS_VIEW, &identity);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    // Unlit but for the ambient term, so each quad shows its material's colour.
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    device_->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    device_->SetRenderState(D3DRS_ZENABLE, TRUE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0), D3D_OK);
    mesh->Draw(true);
    ReadBack();
    const D3DCOLOR centre = Pixel(kWidth / 2, kHeight / 2) | 0xFF000000;  // the colour, not what alpha became
    EXPECT_TRUE(ColourNear(centre, 0xFF807F00, 3)) << std::hex << centre << ": red blended over green, no blue";
    DWORD blending = 1;
    device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &blending);
    EXPECT_EQ(blending, DWORD(FALSE)) << "blending ends with the alpha pass";
}

TEST_F(MeshTest, D3DXMeshesCarryTheSubsetsAsAttributeRanges)
{
    auto mesh = Quads({Material(0xFFFFFFFF, D3DCULL_CCW, false), Material(0xFFFFFFFF, D3DCULL_CCW, false)});
    ASSERT_NE(mesh, nullptr);
    ID3DXMesh* d3dx = mesh->CreateD3DXMesh(0, D3DXMESH_MANAGED, false);
    ASSERT_NE(d3dx, nullptr);
    EXPECT_EQ(d3dx->GetNumFaces(), 4u);
    EXPECT_EQ(d3dx->GetNumVertices(), 8u);
    EXPECT_EQ(d3dx->GetFVF(), mesh->fvf);
    D3DXATTRIBUTERANGE ranges[2] = {};
    DWORD count = 2;
    ASSERT_EQ(d3dx->GetAttributeTable(ranges, &count), D3D_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(ranges[1].AttribId, 1u);
    EXPECT_EQ(ranges[1].FaceStart, 2u);
    EXPECT_EQ(ranges[1].FaceCount, 2u);
    EXPECT_EQ(ranges[1].VertexStart, 4u);
    EXPECT_EQ(ranges[1].VertexCount, 4u);
    d3dx->Release();
    // In another format the vertices are converted and the rest follows.
    ID3DXMesh* wide = mesh->CreateD3DXMesh(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2, D3DXMESH_MANAGED, false);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->GetNumBytesPerVertex(), 40u);
    count = 0;
    wide->GetAttributeTable(nullptr, &count);
    EXPECT_EQ(count, 2u);
    wide->Release();
}

TEST_F(MeshTest, ConvertWithTangentsRewritesTheMasterVerticesInPlace)
{
    auto mesh = Quads({Material(0xFFFFFFFF, D3DCULL_CCW, false)});
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->ConvertWithTangents(mesh->fvf, nullptr)) << "nothing to do";
    // The scene objects' layout: position, normal, texture coordinates, tangent and binormal.
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2);
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},  {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}, {0, 32, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
        {0, 44, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_BINORMAL, 0}, D3DDECL_END()};
    const D3DVERTEXELEMENT9 tooShort[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexBuffer9* before = mesh->vertexBuffers.VertexBuffer(0);
    EXPECT_FALSE(mesh->ConvertWithTangents(fvf, tooShort));
    EXPECT_EQ(mesh->vertexBuffers.VertexBuffer(0), before) << "a failure leaves the mesh as it was";
    EXPECT_EQ(mesh->stride, sizeof(Vertex));

    ASSERT_TRUE(mesh->ConvertWithTangents(fvf, elements));
    EXPECT_EQ(mesh->fvf, fvf);
    EXPECT_EQ(mesh->stride, 56u);
    ASSERT_NE(mesh->declarations.Declaration(0), nullptr);
    VertexDeclInfo info;
    info.InitFromDeclaration(mesh->declarations.Declaration(0));
    ASSERT_NE(info.tangent, nullptr);
    struct Wide {
        float p[3], n[3], uv[2], tangent[3], binormal[3];
    };
    auto* v = static_cast<const Wide*>(mesh->vertexBuffers.LockVertexBuffer(D3DLOCK_READONLY));
    ASSERT_NE(v, nullptr);
    // u grows along +x and v downwards (-y) over the quad.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Near(v[i].tangent, D3DXVECTOR3(1, 0, 0), 3, 1e-4f)) << i;
        EXPECT_TRUE(Near(v[i].binormal, D3DXVECTOR3(0, -1, 0), 3, 1e-4f)) << i;
        EXPECT_FLOAT_EQ(v[i].n[2], -1);
    }
    mesh->vertexBuffers.UnlockVertexBuffer(false);
    EXPECT_EQ(mesh->NormalOffset(), 12u);
}

}  // namespace
}  // namespace tw::test
