/*
 * Checks effect loading, pooled parameters, technique choice, lights, the water shadow and state
 * blocks by reading values and states back, without drawing. Many tests go through global objects
 * such as g_SharedEffect, g_CurrentDevice and g_FrameTimer, so what a test changes is put back at
 * its end or by the fixture. A test that needs another shader level makes a second device,
 * switches to it and returns to device_ before it leaves. Some effects are the built ones, others
 * are short texts written to the temporary folder.
 */
#include "core/PathString.h"
#include "platform/win/test_hooks.h"
#include "render/D3DErrorBox.h"
#include "render/DXDeviceList.h"
#include "render/DeviceCaps.h"
#include "render/EffectPools.h"
#include "render/FrameTimer.h"
#include "render/LightHelpers.h"
#include "render/ModelEffect.h"
#include "render/SharedEffect.h"
#include "render/StateBlockPair.h"
#include "tests/render/EffectFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tw::test {
namespace {

// A model effect with some of the techniques, each drawing flat white.
std::string EffectWith(const std::vector<std::pair<const char*, int>>& techniques)
{
    // g_cLineColor is declared without being shared. The twin test depends on this: the name
    // matches the pooled parameter, but the value is the effect's own.
    std::string text = "fxo 1;\nparameter float4 g_cLineColor;\nparameter texture DiffuseTexture;\n";
    // The number after level is the lowest shader level at which the technique can be used: one
    // marked 1 serves levels 1, 2 and 3 but not 0.
    for (const auto& [name, level] : techniques)
        text += std::string("technique ") + name + " level " + std::to_string(level) +
                " { pass P { vertex %{ void main() { gl_Position = aPosition; } %} "
                "fragment %{ void main() { twFragColor = vec4(1.0); } %} } }\n";
    return text;
}

class EffectsTest : public EffectFixture {
protected:
    void TearDown() override
    {
        // Released while the device and the shared effect still exist, since the base TearDown
        // lets both go.
        model_.Release();
        EffectFixture::TearDown();
    }

    // The value of a parameter of the current device's effect.
    static std::vector<float> Value(const EffectFile& file, const char* name, int floats)
    {
        // The -99 fill keeps a value that was never written from passing as a zero.
        std::vector<float> out(size_t(floats), -99.f);
        ID3DXEffect* e = file.CurrentEffect();
        EXPECT_NE(e, nullptr);
        if (e) {
            EXPECT_EQ(e->GetValue(e->GetParameterByName(nullptr, name), out.data(), UINT(floats * 4)), D3D_OK) << name;
        }
        return out;
    }

