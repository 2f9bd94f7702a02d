// A lit, textured cube drawn through the model effect's techniques, compared with committed
// reference pictures.
#include "core/PathString.h"
#include "render/LightHelpers.h"
#include "render/ModelEffect.h"
#include "render/SharedEffect.h"
#include "tests/render/EffectFixture.h"
#include "tests/render/ReferencePicture.h"

#include <gtest/gtest.h>

#include <string>

namespace tw::test {
namespace {

struct CubeVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD kCubeFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// Six faces of a unit cube, each with its own normal and a full texture square, wound clockwise
// seen from outside.
void MakeCube(std::vector<CubeVertex>& vertices, std::vector<uint16_t>& indices)
{
    const float faces[6][3][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& f : faces) {
        const float* n = f[0];
        const float* s = f[1];
        const float* t = f[2];
        const uint16_t base = uint16_t(vertices.size());
        const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        for (const auto& c : corners)
            vertices.push_back({n[0] + c[0] * s[0] + c[1] * t[0], n[1] + c[0] * s[1] + c[1] * t[1],
                                n[2] + c[0] * s[2] + c[1] * t[2], n[0], n[1], n[2], (c[0] + 1) / 2, (1 - c[1]) / 2});
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(uint16_t(base + i));
    }
}

class ModelEffectPictureTest : public EffectFixture {
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        ASSERT_TRUE(LoadShared());
        ASSERT_TRUE(LoadModelEffect(model_, "ANModel", false, 0));

        D3DXMATRIX world;
        D3DXMatrixRotationY(&world, 0.3f);
        SetScene(D3DXVECTOR3(2.6f, 2.2f, -3.4f), D3DXVECTOR3(0, 0, 0), 0.9f, world);
        const std::vector<uint32_t> texels = CheckerTexels();
        texture_ = MakeTexture(8, 8, D3DFMT_A8R8G8B8, texels);
        MakeCube(vertices_, indices_);
    }

    void TearDown() override
    {
        model_.Release();
        if (texture_)
            texture_->Release();
        EffectFixture::TearDown();
    }

    // Draws the cube as the scene objects do: texture by technique level, then every pass.
    void DrawCube(int slot)
    {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101828, 1.f, 0), D3D_OK);
        model_.SelectTechnique(slot, true);
        ID3DXEffect* effect = model_.CurrentEffect();
        ASSERT_NE(effect, nullptr);
        ASSERT_EQ(effect->GetTechnique(), model_.Handle(slot));
        if (slot < kModelTechniquePS11)
            device_->SetTexture(0, texture_);
        else
            effect->SetTexture(model_.Handle(kModelDiffuseTexture), texture_);
        device_->SetFVF(kCubeFvf);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
        for (UINT p = 0; p < passes; ++p) {
            ASSERT_EQ(effect->BeginPass(p), D3D_OK);
            device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
            ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(vertices_.size()),
                                                      UINT(indices_.size() / 3), indices_.data(), D3DFMT_INDEX16,
                                                      vertices_.data(), sizeof(CubeVertex)),
                      D3D_OK);
            ASSERT_EQ(effect->EndPass(), D3D_OK);
        }
        ASSERT_EQ(effect->End(), D3D_OK);
        pixels_.clear();
    }

    void Compare(const char* name)
    {
        ReadBack();
        const std::string path = std::string(TW_SOURCE_DIR) + "/tests/render/reference/" + name;
        EXPECT_TRUE(MatchesReference(pixels_, kWidth, kHeight, path, 0x101828));
    }

    EffectFile model_;
    IDirect3DTexture9* texture_ = nullptr;
    std::vector<CubeVertex> vertices_;
    std::vector<uint16_t> indices_;
};

TEST_F(ModelEffectPictureTest, PixelShaderTechniqueMatchesItsReference)
{
    DrawCube(kModelTechniquePS20);
    Compare("ANModel_PS20.tga");
}

TEST_F(ModelEffectPictureTest, FixedFunctionTechniqueMatchesItsReference)
{
    DrawCube(kModelTechniquePS00);
    Compare("ANModel_PS00.tga");
}

TEST_F(ModelEffectPictureTest, LineTechniqueMatchesItsReference)
{
    g_SharedEffect.SetLineColor(ColorValueFromArgb(0xFF7F7F7F));
    device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    DrawCube(kModelTechniqueLine);
    device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    Compare("ANModel_LINE.tga");
}

TEST_F(ModelEffectPictureTest, CausticTermBrightensOnlyWhenTheWaterShadowIsSet)
{
    // The sum of the cube's pixels, green channel.
    auto brightness = [&] {
        ReadBack();
        long sum = 0;
        for (uint32_t p : pixels_)
            sum += (p >> 8) & 0xFF;
        return sum;
    };
    for (int slot : {kModelTechniquePS20, kModelTechniquePS14}) {
        SCOPED_TRACE(slot);
        DrawCube(slot);
        const long plain = brightness();
        IDirect3DTexture9* caustic = MakeTexture(2, 2, D3DFMT_A8R8G8B8, {~0u, ~0u, ~0u, ~0u});
        ID3DXEffect* shared = g_SharedEffect.CurrentEffect();
        ASSERT_EQ(shared->SetTexture(g_SharedEffect.Handle(kSharedWaterShadowTexture), caustic), D3D_OK);
        DrawCube(slot);
        const long lit = brightness();
        ASSERT_EQ(shared->SetTexture(g_SharedEffect.Handle(kSharedWaterShadowTexture), nullptr), D3D_OK);
        caustic->Release();
        EXPECT_GT(lit, plain + plain / 20) << "the caustic adds light";
        DrawCube(slot);
        EXPECT_EQ(brightness(), plain) << "and goes when the texture does";
    }
}

}  // namespace
}  // namespace tw::test
