// The lighting and water layers drawn together on the headless device over a small test floor of
// sand, as the aquarium draws them: the gradient, the caustics on the floor through the model effect,
// the bubbles and particles. With TW_PICTURE_DIR set, the frames are kept as PNG files to look at.
#include "aquarium/AquariumLighting.h"
#include "aquarium/TankParams.h"
#include "aquarium/WaterEffects.h"

#include "core/UserSettings.h"
#include "render/Camera.h"
#include "render/DeviceCaps.h"
#include "render/FrameTimer.h"
#include "render/ModelEffect.h"
#include "render/SharedEffect.h"
#include "render/TextureCache.h"
#include "tests/aquarium/Pictures.h"
#include "tests/aquarium/WaterFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tw::test {
namespace {

// The member order has to follow kFloorFvf: position, normal, then one pair of texture
// coordinates, eight floats or 32 bytes. DrawFloor passes the size as the stride.
struct FloorVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD kFloorFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// The tank of the content rules: 10 wide, 6 high, 4 deep, the glass at z = 0.
const D3DXVECTOR3 kOceanMin(-5.f, 0.f, 0.f), kOceanMax(5.f, 6.f, 4.f), kSource(0.f, 0.25f, 2.f);

class WaterPictureTest : public WaterFixture, public ::testing::WithParamInterface<int> {
protected:
    static constexpr UINT W = 640, H = 360;

    void SetUp() override
    {
        WaterFixture::SetUp();
        folder_.Write("System.vmf", TempFolder::Read(std::string(TW_PROGRAM_DIR) + "/System.vmf"));
        // The tank parameters are global, so TearDown puts this copy back and the caustic values
        // below do not reach other tests.
        saved_ = g_TankParams;
        g_TankParams.causticParam0 = 0.2f;
        g_TankParams.causticParam1 = 0.55f;
        g_TankParams.causticScrollU = 0.011f;
        g_TankParams.causticScrollV = 0.007f;
        g_TankParams.causticFrameRate = 15.f;

        // A 16:9 device at the shader level of the case, in place of the fixture's small one.
        tw::d3d9::SetReportedShaderLevel(GetParam());
        // The reported shader level is set before this device is opened. TearDown hands the same
        // entry_ to ClosePictureDevice.
        scene_ = OpenPictureDevice(W, H, entry_);
        ASSERT_NE(scene_, nullptr);

        ASSERT_TRUE(LoadShared());
        ASSERT_TRUE(LoadModelEffect(model_, "ANModel", false, 0));
        MakeSand();

        // g_Settings gets its former value back once defaults is filled, so the global cannot be
        // left pointing at a local object that dies with SetUp.
        UserSettings* const savedSettings = g_Settings;
        UserSettings defaults;
        defaults.SetDefaults(1920, 1080);
        g_Settings = savedSettings;
        // The three groups are copied into members because lighting_ and water_ are given their
        // addresses below. They are declared before both objects, so they are also destroyed after
        // them.
        settings_ = defaults.lighting;
        bubbles_ = defaults.bubbles;
        particles_ = defaults.particles;

        camera_.SetViewportRect(RECT{0, 0, LONG(W), LONG(H)});
        camera_.SetupForTank(AxisBox{kOceanMin, kOceanMax},
                             TankCameraParams{0.8f, 0.1f, 60.f, D3DXVECTOR3(0.f, 3.4f, -6.9f), D3DXVECTOR3(0.22f, 0.f, 0.f)});

        // Settings come first, then the device objects, then the size-dependent restore. TearDown
        // goes the other way, invalidating before deleting.
        lighting_.Init(&settings_);
        ASSERT_EQ(lighting_.InitDeviceObjects(), D3D_OK);
        ASSERT_EQ(lighting_.RestoreDeviceObjects(float(W), float(H)), D3D_OK);
        lighting_.SetDirection(0.25f, -1.f, 0.35f, 1.f);

        water_.ApplySettings(&bubbles_, &particles_);
        ASSERT_EQ(water_.InitDeviceObjects(), D3D_OK);
        water_.RestoreDeviceObjects();
        water_.SetTankBounds(kOceanMin, kOceanMax, kSource);
        // A fixed frame time keeps the frames independent of the machine's speed; TearDown sets it
        // back to zero.
        g_FrameTimer.frameTime = 1.0 / 60;
    }

    void TearDown() override
    {
        // The objects made on the picture device are released here while scene_ is still open;
        // ClosePictureDevice comes after the last of them.
        water_.InvalidateDeviceObjects();
        water_.DeleteDeviceObjects();
        lighting_.InvalidateDeviceObjects();
        lighting_.DeleteDeviceObjects();
        model_.Release();
        // Null when a failed assertion ended SetUp before MakeSand, since TearDown runs even then.
        if (sand_)
            sand_->Release();
        g_SharedEffect.Release();
        ClosePictureDevice(scene_, entry_);
        g_TankParams = saved_;
        g_FrameTimer.frameTime = 0.0;
        WaterFixture::TearDown();
    }

