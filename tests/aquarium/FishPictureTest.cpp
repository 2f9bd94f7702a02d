// The test fish drawn through every technique of the fish effect, three times in one picture: straight
// (top), bent in a turn (middle) and in the middle of a tail stroke (bottom), lit from above with a
// caustic pattern on what faces up. Compared with reference pictures; with TW_PICTURE_DIR set the
// frames are also kept as PNG files to look at.
#include "aquarium/Fish.h"
#include "models/MeshCache.h"
#include "render/DXDeviceList.h"
#include "render/FrameTimer.h"
#include "render/LightHelpers.h"
#include "render/ModelEffect.h"
#include "render/SharedEffect.h"
#include "render/TextureCache.h"
#include "tests/aquarium/Pictures.h"
#include "tests/aquarium/TestFish.h"
#include "tests/render/ReferencePicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace tw::test {
namespace {

constexpr UINT W = 320, H = 240;
constexpr uint32_t kBackground = 0x0C2638;

struct Technique {
    int slot;
    const char* name;
    bool bump = false;  // the bump-mapped effect, with a fish whose body has a normal map
};
const Technique kTechniques[] = {
    {kModelTechniquePS20, "PS20"}, {kModelTechniquePS14, "PS14"}, {kModelTechniquePS11, "PS11"},
    {kModelTechniquePS00, "PS00"}, {kModelTechniqueLine, "LINE"},  {kModelTechniquePS20, "BUMP_PS20", true},
};

class FishPictureTest : public FishFixture, public ::testing::WithParamInterface<Technique> {
protected:
    void SetUp() override
    {
        FishFixture::SetUp();
        // A larger device in place of the fixture's, with the effects loaded on it.
        fishEffect_.Release();
        g_SharedEffect.Release();
        scene_ = OpenPictureDevice(W, H, entry_);
        ASSERT_NE(scene_, nullptr);
        ASSERT_TRUE(LoadShared());
        ASSERT_TRUE(LoadModelEffect(fishEffect_, "ANFish", GetParam().bump, 0));

        D3DXMATRIX view, inverse, projection;
        const D3DXVECTOR3 eye(-0.6f, 3.4f, -3.9f), at(0.f, -0.1f, 0.f), up(0.f, 1.f, 0.f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixInverse(&inverse, nullptr, &view);
        D3DXMatrixPerspectiveFovLH(&projection, 0.62f, float(W) / float(H), 0.5f, 20.f);
        g_SharedEffect.SetCameraMatrices(view, inverse, projection);
        D3DLIGHT9 light{};
        InitLight(light, D3DLIGHT_DIRECTIONAL, 0.3f, -1.f, 0.4f);
        light.Diffuse = {0.95f, 1.f, 0.9f, 1.f};
        light.Ambient = {0.25f, 0.3f, 0.38f, 1.f};
        g_SharedEffect.SetLight(light);
        MakeCaustics();
        g_FrameTimer.frameTime = 1.0 / 60;
    }

    void TearDown() override
    {
        for (auto& fish : fish_)
            fish.reset();
        if (caustics_)
            caustics_->Release();
        fishEffect_.Release();
        g_SharedEffect.Release();
        g_MeshCache.DeleteAll();
        ClosePictureDevice(scene_, entry_);
        g_FrameTimer.frameTime = 0.0;
        FishFixture::TearDown();
    }

    // Bright wavy bands, the shape of a caustic frame, to show where the pattern falls.
    void MakeCaustics()
    {
        ASSERT_EQ(scene_->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &caustics_, nullptr), D3D_OK);
        D3DLOCKED_RECT locked;
        caustics_->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const double s = std::sin(x * 0.2945 + 1.3 * std::sin(y * 0.196)) * std::sin(y * 0.2945 + 1.1 * std::sin(x * 0.098));
                const uint32_t v = uint32_t(std::pow(std::fabs(s), 3.0) * 255.0);
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                    0xFF000000u | v << 16 | v << 8 | v;
            }
        caustics_->UnlockRect(0);
        ID3DXEffect* shared = g_SharedEffect.CurrentEffect();
        ASSERT_EQ(shared->SetTexture(g_SharedEffect.Handle(kSharedWaterShadowTexture), caustics_), D3D_OK);
        const D3DXVECTOR4 pattern(0.9f, 0.8f, 0.37f, 0.21f);
        shared->SetVector(g_SharedEffect.Handle(kSharedWaterSParam), &pattern);
    }

