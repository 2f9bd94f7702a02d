// A skinned model written and read back: its skin bound to the model's frames draws through the
// shared palette. At rest it matches the mesh drawn unskinned; with its second bone turned it bends
// at the joint, as the reference picture shows.
#include "models/MeshCache.h"
#include "models/SkinData.h"
#include "render/ModelEffect.h"
#include "render/SharedEffect.h"
#include "tests/models/ModelFixture.h"
#include "tests/render/ReferencePicture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tw::test {
namespace {

constexpr uint32_t kBackground = 0x101828;

// Position, the first bone's weight, two bone indices (UBYTE4), normal.
struct SkinnedVertex {
    float x, y, z;
    float weight;
    uint8_t bones[4];
    float nx, ny, nz;
};
constexpr DWORD kSkinnedFvf = D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL;
static_assert(sizeof(SkinnedVertex) == 32);

class SkinnedPictureTest : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        ASSERT_TRUE(LoadShared());
        folder_.Write("Shader/SkinnedTest.fxo", TempFolder::Read(TW_SKINNED_TEST_EFFECT));
        ASSERT_TRUE(LoadModelEffect(effect_, "SkinnedTest", false, 0));
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        SetScene(D3DXVECTOR3(1.2f, 1.6f, -4.2f), D3DXVECTOR3(0, 1.1f, 0), 0.9f, world);
        model_ = Read(Entry());
        ASSERT_NE(model_, nullptr);
    }

    void TearDown() override
    {
        model_.reset();
        effect_.Release();
        ModelFixture::TearDown();
    }

    // A bar two units tall of two boxes; the root bone holds the lower one, bone "B01" (a child frame
    // at y = 1) the upper one, and the vertices of the joint are shared half and half.
    static std::string Entry()
    {
        ModelNode shape;
        AddBox(shape, {-0.25f, 0, -0.25f}, {0.25f, 1, 0.25f});
        AddBox(shape, {-0.25f, 1, -0.25f}, {0.25f, 2, 0.25f});
        ModelNode node;
        node.name = "Bar";
        node.fvf = kSkinnedFvf;
        node.indices = shape.indices;
        const auto* v = reinterpret_cast<const Vertex*>(shape.vertices.data());
        for (size_t i = 0; i < shape.vertices.size() / sizeof(Vertex); ++i) {
            const float weight = v[i].y < 0.5f ? 1.f : v[i].y > 1.5f ? 0.f : 0.5f;
            const SkinnedVertex s = {v[i].x, v[i].y, v[i].z, weight, {0, 1, 0, 0}, v[i].nx, v[i].ny, v[i].nz};
            const auto* bytes = reinterpret_cast<const uint8_t*>(&s);
            node.vertices.insert(node.vertices.end(), bytes, bytes + sizeof s);
        }
        node.box = {{-0.25f, 0, -0.25f}, {0.25f, 2, 0.25f}};
        node.subsets = {SubsetOf(shape, 0, 0, uint32_t(shape.indices.size()))};
        node.materials = {{Material(0xFFFFFFFF, D3DCULL_CCW, false), ""}};

        const DWORD vertexCount = DWORD(node.vertices.size() / sizeof(SkinnedVertex));
        ID3DXSkinInfo* info = nullptr;
        EXPECT_EQ(D3DXCreateSkinInfoFVF(vertexCount, kSkinnedFvf, 2, &info), D3D_OK);
        std::vector<DWORD> lower, upper;
        std::vector<float> lowerWeights, upperWeights;
        for (DWORD i = 0; i < vertexCount; ++i) {
            const float w = reinterpret_cast<const SkinnedVertex*>(node.vertices.data())[i].weight;
            if (w > 0)
                lower.push_back(i), lowerWeights.push_back(w);
            if (w < 1)
                upper.push_back(i), upperWeights.push_back(1 - w);
        }
        D3DXMATRIX identity, offset;
        D3DXMatrixIdentity(&identity);
        D3DXMatrixTranslation(&offset, 0, -1, 0);
        info->SetBoneName(0, "Scene_Root");
        info->SetBoneOffsetMatrix(0, &identity);
        info->SetBoneInfluence(0, DWORD(lower.size()), lower.data(), lowerWeights.data());
        info->SetBoneName(1, "B01");
        info->SetBoneOffsetMatrix(1, &offset);
        info->SetBoneInfluence(1, DWORD(upper.size()), upper.data(), upperWeights.data());
        SkinData skin;
        EXPECT_TRUE(skin.SetSkinInfo(info));
        info->Release();
        skin.vertexCount = vertexCount;
        skin.maxInfluences = 2;
        D3DXMatrixTranslation(&skin.bindMatrices[1], 0, 1, 0);
        ID3DXBuffer* table = nullptr;
        EXPECT_EQ(D3DXCreateBuffer(sizeof(D3DXBONECOMBINATION) + 2 * 4, &table), D3D_OK);
        auto* record = static_cast<D3DXBONECOMBINATION*>(table->GetBufferPointer());
        *record = {0, 0, DWORD(node.indices.size() / 3), 0, vertexCount, nullptr};
        const uint32_t ids[2] = {0, 1};
        std::memcpy(record + 1, ids, sizeof ids);
        EXPECT_TRUE(skin.SetCombinations(table, 1));
        table->Release();
        node.skin = &skin;

        ModelNode bone;
        bone.name = "B01";
        D3DXMatrixTranslation(&bone.matrix, 0, 1, 0);
        node.children.push_back(bone);
        std::unique_ptr<Blob> entry(WriteModelEntry(node));
        return BytesOf(entry.get());
    }

    // Every combination with its palette: from the skin, or the identity for the mesh unskinned.
    void Draw(bool skinned)
    {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000 | kBackground, 1.f, 0),
                  D3D_OK);
        const SkinData& skin = *model_->skin;
        ID3DXEffect* effect = effect_.CurrentEffect();
        ID3DXEffect* shared = g_SharedEffect.CurrentEffect();
        ASSERT_NE(effect, nullptr);
        model_->BindStreams();
        for (uint32_t c = 0; c < skin.combinationCount; ++c) {
            D3DXMATRIX palette[SkinData::kMaxPalette];
            uint32_t filled = skin.FillPalette(c, nullptr, palette);
            ASSERT_EQ(filled, 2u);
            if (!skinned)
                for (uint32_t i = 0; i < filled; ++i)
                    D3DXMatrixIdentity(&palette[i]);
            shared->SetMatrixArray(g_SharedEffect.Handle(kSharedSkinPalettes), palette, filled);
            shared->SetInt(g_SharedEffect.Handle(kSharedSkinBones), int(skin.maxInfluences) - 1);
            UINT passes = 0;
            ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
            for (UINT p = 0; p < passes; ++p) {
                ASSERT_EQ(effect->BeginPass(p), D3D_OK);
                model_->ApplySubsetCull(skin.Combination(c)->AttribId);
                model_->DrawSubsetRange(skin.Combination(c)->AttribId);
                ASSERT_EQ(effect->EndPass(), D3D_OK);
            }
            ASSERT_EQ(effect->End(), D3D_OK);
        }
        ReadBack();
    }

    EffectFile effect_;
    std::unique_ptr<MeshFrame> model_;
};