    // Fine sand: warm grains over a pale ground.
    void MakeSand()
    {
        std::vector<uint32_t> texels(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // The grain is hashed from the texel's coordinates and not drawn from rand, so the
                // sand is the same in every run and the seeded sequence is left untouched.
                uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
                h ^= h >> 13;
                h *= 0x5bd1e995u;
                // The top byte modulo 28, less 14, lies between -14 and 13. A byte of 255 gives 3,
                // so a grain of -11.
                const int grain = int(h >> 24) % 28 - 14;
                // Over 64 texels the phase grows by about 6 pi across and 2 pi down, which is
                // three ripples and one. Whole periods let the tile repeat without a seam.
                const int wave = int(10 * std::sin(x * 0.2945 + y * 0.0982));
                auto clamp = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
                // Red stays within 172 to 219 and green within 148 to 195, while blue takes half
                // the grain and no wave, 121 to 134. Red therefore leads blue in every texel,
                // which the preset test relies on.
                texels[size_t(y) * 64 + size_t(x)] =
                    0xFF000000u | clamp(196 + grain + wave) << 16 | clamp(172 + grain + wave) << 8 | clamp(128 + grain / 2);
            }
        D3DLOCKED_RECT locked;
        ASSERT_EQ(scene_->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &sand_, nullptr), D3D_OK);
        sand_->LockRect(0, &locked, nullptr, 0);
        // Copied row by row, because the locked pitch may be larger than the 256 bytes of a row.
        for (int y = 0; y < 64; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &texels[size_t(y) * 64], 64 * 4);
        sand_->UnlockRect(0);
    }

