// A lit, textured cube drawn through the model effect's techniques, compared with committed
// reference pictures.
#include "core/PathString.h"
#include "render/LightHelpers.h"
#include "render/ModelEffect.h"
#include "render/SharedEffect.h"
#include "tests/render/EffectFixture.h"
#include "tests/render/ReferencePicture.h"
#include "ImageWriters.h"

#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

namespace tw::test {
namespace {

// The field order is the one Direct3D expects for kCubeFvf: position, normal, then one pair of
// texture coordinates, 32 bytes together.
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
    // A face is given by its normal n and the directions s (along texture u) and t (up the
    // texture). A corner is n + c[0] * s + c[1] * t, so coordinates run from -1 to 1: corner (-1,
    // 1) of the first face is (1, 1, -1) with texture coordinate (0, 0).
    const float faces[6][3][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& f : faces) {
        const float* n = f[0];
        const float* s = f[1];
        const float* t = f[2];
        // Faces share no vertices because their normals differ, so the cube has 24 vertices and 36
        // indices. The base has to be read before the four vertices of the face are added.
        const uint16_t base = uint16_t(vertices.size());
        const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        for (const auto& c : corners)
            vertices.push_back({n[0] + c[0] * s[0] + c[1] * t[0], n[1] + c[0] * s[1] + c[1] * t[1],
                                n[2] + c[0] * s[2] + c[1] * t[2], n[0], n[1], n[2], (c[0] + 1) / 2, (1 - c[1]) / 2});
        // Two triangles split the face along the diagonal from corner 0 to corner 2. Face f,
        // counted from 0, takes indices 6f to 6f + 5, which the caustic test uses to pick out the
        // top face.
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(uint16_t(base + i));
    }
}

// Holds one textured cube and its scene; the tests vary the effect, technique slot and vertex
// layout. Values such as the model matrix are set on g_SharedEffect and show in the model effects'
// pictures, so SetUp loads the shared effect first.
class ModelEffectPictureTest : public EffectFixture {
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        ASSERT_TRUE(LoadShared());
        ASSERT_TRUE(LoadModelEffect(model_, "ANModel", false, 0));

        D3DXMATRIX world;
        // The sway test builds this 0.3 rotation again to put the world matrix back, so the two
        // have to agree.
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
    void DrawCube(int slot) { Draw(model_, slot, kCubeFvf, vertices_.data(), sizeof(CubeVertex)); }

    // Takes another vertex layout as long as its vertices follow the order of vertices_, because
    // the count and the indices come from the cube. The picture stays on the target until
    // ReadBack; pixels_ is emptied at the end so that an earlier picture is not taken for this
    // one.
    void Draw(EffectFile& effectFile, int slot, DWORD fvf, const void* vertices, UINT stride)
    {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101828, 1.f, 0), D3D_OK);
        effectFile.SelectTechnique(slot, true);
        ID3DXEffect* effect = effectFile.CurrentEffect();
        ASSERT_NE(effect, nullptr);
        ASSERT_EQ(effect->GetTechnique(), effectFile.Handle(slot));
        // Slots below kModelTechniquePS11 take the texture from device stage 0 and the others
        // through the effect's own parameter, so the numeric order of the slot constants matters
        // here.
        if (slot < kModelTechniquePS11)
            device_->SetTexture(0, texture_);
        else
            effect->SetTexture(effectFile.Handle(kModelDiffuseTexture), texture_);
        device_->SetFVF(fvf);
        UINT passes = 0;
        // With D3DXFX_DONOTSAVESTATE, End does not put device states back, so what a pass sets
        // stays set for the next draw.
        ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
        for (UINT p = 0; p < passes; ++p) {
            ASSERT_EQ(effect->BeginPass(p), D3D_OK);
            // BeginPass applies the states of the pass, so the cull mode is set after it.
            // D3DCULL_CCW drops counter-clockwise triangles and keeps the faces turned towards the
            // camera.
            device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
            ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(vertices_.size()),
                                                      UINT(indices_.size() / 3), indices_.data(), D3DFMT_INDEX16,
                                                      vertices, stride),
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
    // Draw does not set the fill mode itself, so wireframe is set around the call and solid is put
    // back.
    device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    DrawCube(kModelTechniqueLine);
    device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    Compare("ANModel_LINE.tga");
}