    // A member rather than a local, so that TearDown releases it even when an ASSERT leaves the
    // test early.
    EffectFile model_;
};

TEST_F(EffectsTest, SharedValuesReachModelEffectsOfThePoolButNotTwins)
{
    ASSERT_TRUE(LoadShared());
    // Loaded before the light is set, so the new values have to reach an effect that is already
    // open.
    ASSERT_TRUE(LoadModelEffect(model_, "ANModel", false, 0));
    folder_.Write("Shader/Twin.fxo", EffectWith({{"TE_PS00", 0}}));
    EffectFile twin;
    ASSERT_TRUE(LoadModelEffect(twin, "Twin", false, 0));

    D3DLIGHT9 light{};
    InitLight(light, D3DLIGHT_DIRECTIONAL, 0.f, -1.f, 0.f);
    light.Diffuse = {1.f, 0.f, 0.f, 1.f};
    g_SharedEffect.SetLight(light);
    g_SharedEffect.ResetLineColor();
    EXPECT_EQ(Value(model_, "g_cLightDiffuse", 4), (std::vector<float>{1.f, 0.f, 0.f, 1.f}));
    // The line colour is a grey of the light's luminance; pure red counts 0.2125.
    EXPECT_EQ(Value(model_, "g_cLineColor", 4), (std::vector<float>{0.2125f, 0.2125f, 0.2125f, 1.f}));
    EXPECT_EQ(Value(twin, "g_cLineColor", 4), (std::vector<float>{0.f, 0.f, 0.f, 0.f})) << "a non-shared twin";
    twin.Release();
}

TEST_F(EffectsTest, SharedEffectBindsEverySlotWithItsKind)
{
    ASSERT_TRUE(LoadShared());
    ID3DXEffect* e = g_SharedEffect.CurrentEffect();
    ASSERT_NE(e, nullptr);
    D3DXEFFECT_DESC desc{};
    ASSERT_EQ(e->GetDesc(&desc), D3D_OK);
    // Ties the slot table to the effect: a parameter added on one side alone breaks this count.
    EXPECT_EQ(desc.Parameters, UINT(kSharedSlotCount));
    enum Kind { Matrix, MatrixArray, Vector, Float, Int, Texture };
    // Listed in slot order, so a new slot must be entered at its own place. An entry missing at
    // the end would silently count as Matrix, the enumerator with value 0.
    const Kind kinds[kSharedSlotCount] = {Matrix, Matrix, Matrix, Vector, Matrix, Matrix, Matrix, Matrix,
                                          Matrix, Matrix, MatrixArray, Int, Vector, Vector, Vector, Float,
                                          Vector, Vector, Vector, Vector, Vector, Float, Vector, Vector,
                                          Vector, Vector, Float, Texture, Float, Texture, Texture, Texture};
    // One matrix more than the palette takes, for the cut checked after the loop.
    D3DXMATRIX palette[21];
    for (D3DXMATRIX& m : palette)
        D3DXMatrixIdentity(&m);
    const D3DXVECTOR4 v(1, 2, 3, 4);
    for (int slot = 0; slot < kSharedSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        const D3DXHANDLE h = g_SharedEffect.Handle(slot);
        ASSERT_NE(h, nullptr);
        const bool matrix = kinds[slot] == Matrix || kinds[slot] == MatrixArray;
        // A slot's kind shows in which setters accept it. SetMatrix also works on the matrix
        // array, and SetVector also works on a single float or int, so those two get a size check
        // of their own below.
        EXPECT_EQ(SUCCEEDED(e->SetMatrix(h, &palette[0])), matrix);
        EXPECT_EQ(SUCCEEDED(e->SetVector(h, &v)), kinds[slot] == Vector || kinds[slot] == Float || kinds[slot] == Int);
        EXPECT_EQ(SUCCEEDED(e->SetTexture(h, nullptr)), kinds[slot] == Texture);
        if (kinds[slot] == Float || kinds[slot] == Int) {
            // Two floats are asked for, but a parameter of one component fills just the first, and
            // the -1 stays in the second.
            float one[2] = {0.f, -1.f};
            ASSERT_EQ(e->GetValue(h, one, sizeof one), D3D_OK);
            EXPECT_EQ(one[1], -1.f) << "a single component";
        }
    }
    // The bone palette holds 20 matrices: a longer array is cut to it.
    ASSERT_EQ(e->SetMatrixArray(g_SharedEffect.Handle(kSharedSkinPalettes), palette, 21), D3D_OK);
    float words[16 * 21];
    std::fill(std::begin(words), std::end(words), -1.f);
    ASSERT_EQ(e->GetValue(g_SharedEffect.Handle(kSharedSkinPalettes), words, sizeof words), D3D_OK);
    // Index 304 is the first element of the twentieth matrix, 1 from the identity. Index 320 would
    // begin a twenty-first, and it keeps the -1 of the fill.
    EXPECT_EQ(words[16 * 19], 1.f);
    EXPECT_EQ(words[16 * 20], -1.f);
}

TEST_F(EffectsTest, MissingSharedEffectFailsDeviceInitialisationWithTheGenericError)
{
    EXPECT_FALSE(g_SharedEffect.Load((folder_.Path() + "Shader\\Missing.fxo").c_str()));
    EXPECT_EQ(g_SharedEffect.CurrentEffect(), nullptr);
    // A failed load must not leave a handle table behind.
    EXPECT_EQ(g_SharedEffect.handleTables, nullptr);
    // The device-initialisation hook answers E_FAIL, and the framework shows what that code says.
    std::string shown;
    // The hook stands in for the real message box, so the test does not wait for a click; 1 is the
    // answer of the OK button.
    SetMessageBoxHook([&](const MessageBoxCall& call) {
        shown = call.text;
        return 1;
    });
    ShowD3DErrorBox("Tidewren", E_FAIL, kErrorBoxPlain);
    // The hook refers to the local string, so it has to be removed before the test returns.
    SetMessageBoxHook(nullptr);
    ResetFatalErrorBox();
    // A result of 0 means that the text begins with this sentence; more may follow it.
    EXPECT_EQ(shown.rfind("Generic application error.", 0), 0u) << shown;
}

TEST_F(EffectsTest, FailedLoadLeavesNothingToDrawWith)
{
    EffectFile missing;
    EXPECT_FALSE(LoadModelEffect(missing, "NoSuchEffect", false, 0));
    EXPECT_EQ(missing.CurrentEffect(), nullptr);
    // The range runs one past the table at both ends, so an index outside it must give null too.
    for (int slot = -1; slot <= kModelSlotCount; ++slot)
        EXPECT_EQ(missing.Handle(slot), nullptr);
    // These calls have no effect to work on and must simply return. A device loss can reach an
    // object whose load failed, so the lost and reset pair is included.
    missing.SelectTechnique(kModelTechniqueLine, false);
    missing.SelectTechnique(missing.selectedTechnique, false);
    missing.OnLostDevice();
    missing.OnResetDevice();
    folder_.Write("Shader/Broken.fxo", "fxo 1; parameter nonsense;");
    // The same object is loaded a second time, so a failed load must also leave it fit for another
    // try.
    EXPECT_FALSE(LoadModelEffect(missing, "Broken", false, 0)) << "a file that does not parse";
    EXPECT_EQ(missing.CurrentEffect(), nullptr);
}

TEST_F(EffectsTest, TechniqueFollowsTheShaderLevel)
{
    folder_.Write("Shader/Low.fxo", EffectWith({{"TE_PS11", 1}, {"TE_PS00", 0}, {"TE_LINE", 0}}));
    folder_.Write("Shader/Plain.fxo", EffectWith({{"TE_PS00", 0}, {"TE_LINE", 0}}));
    struct Case {
        int level;
        const char* effect;
        const char* technique;
    };
    // The best technique that both the device and the effect offer is expected. Low has nothing
    // above TE_PS11, so levels 2 and 3 fall back to it, and Plain stays at TE_PS00 even at level
    // 3.
    const Case cases[] = {
        {0, "ANModel", "TE_PS00"}, {1, "ANModel", "TE_PS11"}, {2, "ANModel", "TE_PS14"}, {3, "ANModel", "TE_PS20"},
        {0, "Low", "TE_PS00"},     {1, "Low", "TE_PS11"},     {2, "Low", "TE_PS11"},     {3, "Low", "TE_PS11"},
        {0, "Plain", "TE_PS00"},   {3, "Plain", "TE_PS00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.effect) + " at level " + std::to_string(c.level));
        IDirect3DDevice9* device = DeviceAtLevel(c.level);
        ASSERT_NE(device, nullptr);
        UseDevice(device);
        EXPECT_EQ(g_DeviceCaps.shaderLevel, c.level);
        EffectFile effect;
        ASSERT_TRUE(LoadModelEffect(effect, c.effect, false, 0));
        ASSERT_NE(effect.CurrentEffect(), nullptr);
        EXPECT_EQ(effect.CurrentEffect()->GetTechnique(), effect.CurrentEffect()->GetTechniqueByName(c.technique));
        // The effect holds references to the device, so it goes first. The 0 from the device's
        // Release then shows that nothing was left behind.
        effect.Release();
        EXPECT_EQ(device->Release(), 0u);
    }
    // The globals still point at the last case's released device and must be turned back before
    // TearDown.
    UseDevice(device_);
}

TEST(DeviceCapsTest, EachDeviceGivesItsOwnLevel)
{
    // One after another in one process, as when the device is made anew on another adapter.
    const struct {
        // Pixel shader 2.0 is level 3, 1.4 is level 2, 1.1 is level 1 and none is level 0. The
        // multitexture flag is expected only without pixel shaders and with at least two textures:
        // the row with 0 and 2 has it, the rows with 0 and 1 or with shader 1.1 and 2 do not.
        DWORD pixelShader;
        DWORD textures;
        int level;
        bool multitexture;
    } cases[] = {
        {D3DPS_VERSION(2, 0), 8, 3, false}, {0, 2, 0, true}, {D3DPS_VERSION(1, 4), 8, 2, false},
        {0, 1, 0, false},                   {D3DPS_VERSION(1, 1), 2, 1, false},
    };
    // One object takes all the rows in turn, so a flag or level left from the row before would
    // show. The third row, for example, must clear the flag that the second one set.
    DeviceCaps caps;
    for (const auto& c : cases) {
        D3DCAPS9 d3d{};
        d3d.PixelShaderVersion = c.pixelShader;
        d3d.MaxSimultaneousTextures = c.textures;
        d3d.TextureOpCaps = D3DTEXOPCAPS_MODULATE;
        caps.Set(d3d);
        EXPECT_EQ(caps.shaderLevel, c.level) << c.pixelShader;
        EXPECT_EQ((caps.flags & DeviceCaps::kFixedMultitexture) != 0, c.multitexture) << c.pixelShader;
    }
}

TEST_F(EffectsTest, LineTechniqueIsLeftAgainEvenWhenTheSelectedSlotIsMissing)
{
    // At level 0 the selected slot is TE_PS00, which this effect lacks: its only valid technique is
    // the line one, current from loading.
    folder_.Write("Shader/LinesOnly.fxo", EffectWith({{"TE_PS20", 3}, {"TE_LINE", 0}}));
    struct Case {
        int level;
        const char* effect;
        const char* drawnWith;
    };
    for (const Case& c : {Case{0, "LinesOnly", "TE_LINE"}, Case{3, "LinesOnly", "TE_PS20"}, Case{3, "ANModel", "TE_PS20"}}) {
        SCOPED_TRACE(std::string(c.effect) + " at level " + std::to_string(c.level));
        IDirect3DDevice9* device = DeviceAtLevel(c.level);
        ASSERT_NE(device, nullptr);
        UseDevice(device);
        EffectFile effect;
        ASSERT_TRUE(LoadModelEffect(effect, c.effect, false, 0));
        ID3DXEffect* e = effect.CurrentEffect();
        // The technique chosen by the load, which has to be current again at the end.
        const D3DXHANDLE before = e->GetTechnique();
        EXPECT_EQ(before, e->GetTechniqueByName(c.drawnWith));
        effect.SelectTechnique(kModelTechniqueLine, false);
        EXPECT_EQ(e->GetTechnique(), e->GetTechniqueByName("TE_LINE"));
        // Choosing the line technique must leave selectedTechnique alone, because callers pass
        // that field to get back from it.
        effect.SelectTechnique(effect.selectedTechnique, false);
        EXPECT_EQ(e->GetTechnique(), before);
        effect.Release();
        EXPECT_EQ(device->Release(), 0u);
    }
    UseDevice(device_);
}

TEST_F(EffectsTest, SetLightFillsTheSharedLightParameters)
{
    ASSERT_TRUE(LoadShared());
    struct Case {
        const char* what;
        D3DLIGHTTYPE type;
        float range;
        D3DCOLORVALUE diffuse;
        // The expected direction points towards the light, so the (0, -1, 0) set below becomes (0,
        // 1, 0). A spot light is expected to fill neither vector.
        std::vector<float> dir, pos;
        float inverseRange, luminance;
    };
    // The luminance weights are 0.2125 for red, 0.7154 for green and 0.0721 for blue; they add up
    // to 1, which white gives. The inverse range is 1 / range, so 4 gives 0.25, but a range of 0
    // must give 0 and not an infinity.
    const Case cases[] = {
        {"directional", D3DLIGHT_DIRECTIONAL, 0.f, {1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 0}, 0.f, 0.2125f},
        {"point", D3DLIGHT_POINT, 4.f, {0, 1, 0, 1}, {0, 0, 0, 0}, {1, 2, 3, 0}, 0.25f, 0.7154f},
        {"spot", D3DLIGHT_SPOT, 2.f, {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.5f, 0.0721f},
        {"point, range 0", D3DLIGHT_POINT, 0.f, {1, 1, 1, 1}, {0, 0, 0, 0}, {1, 2, 3, 0}, 0.f, 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DLIGHT9 light{};
        light.Type = c.type;
        light.Diffuse = c.diffuse;
        light.Ambient = {0.1f, 0.2f, 0.3f, 1.f};
        light.Position = {1, 2, 3};
        light.Direction = {0, -1, 0};
        light.Range = c.range;
        g_SharedEffect.SetLight(light);
        EXPECT_NEAR(g_SharedEffect.lightLuminance, c.luminance, 1e-6f);
        EXPECT_EQ(Value(g_SharedEffect, "g_vLightDir", 4), c.dir);
        EXPECT_EQ(Value(g_SharedEffect, "g_vLightPos", 4), c.pos);
        EXPECT_EQ(Value(g_SharedEffect, "g_fLightInvRange", 1)[0], c.inverseRange);
        EXPECT_NEAR(Value(g_SharedEffect, "g_fDiffusePower", 1)[0], c.luminance, 1e-6f);
        EXPECT_EQ(Value(g_SharedEffect, "g_cLightAmbient", 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 1.f}));
        // The light's own specular colour is left at zero here; the effect is given the diffuse
        // colour in its place.
        EXPECT_EQ(Value(g_SharedEffect, "g_cLightSpecular", 4),
                  (std::vector<float>{c.diffuse.r, c.diffuse.g, c.diffuse.b, c.diffuse.a}));
        D3DLIGHT9 onDevice{};
        // SetLight also hands the light to the device, as light 0.
        ASSERT_EQ(device_->GetLight(0, &onDevice), D3D_OK);
        EXPECT_EQ(onDevice.Type, c.type);

        // Light in model space reaches only the slot of its type.
        const std::vector<float> dirBefore = Value(g_SharedEffect, "g_vLightDirInModel", 4);
        const std::vector<float> posBefore = Value(g_SharedEffect, "g_vLightPosInModel", 4);
        g_SharedEffect.SetLightInModel(D3DXVECTOR3(7, 8, 9));
        // The fourth component is written as 0.
        const std::vector<float> seven{7, 8, 9, 0};
        EXPECT_EQ(Value(g_SharedEffect, "g_vLightDirInModel", 4), c.type == D3DLIGHT_DIRECTIONAL ? seven : dirBefore);
        EXPECT_EQ(Value(g_SharedEffect, "g_vLightPosInModel", 4), c.type == D3DLIGHT_POINT ? seven : posBefore);
    }
}

TEST_F(EffectsTest, WaterShadowAdvancesOnlyOnDeviceZero)
{
    ASSERT_TRUE(LoadShared());
    // With a frame time of 0.5 the rates 1 and 2 move the offsets by 0.5 and by 1.
    g_FrameTimer.frameTime = 0.5;
    g_SharedEffect.UpdateWaterShadow(0.1f, 0.2f, 1.f, 2.f);
    EXPECT_FLOAT_EQ(g_SharedEffect.waterOffsetX, 0.5f);
    EXPECT_FLOAT_EQ(g_SharedEffect.waterPhase, 0.5f);
    const std::vector<float> first = Value(g_SharedEffect, "g_vWaterSParam", 4);
    // The sway is taken from the phase before this call advances it: sine and cosine are those of
    // 0, although the phase reads 0.5 afterwards. The last two components are thus 0.5 and 0.1.
    EXPECT_FLOAT_EQ(first[2], 0.5f + 0.1f * std::sin(0.f));
    EXPECT_FLOAT_EQ(g_SharedEffect.waterOffsetY, 0.f) << "a whole unit of offset wraps: the pattern repeats";
    EXPECT_FLOAT_EQ(first[3], 0.f + 0.1f * std::cos(0.f));
    // Devices that draw the same frame must show the same water, so the offsets may not move once
    // more for the second one.
    g_CurrentDeviceIndex = 1;
    g_SharedEffect.UpdateWaterShadow(0.1f, 0.2f, 1.f, 2.f);
    g_CurrentDeviceIndex = 0;
    EXPECT_FLOAT_EQ(g_SharedEffect.waterOffsetX, 0.5f) << "another device repeats device 0's vector";
    EXPECT_FLOAT_EQ(g_SharedEffect.waterPhase, 0.5f);
    g_SharedEffect.OverrideWaterShadow(3.f, 4.f);
    // The override replaces the first two components and keeps the offsets; the restore brings
    // back the whole vector.
    EXPECT_EQ(Value(g_SharedEffect, "g_vWaterSParam", 4), (std::vector<float>{3.f, 4.f, first[2], first[3]}));
    g_SharedEffect.RestoreWaterShadow();
    EXPECT_EQ(Value(g_SharedEffect, "g_vWaterSParam", 4), first);
    g_SharedEffect.SetWaterShadowMapScale(128.f);
    // The parameter holds the size of one texel, so a map of 128 gives 1 / 128.
    EXPECT_EQ(Value(g_SharedEffect, "g_fWaterSMapUV", 1)[0], 1.f / 128.f);
    // The timer is global, and a frame time left at 0.5 would move things in later tests.
    g_FrameTimer.frameTime = 0.0;
}

TEST_F(EffectsTest, CameraMatricesKeepTheEyeAndTheProduct)
{
    ASSERT_TRUE(LoadShared());
    D3DXMATRIX view, inverse, projection, product;
    D3DXMatrixTranslation(&view, -1.f, -2.f, -3.f);
    // Built by hand as the opposite translation, so the eye at (1, 2, 3) can be read straight from
    // its last row.
    D3DXMatrixTranslation(&inverse, 1.f, 2.f, 3.f);
    D3DXMatrixScaling(&projection, 2.f, 2.f, 1.f);
    g_SharedEffect.SetCameraMatrices(view, inverse, projection);
    D3DXMatrixMultiply(&product, &view, &projection);
    EXPECT_EQ(g_SharedEffect.eyePosition.x, 1.f);
    EXPECT_EQ(g_SharedEffect.eyePosition.z, 3.f);
    const std::vector<float> got = Value(g_SharedEffect, "g_mViewProj", 16);
    // The 16 members lie one after another from _11 on. The product is view times projection,
    // untransposed, and its entries are small whole numbers, so an exact comparison holds.
    EXPECT_EQ(got, std::vector<float>(&product._11, &product._11 + 16));
}

// Starts at -1 so that a call for device 0 can be told from no call.
int g_recordedFor = -1;

// Given to Record as its callback. While recording, the render state goes into the block and not
// onto the device.
void RecordCullClockwise(int device)
{
    g_recordedFor = device;
    g_CurrentDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
}

TEST_F(EffectsTest, StateBlockPairsApplyAndRestore)
{
    // The cull mode is followed through record, begin and end. It starts at the Direct3D default,
    // counterclockwise, turns clockwise inside the pair and must return afterwards.
    StateBlockPair pair;
    pair.Record(nullptr);
    EXPECT_EQ(pair.blocks[0].count, 0) << "no callback, nothing recorded";
    pair.Record(RecordCullClockwise);
    EXPECT_EQ(g_recordedFor, 0);
    ASSERT_EQ(pair.blocks[1].count, 1);
    DWORD cull = 0;
    device_->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW)) << "recording applies nothing";
    pair.Begin();
    device_->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, DWORD(D3DCULL_CW));
    pair.End();
    device_->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW));

    // Saved again before each use: what was set in between comes back after the next use.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    pair.Begin();
    pair.End();
    device_->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, DWORD(D3DCULL_NONE));

    pair.Release();
    // Release clears the elements but keeps the count, so a later Begin meets a null block and has
    // to pass over it.
    EXPECT_EQ(pair.blocks[0].count, 1);
    EXPECT_EQ(pair.blocks[0][0], nullptr);
    pair.Begin();
    device_->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, DWORD(D3DCULL_NONE)) << "released blocks do nothing";
    // A released pair can be recorded again, and both blocks are then made anew.
    pair.Record(RecordCullClockwise);
    EXPECT_NE(pair.blocks[0][0], nullptr);
    EXPECT_NE(pair.blocks[1][0], nullptr);
}

