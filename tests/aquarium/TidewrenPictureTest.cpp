// Tidewrens drawn through the tidewren effects on the headless device, each technique against its
// reference picture: one at rest, one mid-swim and leaning, one anchored with its tail curled, under
// the shared light with the caustics playing over them; and the default species the content build
// made, posed the same way. With TW_PICTURE_DIR set the frames are kept.
#include "aquarium/FishAttributes.h"
#include "aquarium/TankParams.h"
#include "aquarium/WaterEffects.h"
#include "core/PackFile.h"
#include "core/UserSettings.h"
#include "models/MeshCache.h"
#include "render/DeviceCaps.h"
#include "render/FrameTimer.h"
#include "render/LightHelpers.h"
#include "render/ModelEffect.h"
#include "render/SharedEffect.h"
#include "render/TextureCache.h"
#include "tests/aquarium/Pictures.h"
#include "tests/aquarium/TidewrenFixture.h"
#include "tests/render/ReferencePicture.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

namespace tw::test {
namespace {

// Red, green and blue only: the clear adds a full alpha, and the pixel counts mask alpha out
// before they compare with it.
constexpr uint32_t kBackground = 0x1C4660;

struct Technique {
    const char* name;  // of the reference picture
    int level;         // the device's shader level
    bool bump;
    bool outline;
    bool caustics;  // whether the technique shows them
};
const Technique kTechniques[] = {
    {"TWren_PS20", 3, false, false, true}, {"TWrenBump_PS20", 3, true, false, true},
    {"TWren_PS14", 2, false, false, true}, {"TWren_PS11", 1, false, false, false},
    {"TWren_PS00", 0, false, false, true}, {"TWren_LINE", 3, false, true, false},
};

// Each technique in the table runs every test here on a fresh device. The base fixture calls
// MakeDevice before it builds the rig's models and ReleaseDevice after it has dropped them.
class TidewrenPictureTest : public TidewrenFixture, public ::testing::WithParamInterface<Technique> {
protected:
    static constexpr UINT W = 288, H = 216;

    void MakeDevice() override
    {
        for (const char* effect : {"TWren.fxo", "TWrenBump.fxo"})
            folder_.Write(std::string("Shader/") + effect,
                          TempFolder::Read(std::string(TW_PROGRAM_DIR) + "/Shader/" + effect));
        folder_.Write("System.vmf", TempFolder::Read(std::string(TW_PROGRAM_DIR) + "/System.vmf"));
        // The reported level is set before the device is opened, so that the device and the
        // effects loaded on it see the level of the technique under test.
        tw::d3d9::SetReportedShaderLevel(GetParam().level);
        scene_ = OpenPictureDevice(W, H, entry_);
        ASSERT_NE(scene_, nullptr);
        ASSERT_TRUE(LoadShared());
        ASSERT_TRUE(LoadModelEffect(effect_, "TWren", GetParam().bump, 0));

        savedParams_ = g_TankParams;
        // A pattern finer than a tank's, so that the small bodies show several filaments.
        g_TankParams.causticParam0 = 1.2f;
        g_TankParams.causticParam1 = 0.8f;
        // The global pointer is saved before the local settings object is built and put back once
        // it is filled, so that it is not left on an object that ends with this function.
        UserSettings* const savedSettings = g_Settings;
        UserSettings defaults;
        defaults.SetDefaults(1920, 1080);
        g_Settings = savedSettings;
        // The settings are copied into members because the water effects are given their
        // addresses.
        bubbles_ = defaults.bubbles;
        particles_ = defaults.particles;
        water_.ApplySettings(&bubbles_, &particles_);
        ASSERT_EQ(water_.InitDeviceObjects(), D3D_OK);
        water_.RestoreDeviceObjects();
        water_.SetTankBounds(D3DXVECTOR3(-5.f, 0.f, 0.f), D3DXVECTOR3(5.f, 6.f, 4.f), D3DXVECTOR3(0.f, 0.25f, 2.f));
        // A fixed frame time keeps the pictures from depending on how fast the machine runs.
        g_FrameTimer.frameTime = 1.0 / 60;
    }

