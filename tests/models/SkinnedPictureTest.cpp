// A skinned model written and read as a model entry, bound to an object's copy of its frame tree and
// drawn with a bone palette per combination: at rest it covers exactly the pixels of its unskinned
// vertices, and bent at its second bone it matches a committed reference picture.
#include "models/ANFrameNode.h"
#include "models/MeshFrame.h"
#include "models/SkinData.h"
#include "tests/models/ModelFixture.h"
#include "tests/render/ReferencePicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace tw::test {
namespace {

constexpr uint32_t kBackground = 0x182430;

// The skinned layout the system's fish use: a position, one blend weight, four palette slots, a normal
// and a texture coordinate (40 bytes).
struct SkinVertex {
    float x, y, z;
    float weight;  // of the first slot; the second takes the rest
    uint8_t slots[4];
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(SkinVertex) == 40);
constexpr DWORD kSkinFvf = D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1;

// Blends each vertex over two palette matrices; with g_iSkinBones at -1 it draws the vertices as they
// are stored.
const char kSkinEffect[] = R"(fxo 1;
parameter float4x4 g_mViewProj;
parameter float4x4 g_mSkinPalettes[20];
parameter int g_iSkinBones;
parameter float4 g_cColour;
technique Skinned {
    pass P0 {
        render ZENABLE = 1;
        render CULLMODE = 3;
        vertex %{
out vec3 vNormal;
void main()
{
    mat4 blend = mat4(1.0);
    if (g_iSkinBones >= 0) {
        ivec4 slot = ivec4(aBlendIndices + 0.5);
        blend = g_mSkinPalettes[slot.x] * aBlendWeight.x + g_mSkinPalettes[slot.y] * (1.0 - aBlendWeight.x);
    }
    vNormal = (vec4(aNormal.xyz, 0.0) * blend).xyz;
    gl_Position = vec4(aPosition.xyz, 1.0) * blend * g_mViewProj;
}
%}
        fragment %{
in vec3 vNormal;
void main()
{
    float light = 0.35 + 0.65 * max(dot(normalize(vNormal), normalize(vec3(0.5, 0.7, -0.6))), 0.0);
    twFragColor = vec4(g_cColour.rgb * light, 1.0);
}
%}
    }
}
)";

// A square bar of height 2 standing on the origin in four segments. The root bone carries the lower
// half, "B01" (at height 1) the upper half, and the ring at height 1 is shared half and half. The lower
// subset uses combination 0 (palette: root, B01), the upper one combination 1 (palette: B01, root),
// so that each subset's slots mean other bones.
class SkinnedPictureTest : public ModelFixture {
protected:
    static constexpr int kSegments = 4;

    void SetUp() override
    {
        ModelFixture::SetUp();
        ASSERT_EQ(D3DXCreateEffect(device_, kSkinEffect, sizeof kSkinEffect - 1, nullptr, nullptr, 0, nullptr, &effect_,
                                   nullptr),
                  D3D_OK);
    }

    void TearDown() override
    {
        if (effect_) {
            EXPECT_EQ(effect_->Release(), 0u);
        }
        skin_.Release();
        tree_.Release();
        ModelFixture::TearDown();
    }

    static constexpr float kHalfWidth = 0.3f;

    // Weight of the root bone at height y: 1 up to the ring below the joint, a half at the joint, 0 from
    // the ring above it.
    static float RootWeight(float y) { return std::clamp(1.5f - y, 0.0f, 1.0f); }

    // One side of a segment, from y0 up to y1.
    void AddSide(ModelNode& node, float y0, float y1, bool upper, const D3DXVECTOR3& normal, const D3DXVECTOR3& across)
    {
        const D3DXVECTOR3 out = normal * kHalfWidth, side = across * kHalfWidth;
        const D3DXVECTOR3 bottom(0, y0, 0), top(0, y1, 0);
        AddFace(node, {out - side + top, out + side + top, out + side + bottom, out - side + bottom}, normal, upper);
    }

    // A quad of corners clockwise seen from the side the normal faces.
    void AddFace(ModelNode& node, const std::array<D3DXVECTOR3, 4>& corners, const D3DXVECTOR3& normal, bool upper)
    {
        const uint16_t base = uint16_t(node.vertices.size() / sizeof(SkinVertex));
        for (int i = 0; i < 4; ++i) {
            const float w = RootWeight(corners[i].y);
            // Slot 0 is the root in the lower subset's palette and B01 in the upper one's.
            SkinVertex v = {corners[i].x, corners[i].y, corners[i].z, upper ? 1 - w : w, {0, 1, 0, 0},
                            normal.x,     normal.y,     normal.z,     float(i & 1),    float(i >> 1)};
            const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
            node.vertices.insert(node.vertices.end(), bytes, bytes + sizeof v);
        }
        for (int i : {0, 1, 2, 0, 2, 3})
            node.indices.push_back(uint16_t(base + i));
    }