    // The floor of the tank and a little beyond, through the model effect as scene objects draw.
    void DrawFloor(IDirect3DTexture9* caustic)
    {
        // 16 by 16 cells of two triangles make 512 triangles from 1536 unshared vertices.
        constexpr int kCells = 16;
        std::vector<FloorVertex> vertices;
        for (int j = 0; j < kCells; ++j)
            for (int i = 0; i < kCells; ++i) {
                auto corner = [&](int a, int b) {
                    // Corner indices 0 to 16 map to x from -6 to 6 and z from -0.5 to 5.5. Corner
                    // (8, 8) is x = 0, z = 2.5, with texture coordinates (0, 1).
                    const float x = -6.f + 12.f * float(a) / kCells, z = -0.5f + 6.f * float(b) / kCells;
                    return FloorVertex{x, 0.f, z, 0.f, 1.f, 0.f, x / 2.5f, z / 2.5f};
                };
                // Clockwise seen from above.
                for (auto [a, b] : {std::pair{i, j}, {i, j + 1}, {i + 1, j}, {i + 1, j}, {i, j + 1}, {i + 1, j + 1}})
                    vertices.push_back(corner(a, b));
            }
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        g_SharedEffect.SetModelMatrix(identity);
        g_SharedEffect.SetModelInverse(identity);
        ID3DXEffect* effect = model_.CurrentEffect();
        // At level 0 the textures go straight onto the device's stages. At other levels the sand
        // goes to the model effect and the caustic argument is not used, as that texture travels
        // through the shared effect.
        const bool fixed = g_DeviceCaps.shaderLevel == 0;
        if (fixed) {
            scene_->SetTexture(0, sand_);
            scene_->SetTexture(1, caustic);
            scene_->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            scene_->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            // Stage 1 multiplies the lit sand by the caustic, and a factor of at most one can only
            // darken. That is why the caustics test expects no brighter pixel at level 0. Without
            // a caustic the stage is disabled and the sand passes unchanged.
            scene_->SetTextureStageState(1, D3DTSS_COLOROP, caustic ? D3DTOP_MODULATE : D3DTOP_DISABLE);
            scene_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            scene_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
            scene_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            scene_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        } else {
            effect->SetTexture(model_.Handle(kModelDiffuseTexture), sand_);
        }
        scene_->SetFVF(kFloorFvf);
        UINT passes = 0;
        // With D3DXFX_DONOTSAVESTATE the effect does not restore device state at End, so stage 1
        // is reset by hand below.
        effect->Begin(&passes, D3DXFX_DONOTSAVESTATE);
        for (UINT pass = 0; pass < passes; ++pass) {
            effect->BeginPass(pass);
            scene_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(vertices.size() / 3), vertices.data(), sizeof(FloorVertex));
            effect->EndPass();
        }
        effect->End();
        // Left on, stage 1 would go on multiplying whatever is drawn next, such as the bubbles.
        scene_->SetTexture(1, nullptr);
        scene_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    }

    // Render({}) takes these defaults, the floor with caustics and no bubbles. The tests also fill
    // the members by position, so their order matters.
    struct Frame {
        bool floor = true, caustics = true, bubbles = false;
    };

    // One frame in the aquarium's order; the back buffer read back.
    std::vector<uint32_t> Render(Frame frame)
    {
        // The scene states the saver layer applies before the tank is drawn.
        scene_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        // With D3DCMP_GREATER, pixels of alpha 0 or 1 are dropped and those from 2 upwards are
        // drawn.
        scene_->SetRenderState(D3DRS_ALPHAREF, 1);
        scene_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        scene_->SetRenderState(D3DRS_ZENABLE, TRUE);
        scene_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        for (DWORD s : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
            scene_->SetSamplerState(0, D3DSAMPLERSTATETYPE(s), D3DTEXF_LINEAR);
        scene_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
        scene_->BeginScene();
        lighting_.DrawBackground();
        IDirect3DTexture9* caustic = nullptr;
        // Settled before the floor is drawn, since DrawFloor needs the result. With caustics off
        // the shared texture is cleared, because an earlier frame may have left one set and the
        // floor would still show it.
        if (frame.caustics)
            caustic = water_.SetCausticParameters();
        else if (ID3DXEffect* shared = g_SharedEffect.CurrentEffect())
            shared->SetTexture(g_SharedEffect.Handle(kSharedWaterShadowTexture), nullptr);
        if (frame.floor)
            DrawFloor(caustic);
        if (frame.bubbles)
            water_.DrawBubbles(false);
        scene_->EndScene();
        std::vector<uint32_t> pixels;
        UINT w = 0, h = 0;
        // EXPECT rather than ASSERT, as the fatal macros return without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(tw::d3d9::ReadBackBuffer(scene_, pixels, w, h));
        return pixels;
    }

    void Keep(const char* name, const std::vector<uint32_t>& pixels)
    {
        // The level goes into the name so that the two cases do not overwrite each other, as in
        // caustics_on_level3.
        SavePicture((std::string(name) + "_level" + std::to_string(GetParam())).c_str(), pixels, W, H);
    }

    // Where the floor covers the background.
    std::vector<bool> FloorMask()
    {
        // Both frames leave caustics and bubbles out, so a difference can come from the floor
        // alone. A sand pixel that happens to equal the gradient counts as background.
        const std::vector<uint32_t> background = Render({false, false, false});
        const std::vector<uint32_t> floor = Render({true, false, false});
        std::vector<bool> mask(floor.size());
        for (size_t i = 0; i < floor.size(); ++i)
            mask[i] = floor[i] != background[i];
        return mask;
    }

    // Sum of red, green and blue, 0 to 765; alpha is left out.
    static int Brightness(uint32_t c) { return int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF); }

    IDirect3DDevice9* scene_ = nullptr;
    IDirect3DTexture9* sand_ = nullptr;
    EffectFile model_;
    TankParams saved_{};
    LightingSettings settings_{};
    BubbleSettings bubbles_{};
    ParticleSettings particles_{};
    TankCamera camera_;
    AquariumLighting lighting_;
    WaterEffects water_;
};

TEST_P(WaterPictureTest, CausticsLightTheSandAndNotTheBackground)
{
    // No FrameMove runs between the three frames, so they show the same moment and differ by what
    // is switched on.
    const std::vector<uint32_t> background = Render({false, false, false});
    const std::vector<uint32_t> off = Render({true, false, false});
    const std::vector<uint32_t> on = Render({true, true, false});
    Keep("caustics_off", off);
    Keep("caustics_on", on);
    int floor = 0, changed = 0, brighter = 0, darker = 0;
    for (size_t i = 0; i < on.size(); ++i) {
        if (off[i] == background[i]) {
            ASSERT_EQ(on[i], background[i]) << "the gradient behind the tank takes no caustics, pixel " << i;
            continue;
        }
        ++floor;
        changed += on[i] != off[i];
        // The margin of 6 on the summed channels ignores a change of up to two steps in each
        // channel, which rounding could cause.
        brighter += Brightness(on[i]) > Brightness(off[i]) + 6;
        darker += Brightness(on[i]) < Brightness(off[i]) - 6;
    }
    // A fifth of 640 by 360 is 46080 pixels. Without this check, a view with no floor would give
    // limits of zero below.
    ASSERT_GT(floor, int(on.size() / 5)) << "the floor fills the lower part of the view";
    EXPECT_GT(changed, floor * 3 / 4) << "caustics play over the sand";
    if (GetParam() > 0) {
        EXPECT_GT(brighter, floor / 10) << "the filaments add light";
        EXPECT_EQ(darker, 0);
    } else {
        EXPECT_GT(darker, floor / 3) << "the cells take light away";
        EXPECT_EQ(brighter, 0);
    }
}