TEST_F(SkinnedPictureTest, AtRestTheSkinnedModelMatchesItsMeshUnskinned)
{
    ASSERT_EQ(model_->skin->bonePointers[0], &model_->localMatrix);
    ASSERT_EQ(model_->skin->bonePointers[1], &model_->firstChild->localMatrix);
    Draw(false);
    const std::vector<uint32_t> unskinned = pixels_;
    Draw(true);
    int differing = 0;
    for (size_t i = 0; i < pixels_.size(); ++i)
        differing += !ColourNear(pixels_[i], unskinned[i], 1);
    EXPECT_EQ(differing, 0);
}

TEST_F(SkinnedPictureTest, TurningTheSecondBoneBendsTheModelAtTheJoint)
{
    Draw(true);
    const std::vector<uint32_t> rest = pixels_;
    D3DXMATRIX turn, at;
    D3DXMatrixRotationZ(&turn, -0.7f);
    D3DXMatrixTranslation(&at, 0, 1, 0);
    D3DXMatrixMultiply(&model_->firstChild->localMatrix, &turn, &at);
    Draw(true);
    EXPECT_TRUE(MatchesReference(pixels_, kWidth, kHeight,
                                 std::string(TW_SOURCE_DIR) + "/tests/models/reference/Skinned_Bent.tga", kBackground));
    // The foot stands where it stood; the top has moved aside.
    auto covered = [](const std::vector<uint32_t>& p, int x, int y) {
        return (p[size_t(y) * kWidth + size_t(x)] & 0xFFFFFF) != kBackground;
    };
    int footChanged = 0, topChanged = 0;
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x)
            (y > int(kHeight) * 2 / 3 ? footChanged : topChanged) += covered(rest, x, y) != covered(pixels_, x, y);
    EXPECT_LE(footChanged, 20);
    EXPECT_GT(topChanged, 200);
}

}  // namespace
}  // namespace tw::test