    // Runs when the manager, and with it the tidewrens, are already gone, so the pools and caches
    // can be emptied. Everything made on the device goes before the device is closed; the water
    // effects are invalidated first and deleted second. The globals changed by MakeDevice are put
    // back last.
    void ReleaseDevice() override
    {
        for (ANAnimSetList& pool : speciesPools_)
            pool.Clear();
        g_FishAttributeCache.Clear();
        g_MeshCache.DeleteAll();
        water_.InvalidateDeviceObjects();
        water_.DeleteDeviceObjects();
        effect_.Release();
        g_SharedEffect.Release();
        ClosePictureDevice(scene_, entry_);
        g_TankParams = savedParams_;
        g_FrameTimer.frameTime = 0.0;
    }

    // A tidewren posed by its body alone (no behaviour, no swimming), turned three quarters to the view.
    Tidewren* Posed(int kind, float x, int row, float seconds)
    {
        return Pose(Add(kind, D3DXVECTOR3(x, 0.f, 0.f), 1.1f), row, seconds);
    }

    // A tidewren of a default species from the program folder, rigged from its kind's pool, placed.
    Tidewren* Species(int32_t id, int kind, float x)
    {
        ANAnimSetList& pool = speciesPools_[kind - 1];
        const std::string folder = std::string(TW_PROGRAM_DIR) + "/Fish/";
        PackFile pools((folder + "ASPool" + std::to_string(kind)).c_str(), PackFile::File);
        // The archive is read once for each kind in a test: the second and third tidewren of a
        // kind find the sets already in the pool.
        if (pool.sets.count == 0) {
            EXPECT_GT(pool.LoadArchive(&pools, true), 0);
        }
        PackFile archive((folder + "TW" + std::to_string(id)).c_str(), PackFile::File);
        char name[32];
        std::snprintf(name, sizeof name, "AQFish%d", int(id));
        MeshFrame* model = g_MeshCache.LoadFromArchive(name, &archive);
        FishAttributes* attributes = g_FishAttributeCache.Get(id, &archive);
        // A function that returns a value cannot use the ASSERT macros, so failures are recorded
        // here and a null return lets the calling test stop.
        EXPECT_NE(model, nullptr);
        EXPECT_NE(model ? model->skin.get() : nullptr, nullptr) << "a tidewren's model carries its skin";
        if (!model || !attributes)
            return nullptr;
        auto* tidewren = new Tidewren(id, model, attributes);
        tidewren->SetupRig(kind, &pool);
        tidewren->SetScale(1.f);
        manager_->creatures.Add(tidewren);
        D3DXMATRIX placement;
        D3DXMatrixRotationY(&placement, 1.1f);
        placement._41 = x;
        tidewren->Reset(&placement);
        return tidewren;
    }

    // Puts the body at a moment of an animation row, or at rest when row is negative. The calls
    // name SkinnedBody::Update outright, which bypasses any override in Tidewren. The row is only
    // queued by PlayRow, so one short step starts it before the wanted time is played: 0.3 seconds
    // of swimming takes an update of 1/30 and then one of 0.3.
    Tidewren* Pose(Tidewren* tidewren, int row, float seconds)
    {
        tidewren->SetEffect(&effect_);
        if (row >= 0) {
            tidewren->PlayRow(row, 0);
            tidewren->SkinnedBody::Update(kStep);  // the queued set starts
            tidewren->SkinnedBody::Update(seconds);
        } else {
            tidewren->SkinnedBody::Update(0.f);
        }
        return tidewren;
    }