TEST_P(WaterPictureTest, CausticsMoveFromOneFrameToTheNext)
{
    const std::vector<bool> floor = FloorMask();
    const std::vector<uint32_t> first = Render({});
    // A single step of a sixtieth of a second separates the two frames; the settings stay the
    // same.
    water_.FrameMove(1.f / 60);
    const std::vector<uint32_t> second = Render({});
    int moved = 0, sand = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        sand += floor[i];
        moved += floor[i] && first[i] != second[i];
        // Outside the floor the frames must be identical, so that movement in the background
        // cannot pass for moving caustics.
        EXPECT_TRUE(floor[i] || first[i] == second[i]) << "pixel " << i;
    }
    EXPECT_GT(moved, sand / 5) << "two frames at 60 frames a second differ on the sand";
}

TEST_P(WaterPictureTest, LightPresetColoursTheTank)
{
    // Taken before a preset is chosen, so both means are over the same pixels whatever the light
    // does to the colours.
    const std::vector<bool> floor = FloorMask();
    // Shift 16 picks red and 0 picks blue. An empty mask would give 0 / 0, a NaN, and the
    // comparisons below would then fail.
    auto mean = [&](const std::vector<uint32_t>& pixels, int shift) {
        double sum = 0, count = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            if (floor[i]) {
                sum += double(pixels[i] >> shift & 0xFF);
                ++count;
            }
        return sum / count;
    };
    lighting_.SelectPreset(0);
    const std::vector<uint32_t> white = Render({});
    Keep("preset0", white);
    lighting_.SelectPreset(5);
    const std::vector<uint32_t> blue = Render({});
    Keep("preset5", blue);
    EXPECT_GT(mean(white, 16), mean(white, 0) + 30) << "sand under white light is warm";
    EXPECT_GT(mean(blue, 0), mean(blue, 16) + 30) << "under the blue preset the sand turns blue";
    EXPECT_LT(mean(blue, 16), mean(white, 16) / 2);
}

TEST_P(WaterPictureTest, BubblesRiseFromTheSource)
{
    // Particles are turned off so that the pixels compared below can be put down to bubbles.
    // Changed settings go through ApplySettings and then SetTankBounds, the same order as in
    // SetUp.
    particles_.amount = 0;
    water_.ApplySettings(&bubbles_, &particles_);
    water_.SetTankBounds(kOceanMin, kOceanMax, kSource);
    // 150 steps of a sixtieth of a second let the stream develop for 2.5 seconds.
    for (int frame = 0; frame < 150; ++frame)
        water_.FrameMove(1.f / 60);
    const std::vector<uint32_t> without = Render({true, false, false});
    const std::vector<uint32_t> with = Render({true, false, true});
    // The particles come back for the kept picture, after the two compared frames have been taken.
    particles_.amount = 20;
    water_.ApplySettings(&bubbles_, &particles_);
    water_.SetTankBounds(kOceanMin, kOceanMax, kSource);
    for (int frame = 0; frame < 150; ++frame)
        water_.FrameMove(1.f / 60);
    Keep("bubbles", Render({true, true, true}));

    D3DXVECTOR3 screen;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Projects the source to pixel coordinates with the camera's own matrices, so the expected
    // column follows any change to the camera.
    D3DXVec3Project(&screen, &kSource, &camera_.viewport, &camera_.projection, &camera_.view, &identity);
    // near counts changed pixels less than 128 columns from the source and far the others. top and
    // low sort the same pixels by height, so a pixel may be in both groupings.
    int near = 0, far = 0, top = 0, low = 0;
    for (UINT y = 0; y < H; ++y)
        for (UINT x = 0; x < W; ++x) {
            const size_t i = size_t(y) * W + x;
            if (with[i] == without[i])
                continue;
            (std::fabs(float(x) - screen.x) < float(W) / 5 ? near : far) += 1;
            // The top third is rows 0 to 119. low takes rows from 181 down to just above the
            // source.
            top += y < H / 3;
            low += y > H / 2 && y < UINT(screen.y);
        }
    EXPECT_GT(near, 200) << "a column of bubbles above the air stone";
    EXPECT_GT(near, 4 * far) << "single bubbles elsewhere are few";
    EXPECT_GT(top, 20) << "the stream reaches the top of the view";
    EXPECT_GT(low, 20) << "and starts at the source";
}

// Runs each test with shaders at level 3 and on the fixed path at level 0, with names ending in
// Level3 and Level0.
INSTANTIATE_TEST_SUITE_P(ShaderLevels, WaterPictureTest, ::testing::Values(3, 0),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace tw::test