    // The bar's model entry, with its skin.
    std::string Entry()
    {
        ModelNode node;
        node.name = "Bar";
        node.fvf = kSkinFvf;
        const D3DXVECTOR3 sides[4][2] = {{{0, 0, -1}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {-1, 0, 0}},
                                         {{-1, 0, 0}, {0, 0, -1}}};
        uint32_t halfway = 0;
        for (int s = 0; s < kSegments; ++s) {
            if (s == kSegments / 2)
                halfway = uint32_t(node.indices.size());
            const float y0 = 2.0f * s / kSegments, y1 = 2.0f * (s + 1) / kSegments;
            for (const auto& side : sides)
                AddSide(node, y0, y1, s >= kSegments / 2, side[0], side[1]);
        }
        const float h = kHalfWidth;
        AddFace(node, {D3DXVECTOR3(-h, 2, h), D3DXVECTOR3(h, 2, h), D3DXVECTOR3(h, 2, -h), D3DXVECTOR3(-h, 2, -h)},
                {0, 1, 0}, true);
        node.box = {{-0.3f, 0, -0.3f}, {0.3f, 2, 0.3f}};
        node.subsets = {Subset(node, 0, 0, halfway), Subset(node, 1, halfway, uint32_t(node.indices.size()))};
        node.materials = {{Material(0xFFE08040, D3DCULL_CCW, false), ""}, {Material(0xFF40B0C0, D3DCULL_CCW, false), ""}};
        ModelNode joint;
        joint.name = "B01";
        D3DXMatrixTranslation(&joint.matrix, 0, 1, 0);
        node.children.push_back(joint);

        MakeSkin(node);
        node.skin = &skin_;
        std::unique_ptr<Blob> entry(WriteModelEntry(node));
        return BytesOf(entry.get());
    }

    static MeshSubset Subset(const ModelNode& node, uint32_t material, uint32_t first, uint32_t end)
    {
        MeshSubset s = SubsetOf(node, material, first, end);
        s.minVertex = 0;
        s.vertexCount = uint32_t(node.vertices.size() / sizeof(SkinVertex));
        return s;
    }

    // Bones "Scene_Root" and "B01" with their bind and offset matrices and the influences of the
    // vertices, and the two combinations.
    void MakeSkin(const ModelNode& node)
    {
        const DWORD vertices = DWORD(node.vertices.size() / sizeof(SkinVertex));
        ID3DXSkinInfo* info = nullptr;
        ASSERT_EQ(D3DXCreateSkinInfoFVF(vertices, kSkinFvf, 2, &info), D3D_OK);
        info->SetBoneName(0, "Scene_Root");
        info->SetBoneName(1, "B01");
        D3DXMATRIX identity, bind, offset;
        D3DXMatrixIdentity(&identity);
        D3DXMatrixTranslation(&bind, 0, 1, 0);
        D3DXMatrixTranslation(&offset, 0, -1, 0);
        info->SetBoneOffsetMatrix(0, &identity);
        info->SetBoneOffsetMatrix(1, &offset);
        std::vector<DWORD> lists[2];
        std::vector<float> weights[2];
        const auto* v = reinterpret_cast<const SkinVertex*>(node.vertices.data());
        for (DWORD i = 0; i < vertices; ++i) {
            const float w = RootWeight(v[i].y);
            for (int bone = 0; bone < 2; ++bone)
                if ((bone == 0 ? w : 1 - w) > 0) {
                    lists[bone].push_back(i);
                    weights[bone].push_back(bone == 0 ? w : 1 - w);
                }
        }
        for (int bone = 0; bone < 2; ++bone)
            info->SetBoneInfluence(DWORD(bone), DWORD(lists[bone].size()), lists[bone].data(), weights[bone].data());
        ASSERT_TRUE(skin_.SetSkinInfo(info));
        info->Release();
        skin_.vertexCount = vertices;
        skin_.maxInfluences = 2;
        skin_.bindMatrices[1] = bind;
        skin_.ComputeBindBox();

        ID3DXBuffer* table = nullptr;
        ASSERT_EQ(D3DXCreateBuffer(2 * sizeof(D3DXBONECOMBINATION) + 2 * 2 * 4, &table), D3D_OK);
        auto* records = static_cast<D3DXBONECOMBINATION*>(table->GetBufferPointer());
        const uint32_t faces = uint32_t(node.indices.size() / 3);
        records[0] = {0, 0, faces / 2, 0, vertices, nullptr};
        records[1] = {1, faces / 2, faces / 2, 0, vertices, nullptr};
        const DWORD ids[4] = {0, 1, 1, 0};
        std::memcpy(records + 2, ids, sizeof ids);
        ASSERT_TRUE(skin_.SetCombinations(table, 2));
        table->Release();
    }