    // Draws the given tidewrens in one scene and returns the back buffer's pixels. The bodies are
    // not updated here, so two calls in a row show the same poses, and a difference between them
    // comes from the caustics switch.
    std::vector<uint32_t> Render(const std::vector<Tidewren*>& tidewrens, bool caustics = true)
    {
        const Technique& technique = GetParam();
        scene_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        scene_->SetRenderState(D3DRS_ALPHAREF, 1);
        scene_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        scene_->SetRenderState(D3DRS_ZENABLE, TRUE);
        scene_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        for (DWORD s : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
            scene_->SetSamplerState(0, D3DSAMPLERSTATETYPE(s), D3DTEXF_LINEAR);
        scene_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000 | kBackground, 1.f, 0);

        D3DXMATRIX view, inverse, projection;
        // The eye is about 3.11 from the target. With a field of view of 0.8 the picture reaches
        // about 1.32 up and down there, and 1.76 to each side at 4:3, which leaves room for bodies
        // at x = -0.95, 0 and 0.95.
        const D3DXVECTOR3 eye(0.f, 0.35f, -3.1f), at(0.f, 0.05f, 0.f), up(0.f, 1.f, 0.f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixInverse(&inverse, nullptr, &view);
        D3DXMatrixPerspectiveFovLH(&projection, 0.8f, float(W) / float(H), 0.5f, 20.f);
        g_SharedEffect.SetCameraMatrices(view, inverse, projection);
        D3DLIGHT9 light{};
        InitLight(light, D3DLIGHT_DIRECTIONAL, 0.35f, -1.f, 0.45f);
        light.Diffuse = {0.95f, 0.97f, 1.f, 1.f};
        light.Ambient = {0.2f, 0.26f, 0.32f, 1.f};
        g_SharedEffect.SetLight(light);

        scene_->BeginScene();
        IDirect3DTexture9* caustic = water_.SetCausticParameters();
        // The pattern reaches the bodies by two routes, the shared effect's texture and the second
        // texture stage. Both have to be cut for a picture without caustics.
        if (!caustics) {
            g_SharedEffect.CurrentEffect()->SetTexture(g_SharedEffect.Handle(kSharedWaterShadowTexture), nullptr);
            caustic = nullptr;
        }
        if (technique.level == 0) {
            // The fixed-function path multiplies the caustic pattern in on the second stage.
            scene_->SetTexture(1, caustic);
            scene_->SetTextureStageState(1, D3DTSS_COLOROP, caustic ? D3DTOP_MODULATE : D3DTOP_DISABLE);
            scene_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            scene_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
            scene_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        }
        if (technique.outline) {
            g_SharedEffect.SetLineColor(D3DXCOLOR(0.9f, 0.8f, 0.5f, 1.f));
            scene_->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        }
        for (Tidewren* tidewren : tidewrens) {
            if (technique.outline)
                tidewren->DrawWireframe();
            else
                tidewren->Draw();
        }
        // Wireframe fill and the second stage are switched off again, or the next call on this
        // device would start from them.
        scene_->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        scene_->SetTexture(1, nullptr);
        scene_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        scene_->EndScene();
        std::vector<uint32_t> pixels;
        UINT w = 0, h = 0;
        EXPECT_TRUE(tw::d3d9::ReadBackBuffer(scene_, pixels, w, h));
        return pixels;
    }

    IDirect3DDevice9* scene_ = nullptr;
    EffectFile effect_;
    ANAnimSetList speciesPools_[2];
    WaterEffects water_;
    BubbleSettings bubbles_{};
    ParticleSettings particles_{};
    TankParams savedParams_{};
};

// Checks the picture against the technique's reference, then draws the same poses without caustics
// and compares the two frames pixel by pixel.
TEST_P(TidewrenPictureTest, AtRestMidSwimAndAnchoredWithTheTailCurled)
{
    Tidewren* resting = Posed(1, -0.95f, -1, 0.f);
    // A quarter into the swimming set: the tail at the far end of its sweep; leaning as it swims.
    Tidewren* swimming = Posed(1, 0.f, TidewrenRow::Swim, 0.3f);
    swimming->tilt = 0.3f;
    // The curl played to its end: the tail wound round the dock below.
    Tidewren* anchored = Posed(1, 0.95f, TidewrenRow::Anchor, 2.2f);
    const std::vector<uint32_t> pixels = Render({resting, swimming, anchored});
    SavePicture(GetParam().name, pixels, int(W), int(H));
    EXPECT_TRUE(MatchesReference(pixels, int(W), int(H),
                                 std::string(TW_SOURCE_DIR) + "/tests/aquarium/reference/" + GetParam().name + ".tga",
                                 kBackground));

    // The caustics play over the bodies and nowhere else.
    const std::vector<uint32_t> plain = Render({resting, swimming, anchored}, false);
    SavePicture((std::string(GetParam().name) + "_without_caustics").c_str(), plain, int(W), int(H));
    int body = 0, changed = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The frame without caustics decides what is body and what is background. Background
        // pixels must be equal in both frames, alpha included; body pixels are counted, and those
        // that differ are counted again.
        if ((plain[i] & 0xFFFFFF) == kBackground) {
            EXPECT_EQ(pixels[i], plain[i]) << "pixel " << i;
            continue;
        }
        ++body;
        changed += pixels[i] != plain[i];
    }
    // The frame has 62208 pixels, so the bodies must cover more than 3110. An empty or nearly
    // empty picture would otherwise pass the caustics check of a technique that shows none.
    EXPECT_GT(body, int(pixels.size() / 20));
    if (GetParam().caustics)
        EXPECT_GT(changed, body / 4) << "the caustic term lights the bodies";
    else
        EXPECT_EQ(changed, 0);
}

// These models come from the program folder and have no reference picture here. The test asks that
// the bodies cover more than a twenty-fifth of the frame and, for the first kind, that the
// anchored tail holds its place.
TEST_P(TidewrenPictureTest, TheDefaultTidewrensAtRestMidSwimAndAnchoredOrStartled)
{
    struct Kind {
        int32_t id;
        int kind;
        int third;  // the row of the third pose: anchored for the first kind, startled for the second
        float seconds;
    };
    for (const Kind k : {Kind{10103, 1, TidewrenRow::Anchor, 3.8f}, Kind{10109, 2, TidewrenRow::Startled, 0.5f}}) {
        SCOPED_TRACE(k.id);
        Tidewren* resting = Species(k.id, k.kind, -0.95f);
        Tidewren* swimming = Species(k.id, k.kind, 0.f);
        Tidewren* third = Species(k.id, k.kind, 0.95f);
        // Species gives null when a model or its attributes did not load; the poses below would
        // use the pointer.
        ASSERT_TRUE(resting && swimming && third);
        Pose(resting, -1, 0.f);
        Pose(swimming, TidewrenRow::Swim, 0.4f);
        swimming->tilt = 0.3f;
        Pose(third, k.third, k.seconds);
        const std::vector<uint32_t> pixels = Render({resting, swimming, third});
        SavePicture((std::string("Species") + std::to_string(k.id) + "_" + GetParam().name).c_str(), pixels, int(W),
                    int(H));
        int body = 0;
        for (uint32_t p : pixels)
            body += (p & 0xFFFFFF) != kBackground;
        EXPECT_GT(body, int(pixels.size() / 25)) << "the three bodies show";
        // Anchored, the drawn tail tip stays where the body's placement puts it.
        if (k.kind == 1) {
            const ANFrameNode* tip = third->frames.FindByName("T04");
            ASSERT_NE(tip, nullptr);
            D3DXVECTOR3 local(tip->matrix._41, tip->matrix._42, tip->matrix._43), drawn;
            // The frame's matrix gives the tip in the model's space after the pose, and the world
            // matrix carries it into the tank. The distance to TailAnchor covers the whole path,
            // the set's root movement included, with 0.03 allowed.
            D3DXVec3TransformCoord(&drawn, &local, &third->world);
            const D3DXVECTOR3 anchor = third->TailAnchor(), off = drawn - anchor;
            EXPECT_LT(D3DXVec3Length(&off), 0.03f);
        }
        // The next round adds three tidewrens of the other kind, so this round's leave the manager
        // first.
        for (Tidewren* tidewren : {resting, swimming, third})
            manager_->RemoveCreature(tidewren);
    }
}

// The technique's name becomes the end of the test's name, so it has to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Techniques, TidewrenPictureTest, ::testing::ValuesIn(kTechniques),
                         [](const ::testing::TestParamInfo<Technique>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw::test