// A swaying plant's vertex: the cube's with a blend weight.
struct SwayVertex {
    float x, y, z;
    float weight;
    float nx, ny, nz;
    float u, v;
};
// D3DFVF_XYZB1 places one blend weight straight after the position, as SwayVertex does; the stride
// is 36 bytes.
constexpr DWORD kSwayFvf = D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_TEX1;

class ModelEffectsTest : public ModelEffectPictureTest {
protected:
    void SetUp() override
    {
        ModelEffectPictureTest::SetUp();
        ASSERT_TRUE(LoadModelEffect(blend_, "ANModelBlend", false, 0));
    }
    void TearDown() override
    {
        blend_.Release();
        ModelEffectPictureTest::TearDown();
    }

    // The cube's vertices with the weight that weightOf gives each by its height.
    template <typename WeightOf>
    std::vector<SwayVertex> Weighted(WeightOf weightOf) const
    {
        std::vector<SwayVertex> out;
        // The order of vertices_ is kept, so indices_ fits the new array too.
        for (const CubeVertex& v : vertices_)
            out.push_back({v.x, v.y, v.z, weightOf(v.y), v.nx, v.ny, v.nz, v.u, v.v});
        return out;
    }
    // pixels_ holds just the latest drawing, so callers copy it before they draw again.
    void DrawSwaying(int slot, const std::vector<SwayVertex>& vertices)
    {
        Draw(blend_, slot, kSwayFvf, vertices.data(), sizeof(SwayVertex));
        ReadBack();
    }
    void DrawRigid(int slot)
    {
        DrawCube(slot);
        ReadBack();
    }

    // Pixels that are not the background.
    std::vector<bool> Covered() const
    {
        // 0x101828 is the clear colour used by Draw, compared without the fourth byte. A model
        // pixel of exactly that colour would count as background.
        std::vector<bool> out(pixels_.size());
        for (size_t i = 0; i < pixels_.size(); ++i)
            out[i] = (pixels_[i] & 0xFFFFFF) != 0x101828;
        return out;
    }

    // The mean x of the covered pixels of the rows from the shape's top (fraction 0) to its bottom (1).
    double CentreX(double fromFraction, double toFraction) const
    {
        const std::vector<bool> covered = Covered();
        int top = int(kHeight), bottom = -1;
        for (int y = 0; y < int(kHeight); ++y)
            for (int x = 0; x < int(kWidth); ++x)
                if (covered[size_t(y) * kWidth + size_t(x)])
                    top = std::min(top, y), bottom = std::max(bottom, y);
        // For a shape from row 20 to row 120, fractions 0.8 to 1.0 give rows 100 to 120. When
        // nothing is covered the count stays 0 and the result is -1.
        const int from = top + int((bottom - top) * fromFraction), to = top + int((bottom - top) * toFraction);
        double sum = 0;
        int count = 0;
        for (int y = from; y <= to; ++y)
            for (int x = 0; x < int(kWidth); ++x)
                if (covered[size_t(y) * kWidth + size_t(x)])
                    sum += x, ++count;
        return count ? sum / count : -1.0;
    }

    static int CountDiffering(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance)
    {
        int off = 0;
        // The length comes from a, so b has to be at least as long.
        for (size_t i = 0; i < a.size(); ++i)
            off += !ColourNear(a[i], b[i], tolerance);
        return off;
    }

    EffectFile blend_;
};

constexpr int kShaderSlots[] = {kModelTechniquePS20, kModelTechniquePS14, kModelTechniquePS11, kModelTechniquePS00};