TEST(LightHelpers, InitLightSetsOnlyWhatItsTypeUses)
{
    struct Case {
        D3DLIGHTTYPE type;
        D3DVECTOR position, direction;
        float range;
    };
    // The largest light range that Direct3D 9 allows; its square still fits in a float.
    const float far = std::sqrt(std::numeric_limits<float>::max());
    // The nines are what the light held before the call and must survive in the field that its
    // type does not use. A directional light takes 3, 4, 0 as a direction and scales it to length
    // 1, giving 0.6, 0.8, 0, and its range of 5 stays.
    for (const Case& c : {Case{D3DLIGHT_POINT, {3, 4, 0}, {9, 9, 9}, far}, Case{D3DLIGHT_SPOT, {3, 4, 0}, {9, 9, 9}, far},
                          Case{D3DLIGHT_DIRECTIONAL, {9, 9, 9}, {0.6f, 0.8f, 0}, 5.f}}) {
        SCOPED_TRACE(c.type);
        D3DLIGHT9 light{};
        light.Position = light.Direction = {9, 9, 9};
        light.Range = 5.f;
        light.Diffuse.a = 0.25f;
        InitLight(light, c.type, 3.f, 4.f, 0.f);
        EXPECT_EQ(light.Type, c.type);
        // The channels add up to 3 for a white light. The alpha set above is not part of that and
        // must be kept.
        EXPECT_EQ(light.Diffuse.r + light.Diffuse.g + light.Diffuse.b, 3.f);
        EXPECT_EQ(light.Diffuse.a, 0.25f);
        EXPECT_NEAR(light.Position.x, c.position.x, 1e-6f);
        EXPECT_NEAR(light.Direction.x, c.direction.x, 1e-6f);
        EXPECT_NEAR(light.Direction.y, c.direction.y, 1e-6f);
        EXPECT_FLOAT_EQ(light.Range, c.range);
    }
}

TEST(LightHelpers, ColorValueFromArgbSplitsTheChannels)
{
    // The bytes run alpha, red, green, blue from the top. Dividing by 255 rather than 256 makes
    // 0xFF exactly 1, and 0x7F becomes 127 / 255.
    const D3DXCOLOR c = ColorValueFromArgb(0x80FF7F00);
    EXPECT_FLOAT_EQ(c.a, 128.f / 255.f);
    EXPECT_FLOAT_EQ(c.r, 1.f);
    EXPECT_FLOAT_EQ(c.g, 127.f / 255.f);
    EXPECT_FLOAT_EQ(c.b, 0.f);
}

}  // namespace
}  // namespace tw::test
