// A written model drawn through the model effect in its draw order: a checker-textured box on a sand
// floor, half of it seen through a tinted glass pane that comes first in the file. Compared with a committed
// reference picture.
#include "core/PackFile.h"
#include "models/MeshCache.h"
#include "render/DeviceTexture.h"
#include "render/ModelEffect.h"
#include "render/SharedEffect.h"
#include "tests/models/ModelFixture.h"
#include "tests/render/ReferencePicture.h"

#include "ImageWriters.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

// RGB without alpha; Clear adds the opaque top byte, and the picture comparison takes the value as
// it is.
constexpr uint32_t kBackground = 0x101828;

class ModelPictureTest : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        // A failed ASSERT here skips the test body, but TearDown still runs, so it must cope with
        // an effect that was not loaded.
        ASSERT_TRUE(LoadShared());
        ASSERT_TRUE(LoadModelEffect(effect_, "ANModel", false, 0));
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        SetScene(D3DXVECTOR3(2.2f, 2.4f, -5.2f), D3DXVECTOR3(0, 0.1f, 0), 0.8f, world);
    }

    void TearDown() override
    {
        // The effect goes first, while the device it was loaded on is still set up.
        effect_.Release();
        ModelFixture::TearDown();
    }

    // The model's archive: its entry, a checker for the box and a tinted, translucent glass.
    std::string Archive()
    {
        ModelNode node;
        node.name = "Display";
        // The pane at z = -1.4 stands in front of the box's face at z = -0.7 and spans x up to
        // 0.1, so it covers only part of that face.
        const uint32_t glass = AddQuad(node, {-1.4f, 1.1f, -1.4f}, {0.1f, 1.1f, -1.4f}, {0.1f, -0.5f, -1.4f},
                                       {-1.4f, -0.5f, -1.4f}, {0, 0, -1});
        // AddBox returns no index, so its start is read beforehand. Glass starts at 0, the box at
        // 6 and the floor at 6 + 36 = 42.
        const uint32_t box = uint32_t(node.indices.size());
        AddBox(node, {-0.7f, -0.8f, -0.7f}, {0.7f, 0.6f, 0.7f});
        const uint32_t floor = AddQuad(node, {-2.5f, -0.8f, 2.5f}, {2.5f, -0.8f, 2.5f}, {2.5f, -0.8f, -2.5f},
                                       {-2.5f, -0.8f, -2.5f}, {0, 1, 0});
        BoxFromVertices(node);
        // File order is glass, box, floor, but their materials are 1, 0, 2. Subset and material
        // numbers differ on purpose for the first two, so a lookup that mixes them up shows in the
        // picture.
        node.subsets = {SubsetOf(node, 1, glass, box), SubsetOf(node, 0, box, floor),
                        SubsetOf(node, 2, floor, floor + 6)};
        // The texture names must match the archive entry names below. The glass alone is drawn
        // from both sides and flagged translucent.
        node.materials = {{Material(0xFFFFFFFF, D3DCULL_CCW, false), "checker.tga"},
                          {Material(0xFFFFFFFF, D3DCULL_NONE, true), "glass.tga"},
                          {Material(0xFFFFFFFF, D3DCULL_CCW, false), "sand.tga"}};
        // Pixel counts must fit the sizes written below: 16 for 4 x 4. The glass has a top byte of
        // 0x70, about 0.44 as alpha, and is the one texture written with 32 bits to keep it.
        const Pixels checker = CheckerTexels(), glassPixels(16, 0x7050C8C0u), sand(16, 0xFF9C8A6Au);
        std::unique_ptr<Blob> entry(WriteModelEntry(node));
        return ArchiveBytes({{"m8", BytesOf(entry.get())},
                             {"checker.tga", WriteTga(checker, 8, 8, TgaKind::TrueColour, 24, 0, false, true, false)},
                             {"glass.tga", WriteTga(glassPixels, 4, 4, TgaKind::TrueColour, 32, 8, false, true, false)},
                             {"sand.tga", WriteTga(sand, 4, 4, TgaKind::TrueColour, 24, 0, false, true, false)}},
                            "Display");
    }

    // Every subset in draw order through the effect, the translucent ones blended.
    void DrawModel(MeshFrame& model)
    {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000 | kBackground, 1.f, 0),
                  D3D_OK);
        // The technique is selected before CurrentEffect is asked for the effect to draw with.
        effect_.SelectTechnique(kModelTechniquePS20, true);
        ID3DXEffect* effect = effect_.CurrentEffect();
        ASSERT_NE(effect, nullptr);
        // Once is enough, since the subsets are ranges of the same buffers.
        model.BindStreams();
        // The draw order ends with the translucent subsets: with 3 subsets and 1 translucent,
        // positions 0 and 1 are opaque and position 2 is blended.
        const UINT opaque = model.SubsetCount() - model.alphaSubsetCount;
        for (UINT position = 0; position < model.SubsetCount(); ++position) {
            const UINT subset = model.drawOrder[position];
            const MeshMaterial& material = model.SubsetMaterial(subset);
            device_->SetRenderState(D3DRS_ALPHABLENDENABLE, position >= opaque);
            device_->SetRenderState(D3DRS_SRCBLEND, material.sourceBlend);
            device_->SetRenderState(D3DRS_DESTBLEND, material.destBlend);
            // Set before BeginPass, which sends parameters to the device; a change inside the pass
            // would need CommitChanges.
            effect->SetTexture(effect_.Handle(kModelDiffuseTexture),
                               DeviceTexture::GetTexture(model.textures[model.subsets[subset].materialIndex]));
            UINT passes = 0;
            // With this flag the effect neither saves nor restores device state, so what one
            // subset leaves behind reaches the next. That is why the blend states are set anew for
            // each subset.
            ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
            for (UINT p = 0; p < passes; ++p) {
                ASSERT_EQ(effect->BeginPass(p), D3D_OK);
                // Comes after BeginPass so that a cull mode set by the pass cannot override the
                // material's.
                model.ApplySubsetCull(subset);
                model.DrawSubsetRange(subset);
                ASSERT_EQ(effect->EndPass(), D3D_OK);
            }
            ASSERT_EQ(effect->End(), D3D_OK);
        }
        // The last subset drawn may have left blending on, and the effect does not restore it.
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }

    EffectFile effect_;
};

TEST_F(ModelPictureTest, OpaqueSubsetsFirstThenTheGlassBlendedOverThem)
{
    const std::string bytes = Archive();
    auto blob = BlobOf(bytes);
    // The test does not delete the model; TearDown empties the cache. The blob stays in scope
    // until the test ends.
    MeshFrame* model = g_MeshCache.LoadFromFile("Display.vmf", PackFile::Memory, blob.get());
    ASSERT_NE(model, nullptr);
    // Checked before drawing, so a wrong order is reported as such and not just as a picture that
    // differs. The opaque box and floor keep their file order.
    ASSERT_EQ(model->drawOrder, (std::vector<uint32_t>{1, 2, 0})) << "the glass, first in the file, is drawn last";
    DrawModel(*model);
    // Fetches the drawn image into pixels_ for the comparison, so it must follow DrawModel.
    ReadBack();
    EXPECT_TRUE(MatchesReference(pixels_, kWidth, kHeight,
                                 std::string(TW_SOURCE_DIR) + "/tests/models/reference/Model_PS20.tga", kBackground));
}

}  // namespace
}  // namespace tw::test