TEST_F(ModelEffectsTest, BlendEffectHasATechniqueForEveryShaderLevel)
{
    for (int slot : {kModelTechniquePS20, kModelTechniquePS14, kModelTechniquePS11, kModelTechniquePS00,
                     kModelTechniqueLine})
        EXPECT_NE(blend_.Handle(slot), nullptr) << slot;
}

TEST_F(ModelEffectsTest, SwayTurnsVerticesByOneMinusTheirWeight)
{
    D3DXMATRIX sway;
    D3DXMatrixRotationZ(&sway, 0.5f);
    for (int slot : kShaderSlots) {
        SCOPED_TRACE(slot);
        g_SharedEffect.SetModelBlend(sway);

        // Weight 1 everywhere: the plant stands as a rigid model would.
        DrawSwaying(slot, Weighted([](float) { return 1.f; }));
        const std::vector<uint32_t> standing = pixels_;
        DrawRigid(slot);
        EXPECT_EQ(CountDiffering(standing, pixels_, 2), 0) << "weight 1 ignores the sway";
        // pixels_ holds the rigid cube at this point, so these are the resting centres that the
        // mixed weights are measured against further down.
        const double footCentre = CentreX(0.8, 1.0), tipCentre = CentreX(0.0, 0.2);

        // Weight 0 everywhere: the whole model turns, as if the sway came before the world matrix.
        DrawSwaying(slot, Weighted([](float) { return 0.f; }));
        const std::vector<uint32_t> turned = pixels_;
        D3DXMATRIX world, swayedWorld, inverse;
        D3DXMatrixRotationY(&world, 0.3f);
        // D3DX transforms row vectors, so in sway * world the sway acts first, in model space.
        D3DXMatrixMultiply(&swayedWorld, &sway, &world);
        D3DXMatrixInverse(&inverse, nullptr, &swayedWorld);
        g_SharedEffect.SetModelMatrix(swayedWorld);
        g_SharedEffect.SetModelInverse(inverse);
        DrawRigid(slot);
        // Up to one pixel in 500 may differ by more than 3 here, while the comparison at weight 1
        // allows none to differ by more than 2.
        EXPECT_LE(CountDiffering(turned, pixels_, 3), int(pixels_.size() / 500)) << "weight 0 takes the sway whole";
        // The draws that follow use the same shared effect, so the plain world matrix and its
        // inverse have to go back together before them.
        D3DXMatrixInverse(&inverse, nullptr, &world);
        g_SharedEffect.SetModelMatrix(world);
        g_SharedEffect.SetModelInverse(inverse);

        // Foot weighted 1, tip 0: the foot stays where it stood and the tip moves.
        DrawSwaying(slot, Weighted([](float y) { return y < 0.f ? 1.f : 0.f; }));
        if (slot == kModelTechniquePS20) {
            // The picture goes to the working directory for viewing; no check here reads it.
            const std::string png = WritePng(pixels_, int(kWidth), int(kHeight), PNG_COLOR_TYPE_RGB, 8);
            std::ofstream("model_sway.png", std::ios::binary).write(png.data(), std::streamsize(png.size()));
        }
        EXPECT_NEAR(CentreX(0.8, 1.0), footCentre, 2.0) << "the foot stays";
        EXPECT_GT(std::abs(CentreX(0.0, 0.2) - tipCentre), 3.0) << "the tip sways";
    }
    // g_SharedEffect is global, so the sway is not left behind for later draws.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    g_SharedEffect.SetModelBlend(identity);
}