    // The frame-tree copy posed with B01 turned about z by angle at its joint, combined from the root
    // as the skinned bodies do, and its matrices bound to the skin's bones.
    void Pose(MeshFrame& model, float angle)
    {
        tree_.CopyTree(&model);
        ANFrameNode* joint = tree_.FindByName("B01");
        ASSERT_NE(joint, nullptr);
        D3DXMATRIX turn;
        joint->matrix = *D3DXMatrixRotationZ(&turn, angle) * joint->matrix;
        joint->matrix *= tree_.matrix;
        ASSERT_TRUE(model.skin->BindFrames(&tree_, pointers_));
    }

    // Every subset with its combination's palette (skinned) or as stored (not).
    void Draw(MeshFrame& model, bool skinned)
    {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000 | kBackground, 1.f, 0),
                  D3D_OK);
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(1.8f, 2.0f, -3.8f), at(0.3f, 1.0f, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.8f, float(kWidth) / kHeight, 0.5f, 20.f);
        const D3DXMATRIX viewProjection = view * projection;
        ASSERT_EQ(effect_->SetTechnique(effect_->GetTechniqueByName("Skinned")), D3D_OK);
        effect_->SetMatrix(Parameter("g_mViewProj"), &viewProjection);
        effect_->SetInt(Parameter("g_iSkinBones"), skinned ? int(model.skin->maxInfluences) - 1 : -1);
        model.BindStreams();
        UINT passes = 0;
        for (UINT subset = 0; subset < model.SubsetCount(); ++subset) {
            D3DXMATRIX palette[SkinData::kMaxPalette];
            const uint32_t filled = model.skin->FillPalette(subset, pointers_, palette);
            ASSERT_EQ(filled, 2u);
            effect_->SetMatrixArray(Parameter("g_mSkinPalettes"), palette, filled);
            const D3DCOLORVALUE& c = model.SubsetMaterial(subset).material.Diffuse;
            const D3DXVECTOR4 colour(c.r, c.g, c.b, 1);
            effect_->SetVector(Parameter("g_cColour"), &colour);
            ASSERT_EQ(effect_->Begin(&passes, 0), D3D_OK);
            ASSERT_EQ(effect_->BeginPass(0), D3D_OK);
            model.DrawSubsetRange(subset);
            effect_->EndPass();
            effect_->End();
        }
        ReadBack();
    }

    D3DXHANDLE Parameter(const char* name) { return effect_->GetParameterByName(nullptr, name); }

    ID3DXEffect* effect_ = nullptr;
    SkinData skin_;
    ANFrameNode tree_;
    D3DXMATRIX* pointers_[2] = {};
};

TEST_F(SkinnedPictureTest, AtRestItMatchesTheUnskinnedMeshAndBentItMatchesItsPicture)
{
    std::unique_ptr<MeshFrame> model = Read(Entry());
    ASSERT_TRUE(model);
    ASSERT_TRUE(model->skin);
    EXPECT_EQ(model->skin->bonePointers[0], &model->localMatrix) << "bound to the model's own frames";

    Pose(*model, 0);
    Draw(*model, false);
    const std::vector<uint32_t> unskinned = pixels_;
    Draw(*model, true);
    int differing = 0;
    for (size_t i = 0; i < pixels_.size(); ++i)
        differing += !ColourNear(pixels_[i], unskinned[i], 2);
    EXPECT_EQ(differing, 0) << "the rest pose's palettes are the identity";

    Pose(*model, -0.6f);
    Draw(*model, true);
    EXPECT_TRUE(MatchesReference(pixels_, kWidth, kHeight,
                                 std::string(TW_SOURCE_DIR) + "/tests/models/reference/SkinnedBar.tga", kBackground));
}

}  // namespace
}  // namespace tw::test