    // A fish heading +x (to the right) at height y, placed and then swum as the pose asks.
    std::unique_ptr<Fish> Placed(float y)
    {
        std::unique_ptr<Fish> fish = MakeFish(GetParam().bump);
        EXPECT_EQ(fish->stride, GetParam().bump ? 64u : 40u) << "the tangent frame only with a normal map";
        D3DXMATRIX turn, move;
        D3DXMatrixRotationY(&turn, 3.14159265f / 2.f);
        D3DXMatrixTranslation(&move, 0.f, y, 0.f);
        const D3DXMATRIX world = turn * move;
        fish->Reset(&world);
        fish->UpdatePartControllers(0.f);
        return fish;
    }

    // The body alone, as the fish moves it: a fixed frame step, the cruise speed held.
    static void Swim(Fish& fish, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            BodySpine::SetTimeStep(1.f / 60);
            fish.motion.steering = D3DXVECTOR3(0.f, 0.f, 0.f);
            fish.motion.magnitude = 0.f;
            fish.motion.Accelerate(0.4f);
            fish.spine.Update(1.f / 60);
            fish.world = fish.spine.placement;
            fish.UpdatePartControllers(1.f / 60);
        }
    }

    std::vector<uint32_t> Render(int slot)
    {
        srand(11);
        fish_[0] = Placed(1.f);
        fish_[1] = Placed(0.f);
        fish_[1]->spine.StartTurn(-0.45f, 0.3f, false);
        Swim(*fish_[1], 10);
        fish_[2] = Placed(-1.f);
        Swim(*fish_[2], 80);
        // On to where the tail is furthest out to one side.
        float last = 0.f;
        for (int i = 0; i < 60; ++i) {
            const D3DXVECTOR3 tail = fish_[2]->spine.Tail().Position() - fish_[2]->spine.Head().Position();
            const D3DXVECTOR3 right = fish_[2]->spine.Head().Right();
            const float side = D3DXVec3Dot(&tail, &right);
            if (i > 0 && std::fabs(side) < std::fabs(last))
                break;
            last = side;
            Swim(*fish_[2], 1);
        }

        fishEffect_.SelectTechnique(slot, true);
        const bool line = slot == kModelTechniqueLine;
        if (line)
            g_SharedEffect.SetLineColor(ColorValueFromArgb(0xFF7F7F7F));
        scene_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u | kBackground, 1.f, 0);
        scene_->BeginScene();
        scene_->SetRenderState(D3DRS_ZENABLE, TRUE);
        scene_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        scene_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        scene_->SetRenderState(D3DRS_ALPHAREF, 1);
        scene_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        for (DWORD s : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
            scene_->SetSamplerState(0, D3DSAMPLERSTATETYPE(s), D3DTEXF_LINEAR);
        if (line)
            scene_->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        for (auto& fish : fish_)
            line ? fish->DrawSubsets() : fish->Draw();
        scene_->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        scene_->EndScene();
        std::vector<uint32_t> pixels;
        UINT w = 0, h = 0;
        EXPECT_TRUE(tw::d3d9::ReadBackBuffer(scene_, pixels, w, h));
        return pixels;
    }

    IDirect3DDevice9* scene_ = nullptr;
    IDirect3DTexture9* caustics_ = nullptr;
    std::unique_ptr<Fish> fish_[3];
};

TEST_P(FishPictureTest, StraightTurningAndMidStroke)
{
    const std::vector<uint32_t> pixels = Render(GetParam().slot);
    const std::string name = std::string("Fish_") + GetParam().name;
    SavePicture(name.c_str(), pixels, int(W), int(H));
    EXPECT_TRUE(MatchesReference(pixels, int(W), int(H),
                                 std::string(TW_SOURCE_DIR) + "/tests/aquarium/reference/" + name + ".tga", kBackground));
}

INSTANTIATE_TEST_SUITE_P(EveryTechnique, FishPictureTest, ::testing::ValuesIn(kTechniques),
                         [](const ::testing::TestParamInfo<Technique>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw::test