// Both effects draw the caustics on what faces up, in the light's colour, and only while the water
// shadow is set.
TEST_F(ModelEffectsTest, CausticTermIsTheLightColourOnUpwardFaces)
{
    D3DLIGHT9 light{};
    InitLight(light, D3DLIGHT_DIRECTIONAL, -0.4f, -1.f, 0.6f);
    // Red, green and blue stand at 4 : 2 : 1, so a gain in the light's colour can be recognised by
    // its ratios.
    light.Diffuse = {0.5f, 0.25f, 0.125f, 1.f};
    light.Ambient = {0.1f, 0.1f, 0.1f, 1.f};
    g_SharedEffect.SetLight(light);
    // The checker is set aside for a plain white texture, so the gain does not vary with the
    // texel. It goes back at the end because TearDown releases whatever texture_ points to.
    IDirect3DTexture9* checker = texture_;
    texture_ = MakeTexture(2, 2, D3DFMT_A8R8G8B8, {~0u, ~0u, ~0u, ~0u});
    IDirect3DTexture9* caustic = MakeTexture(2, 2, D3DFMT_A8R8G8B8, {~0u, ~0u, ~0u, ~0u});
    ID3DXEffect* shared = g_SharedEffect.CurrentEffect();
    const std::vector<SwayVertex> standing = Weighted([](float) { return 1.f; });

    // The top face alone marks which pixels face up.
    std::vector<uint16_t> all = indices_;
    // Indices 12 to 17 belong to the third face in MakeCube, the one with normal (0, 1, 0).
    indices_.assign(all.begin() + 12, all.begin() + 18);
    DrawRigid(kModelTechniquePS20);
    const std::vector<bool> top = Covered();
    indices_ = all;

    for (bool swaying : {false, true}) {
        for (int slot : {kModelTechniquePS20, kModelTechniquePS14}) {
            SCOPED_TRACE(std::string(swaying ? "ANModelBlend " : "ANModel ") + std::to_string(slot));
            // Weight 1 keeps the swaying cube where the rigid one stands, so one mask of the top
            // face serves both effects.
            auto draw = [&] { swaying ? DrawSwaying(slot, standing) : DrawRigid(slot); };
            draw();
            const std::vector<uint32_t> plain = pixels_;
            ASSERT_EQ(shared->SetTexture(g_SharedEffect.Handle(kSharedWaterShadowTexture), caustic), D3D_OK);
            draw();
            const std::vector<uint32_t> lit = pixels_;
            ASSERT_EQ(shared->SetTexture(g_SharedEffect.Handle(kSharedWaterShadowTexture), nullptr), D3D_OK);
            int upward = 0, sideways = 0, wrongColour = 0;
            for (size_t i = 0; i < lit.size(); ++i) {
                // Signed differences in the order red, green, blue; a pixel that got darker gives
                // a negative gain.
                const int gain[3] = {int((lit[i] >> 16) & 0xFF) - int((plain[i] >> 16) & 0xFF),
                                     int((lit[i] >> 8) & 0xFF) - int((plain[i] >> 8) & 0xFF),
                                     int(lit[i] & 0xFF) - int(plain[i] & 0xFF)};
                if (top[i]) {
                    // White caustic x strength 0.35 x the light colour: about 45, 22, 11.
                    upward += gain[0] > 30;
                    // A gain of 45, 22, 11 passes, as 45 - 2 * 22 and 45 - 4 * 11 are both 1. The
                    // tolerances leave room for rounding, which the factors 2 and 4 enlarge.
                    wrongColour += std::abs(gain[0] - 2 * gain[1]) > 3 || std::abs(gain[0] - 4 * gain[2]) > 5;
                } else {
                    sideways += gain[0] > 1 || gain[1] > 1 || gain[2] > 1;
                }
            }
            // An almost empty mask would let the shares below pass on hardly any evidence. With
            // 1000 top pixels, at least 950 have to brighten and at most 20 may be off colour.
            const int topCount = int(std::count(top.begin(), top.end(), true));
            ASSERT_GT(topCount, 100);
            EXPECT_GE(upward, topCount * 95 / 100) << "the top face takes the caustic";
            EXPECT_LE(wrongColour, topCount / 50) << "in the light's colour";
            EXPECT_LE(sideways, int(lit.size() / 500)) << "side faces and the background take none";
            draw();
            EXPECT_EQ(CountDiffering(pixels_, plain, 0), 0) << "and it goes when the texture does";
        }
    }
    caustic->Release();
    texture_->Release();
    texture_ = checker;
}

}  // namespace
}  // namespace tw::test
