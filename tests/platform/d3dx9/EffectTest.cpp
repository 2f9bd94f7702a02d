/*
 * Builds effects from fxo text and checks their parameters, techniques, device state and drawn
 * pixels. The drawing tests set parameters through handles, then draw a quad between BeginPass and
 * EndPass inside Begin and End, and compare pixels of the target. Values reach the shaders at
 * BeginPass or CommitChanges, and End puts back the state that a pass changed unless the caller
 * opts out. The fixture owns the effects made through its helper and the shared pool, and releases
 * them before the base fixture is torn down.
 */
#include "platform/d3dx9/d3dx9.h"
#include "tests/platform/d3d9/DeviceFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace tw::test {
namespace {

// A flat colour through a matrix: the parameters reach the program of the draw.
const char* const kColourEffect = R"(fxo 1;
parameter float4x4 g_mWorld shared;
parameter float4 g_cTint shared = 1, 1, 1, 1;
parameter float4 g_cOwn = 0, 0, 0, 1;
parameter int g_iMode = 0;
parameter texture Picture;
technique TE_HIGH level 3 <string Kind = "shader"; float Weight = 0.5;> {
    pass P0 {
        render CULLMODE = 1;
        render ZENABLE = 0;
        sampler 0 PictureSampler = Picture { MINFILTER = 1; MAGFILTER = 1; }
        vertex %{
void main() { gl_Position = vec4(aPosition.xyz, 1.0) * g_mWorld; }
%}
        fragment %{
void main() {
    vec4 c = g_iMode == 1 ? g_cOwn : g_cTint;
    if (PictureSamplerBound) c *= texture(PictureSampler, vec2(0.5));
    twFragColor = c;
}
%}
    }
}
technique TE_LOW level 0 {
    pass P0 {
        render CULLMODE = 1;
        render ZENABLE = 0;
        vertex %{
void main() {
    gl_Position = vec4(aPosition.xyz, 1.0) * g_mWorld;
    twDiffuse = g_cTint; twSpecular = vec4(0.0); twTexCoord0 = vec4(0.0); twTexCoord1 = vec4(0.0);
}
%}
        fragment fixed;
    }
}
)";

// Three packed floats match D3DFVF_XYZ, and the struct's size is passed as the stride of the
// draws.
struct XyzVertex {
    float x, y, z;
};
// The left and right halves of the target.
const XyzVertex kLeftHalf[4] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {0, 1, 0.5f}, {0, -1, 0.5f}};
// With an identity g_mWorld these are clip-space positions. The corners go clockwise from the
// bottom left, so a fan of two triangles fills the rectangle.
const XyzVertex kRightHalf[4] = {{0, -1, 0.5f}, {0, 1, 0.5f}, {1, 1, 0.5f}, {1, -1, 0.5f}};

// Effects have to go before the pool: its count reaches 0 only once they have given back what they
// hold. The reported shader level lives outside the fixture and one test lowers it, so TearDown
// sets it to 3 for the tests that follow.
class EffectTest : public DeviceFixture {
protected:
    void TearDown() override
    {
        for (ID3DXEffect* e : effects_) {
            if (e) {
                EXPECT_EQ(e->Release(), 0u);
            }
        }
        if (pool_) {
            EXPECT_EQ(pool_->Release(), 0u);
        }
        tw::d3d9::SetReportedShaderLevel(3);
        DeviceFixture::TearDown();
    }

    // Creates an effect, checks the result against expected and prints the error text if they
    // differ. The result may be null and is recorded either way; the fixture releases it, so a
    // test must not do so itself.
    ID3DXEffect* Make(const std::string& text, ID3DXEffectPool* pool, HRESULT expected = D3D_OK,
                      IDirect3DDevice9* device = nullptr)
    {
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* errors = nullptr;
        EXPECT_EQ(D3DXCreateEffect(device ? device : device_, text.data(), UINT(text.size()), nullptr, nullptr, 0, pool, &effect, &errors),
                  expected)
            << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        // The error buffer is a separate object owned by the caller, whether or not the effect was
        // made.
        if (errors)
            errors->Release();
        effects_.push_back(effect);
        return effect;
    }

    // The pool is made on first use and handed out again afterwards, so all effects a test makes
    // with it share one set of values.
    ID3DXEffectPool* Pool()
    {
        if (!pool_) {
            EXPECT_EQ(D3DXCreateEffectPool(&pool_), D3D_OK);
        }
        return pool_;
    }

    // A full-screen quad drawn through every pass of the current technique.
    void DrawThrough(ID3DXEffect* effect, DWORD flags = 0)
    {
        // The corners are in clip space already, so the caller has to set g_mWorld to the identity
        // for the quad to cover the target.
        const XyzVertex quad[4] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, 1, 0.5f}, {1, -1, 0.5f}};
        ASSERT_EQ(device_->SetFVF(D3DFVF_XYZ), D3D_OK);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, flags), D3D_OK);
        for (UINT p = 0; p < passes; ++p) {
            ASSERT_EQ(effect->BeginPass(p), D3D_OK);
            ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(XyzVertex)), D3D_OK);
            ASSERT_EQ(effect->EndPass(), D3D_OK);
        }
        ASSERT_EQ(effect->End(), D3D_OK);
        // Pixels read before this draw would be stale for the next check.
        pixels_.clear();
    }

    // SetMatrix takes an address, so callers keep the result in a local.
    static D3DXMATRIX Identity()
    {
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        return m;
    }

    // Null until Pool() is first called, in which case TearDown has nothing to release.
    ID3DXEffectPool* pool_ = nullptr;
    // Failed creations leave null entries, which TearDown skips; each other entry stands for one
    // reference.
    std::vector<ID3DXEffect*> effects_;
};

TEST_F(EffectTest, DescribesParametersTechniquesAndAnnotations)
{
    ID3DXEffect* e = Make(kColourEffect, nullptr);
    ASSERT_NE(e, nullptr);
    D3DXEFFECT_DESC desc{};
    ASSERT_EQ(e->GetDesc(&desc), D3D_OK);
    // The four g_ parameters and Picture; the sampler declared inside the pass is not counted.
    EXPECT_EQ(desc.Parameters, 5u);
    EXPECT_EQ(desc.Techniques, 2u);
    D3DXHANDLE high = e->GetTechniqueByName("TE_HIGH");
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(e->GetTechnique(), high) << "the first valid technique is current";
    EXPECT_EQ(e->GetTechniqueByName("TE_NONE"), nullptr);
    EXPECT_EQ(e->GetParameterByName(nullptr, "g_cOwn") != nullptr, true);
    // A lookup beneath a vector parameter finds nothing, since x is a component and not a named
    // member.
    EXPECT_EQ(e->GetParameterByName(e->GetParameterByName(nullptr, "g_cOwn"), "x"), nullptr);
    float weight = 0.f;
    ASSERT_EQ(e->GetValue(e->GetAnnotationByName(high, "Weight"), &weight, sizeof weight), D3D_OK);
    EXPECT_EQ(weight, 0.5f);
    const char* kind = nullptr;
    // A string is returned as a pointer to its text, so the size passed is that of the pointer,
    // not the length of the text.
    ASSERT_EQ(e->GetValue(e->GetAnnotationByName(high, "Kind"), &kind, sizeof kind), D3D_OK);
    EXPECT_STREQ(kind, "shader");
    float tint[4] = {};
    ASSERT_EQ(e->GetValue(e->GetParameterByName(nullptr, "g_cTint"), tint, sizeof tint), D3D_OK);
    EXPECT_EQ(tint[3], 1.f) << "defaults are the starting values";
}

TEST_F(EffectTest, NullAndForeignHandlesAreRefusedWithoutChange)
{
    ID3DXEffect* e = Make(kColourEffect, nullptr);
    ID3DXEffect* other = Make(kColourEffect, nullptr);
    ASSERT_TRUE(e && other);
    const D3DXHANDLE before = e->GetTechnique();
    const D3DXMATRIX m = Identity();
    const D3DXVECTOR4 v(1, 2, 3, 4);
    // Three kinds of bad handle: null, the handle of the same parameter in another effect, and a
    // name given in place of a handle. An effect therefore has to recognise its own handles, even
    // against a twin built from the same source.
    for (D3DXHANDLE bad : {D3DXHANDLE(nullptr), other->GetParameterByName(nullptr, "g_cOwn"), D3DXHANDLE("g_cOwn")}) {
        EXPECT_EQ(e->SetVector(bad, &v), D3DERR_INVALIDCALL);
        EXPECT_EQ(e->SetMatrix(bad, &m), D3DERR_INVALIDCALL);
        EXPECT_EQ(e->SetFloat(bad, 1.f), D3DERR_INVALIDCALL);
        EXPECT_EQ(e->SetInt(bad, 1), D3DERR_INVALIDCALL);
        EXPECT_EQ(e->SetBool(bad, TRUE), D3DERR_INVALIDCALL);
        EXPECT_EQ(e->SetValue(bad, &v, sizeof v), D3DERR_INVALIDCALL);
        EXPECT_EQ(e->SetTexture(bad, nullptr), D3DERR_INVALIDCALL);
        EXPECT_EQ(e->SetTechnique(bad), D3DERR_INVALIDCALL);
    }
    EXPECT_EQ(e->GetTechnique(), before);
    // The refused vector starts with 1 and the default of g_cOwn with 0, so the first component
    // would show a write that got through.
    float own[4] = {};
    ASSERT_EQ(e->GetValue(e->GetParameterByName(nullptr, "g_cOwn"), own, sizeof own), D3D_OK);
    EXPECT_EQ(own[0], 0.f);
    EXPECT_EQ(own[3], 1.f);
}

TEST_F(EffectTest, ValuesConvertToTheParameterType)
{
    ID3DXEffect* e = Make(kColourEffect, nullptr);
    ASSERT_NE(e, nullptr);
    D3DXHANDLE mode = e->GetParameterByName(nullptr, "g_iMode");
    // The fraction is cut off: 2.75 becomes 2, where rounding would give 3.
    ASSERT_EQ(e->SetFloat(mode, 2.75f), D3D_OK);
    int value = 0;
    ASSERT_EQ(e->GetValue(mode, &value, sizeof value), D3D_OK);
    EXPECT_EQ(value, 2);
    D3DXHANDLE own = e->GetParameterByName(nullptr, "g_cOwn");
    // The integer is converted, so 3 is read back as the float 3.0 in the first component.
    ASSERT_EQ(e->SetInt(own, 3), D3D_OK);
    float f[4] = {};
    ASSERT_EQ(e->GetValue(own, f, sizeof f), D3D_OK);
    EXPECT_EQ(f[0], 3.f);
    EXPECT_EQ(f[3], 1.f) << "a scalar write leaves the other components";
    EXPECT_EQ(e->SetMatrix(own, nullptr), D3DERR_INVALIDCALL);
    // The null matrix was refused above; with a valid one, only the parameter's type can be the
    // reason.
    const D3DXMATRIX m = Identity();
    EXPECT_EQ(e->SetMatrix(own, &m), D3DERR_INVALIDCALL) << "a vector is not a matrix";
}

TEST_F(EffectTest, PoolSharesValuesPerNameAndKeepsTwinsApart)
{
    // All three effects come from the same source, in which g_mWorld and g_cTint are marked shared
    // and g_cOwn is not. The last effect is made without the pool as a control.
    ID3DXEffect* a = Make(kColourEffect, Pool());
    ID3DXEffect* b = Make(kColourEffect, Pool());
    ID3DXEffect* alone = Make(kColourEffect, nullptr);
    ASSERT_TRUE(a && b && alone);
    const D3DXVECTOR4 red(1, 0, 0, 1), green(0, 1, 0, 1);
    ASSERT_EQ(a->SetVector(a->GetParameterByName(nullptr, "g_cTint"), &red), D3D_OK);
    ASSERT_EQ(a->SetVector(a->GetParameterByName(nullptr, "g_cOwn"), &green), D3D_OK);
    float tint[4] = {}, own[4] = {};
    ASSERT_EQ(b->GetValue(b->GetParameterByName(nullptr, "g_cTint"), tint, sizeof tint), D3D_OK);
    ASSERT_EQ(b->GetValue(b->GetParameterByName(nullptr, "g_cOwn"), own, sizeof own), D3D_OK);
    EXPECT_EQ(tint[0], 1.f) << "shared parameters hold one value per pool";
    EXPECT_EQ(own[1], 0.f) << "a non-shared twin keeps its own value";
    // Red has 0 as its second component and the default has 1, so this component tells the two
    // apart.
    ASSERT_EQ(alone->GetValue(alone->GetParameterByName(nullptr, "g_cTint"), tint, sizeof tint), D3D_OK);
    EXPECT_EQ(tint[1], 1.f) << "an effect without the pool keeps its default";

    // The shared value reaches b's draw, set through a.
    const D3DXMATRIX m = Identity();
    // The matrix is shared like the tint, so b draws red without any value having been set through
    // it. Its g_iMode is still 0, which selects g_cTint.
    ASSERT_EQ(a->SetMatrix(a->GetParameterByName(nullptr, "g_mWorld"), &m), D3D_OK);
    DrawThrough(b);
    EXPECT_TRUE(ColourNear(Pixel(80, 60), 0xFFFF0000));
}

TEST_F(EffectTest, SharedTypeClashFailsTheLaterEffect)
{
    // This effect fixes g_cTint as a float4 in the pool and stays alive until TearDown, so the
    // float3 of the same name meets it there.
    ASSERT_NE(Make(kColourEffect, Pool()), nullptr);
    const std::string clash = "fxo 1; parameter float3 g_cTint shared;";
    EXPECT_EQ(Make(clash, Pool(), D3DERR_INVALIDCALL), nullptr);
    EXPECT_NE(Make(clash, nullptr), nullptr) << "without a pool nothing clashes";
}

TEST_F(EffectTest, RejectsMalformedFiles)
{
    // In order: empty text, a format number other than 1, an unknown type, too many default
    // values, a repeated name, a technique without passes, a pass without a fragment stage, an
    // unknown render state, a sampler on an undeclared texture, a program that is never closed, a
    // default for a texture, and a level above 3.
    const char* const cases[] = {
        "",
        "fxo 2;",
        "fxo 1; parameter float5 x;",
        "fxo 1; parameter float2 x = 1, 2, 3;",
        "fxo 1; parameter float x; parameter int x;",
        "fxo 1; technique T { }",
        "fxo 1; technique T { pass P { vertex %{ void main() {} %} } }",
        "fxo 1; technique T { pass P { render NOSUCH = 1; vertex %{ void main() {} %} fragment fixed; } }",
        "fxo 1; technique T { pass P { sampler 0 S = Missing { } vertex %{ void main() {} %} fragment fixed; } }",
        "fxo 1; technique T { pass P { vertex %{ void main() {} ",
        "fxo 1; parameter texture t = 1;",
        "fxo 1; technique T level 4 { pass P { vertex %{ void main() {} %} fragment fixed; } }",
    };
    for (const char* text : cases)
        EXPECT_EQ(Make(text, nullptr, D3DERR_INVALIDCALL), nullptr) << text;
}

TEST_F(EffectTest, ValidTechniquesFollowTheShaderLevelAndTheCompiler)
{
    // The added technique parses, so creating the effect succeeds, but its vertex program does not
    // compile. It asks for level 0, so no shader level can be what rules it out.
    const std::string broken = std::string(kColourEffect) +
                               "technique TE_BROKEN level 0 { pass P { vertex %{ void main() { nonsense; } %} "
                               "fragment fixed; } }";
    struct Case {
        int level;
        const char* first;
    };
    // TE_HIGH needs level 3. At 2 and 0 the search passes over it and ends at TE_LOW, which asks
    // for level 0.
    for (const Case& c : {Case{3, "TE_HIGH"}, Case{2, "TE_LOW"}, Case{0, "TE_LOW"}}) {
        SCOPED_TRACE(c.level);
        // The caps of a device are fixed when it is made.
        tw::d3d9::SetReportedShaderLevel(c.level);
        D3DPRESENT_PARAMETERS p = Parameters();
        IDirect3DDevice9* device = nullptr;
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
                  D3D_OK);
        ID3DXEffect* e = Make(broken, nullptr, D3D_OK, device);
        // The effect is still queried below and released only in TearDown, so it has to keep its
        // device alive by itself.
        device->Release();
        ASSERT_NE(e, nullptr);
        D3DXHANDLE found = nullptr;
        ASSERT_EQ(e->FindNextValidTechnique(nullptr, &found), D3D_OK);
        EXPECT_EQ(found, e->GetTechniqueByName(c.first));
        D3DXHANDLE next = nullptr;
        // The search begins after the given technique, where only TE_BROKEN is left. Reaching the
        // end is reported as S_FALSE with a null handle, not as an error.
        EXPECT_EQ(e->FindNextValidTechnique(e->GetTechniqueByName("TE_LOW"), &next), S_FALSE)
            << "a technique that does not compile is never valid";
        EXPECT_EQ(next, nullptr);
    }
}

TEST_F(EffectTest, StateStaysOnlyWithDoNotSaveState)
{
    ID3DXEffect* e = Make(kColourEffect, nullptr);
    ASSERT_NE(e, nullptr);
    const D3DXMATRIX m = Identity();
    ASSERT_EQ(e->SetMatrix(e->GetParameterByName(nullptr, "g_mWorld"), &m), D3D_OK);
    // The pass sets CULLMODE to 1, which is D3DCULL_NONE, so a starting value of D3DCULL_CW shows
    // whose state is in force afterwards.
    ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW), D3D_OK);
    DWORD cull = 0;
    DrawThrough(e);
    ASSERT_EQ(device_->GetRenderState(D3DRS_CULLMODE, &cull), D3D_OK);
    EXPECT_EQ(cull, DWORD(D3DCULL_CW)) << "Begin saves and End restores";
    IDirect3DVertexShader9* shader = nullptr;
    ASSERT_EQ(device_->GetVertexShader(&shader), D3D_OK);
    // No shader was bound before Begin, so restoring has to bring back null as well.
    EXPECT_EQ(shader, nullptr);

    DrawThrough(e, D3DXFX_DONOTSAVESTATE);
    ASSERT_EQ(device_->GetRenderState(D3DRS_CULLMODE, &cull), D3D_OK);
    EXPECT_EQ(cull, DWORD(D3DCULL_NONE)) << "the pass's state stays";
    ASSERT_EQ(device_->GetVertexShader(&shader), D3D_OK);
    EXPECT_NE(shader, nullptr);
    // GetVertexShader adds a reference, which has to be given back.
    if (shader)
        shader->Release();
    // With D3DXFX_DONOTSAVESTATE, End leaves the pass's shaders bound, so the test takes them off
    // the device itself.
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
}

TEST_F(EffectTest, DeviceStateSetInsideAPassWins)
{
    ID3DXEffect* e = Make(kColourEffect, nullptr);
    ASSERT_NE(e, nullptr);
    const D3DXMATRIX m = Identity();
    ASSERT_EQ(e->SetMatrix(e->GetParameterByName(nullptr, "g_mWorld"), &m), D3D_OK);
    // The quad is wound so that culling clockwise faces removes it.
    const XyzVertex quad[4] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, 1, 0.5f}, {1, -1, 0.5f}};
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0), D3D_OK);
    ASSERT_EQ(device_->SetFVF(D3DFVF_XYZ), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(e->BeginPass(0), D3D_OK);
    // BeginPass has already applied the pass's own cull mode, so this later call holds for the
    // draw. The quad is culled and the target stays black; had the pass's state won, the default
    // tint would have drawn it white.
    ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(XyzVertex)), D3D_OK);
    ASSERT_EQ(e->EndPass(), D3D_OK);
    ASSERT_EQ(e->End(), D3D_OK);
    EXPECT_TRUE(ColourNear(Pixel(80, 60), 0xFF000000));
}

TEST_F(EffectTest, ValuesReachTheDrawAtBeginPassAndCommitChanges)
{
    ID3DXEffect* e = Make(kColourEffect, nullptr);
    ASSERT_NE(e, nullptr);
    const D3DXMATRIX m = Identity();
    D3DXHANDLE own = e->GetParameterByName(nullptr, "g_cOwn"), mode = e->GetParameterByName(nullptr, "g_iMode");
    ASSERT_EQ(e->SetMatrix(e->GetParameterByName(nullptr, "g_mWorld"), &m), D3D_OK);
    // Mode 1 makes the fragment program take g_cOwn instead of g_cTint.
    ASSERT_EQ(e->SetInt(mode, 1), D3D_OK);
    const D3DXVECTOR4 blue(0, 0, 1, 1), green(0, 1, 0, 1);
    ASSERT_EQ(e->SetVector(own, &blue), D3D_OK);
    ASSERT_EQ(device_->SetFVF(D3DFVF_XYZ), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(e->BeginPass(0), D3D_OK);
    // BeginPass has already passed on blue, so the left half is still drawn blue. CommitChanges
    // then passes on green in time for the right half.
    ASSERT_EQ(e->SetVector(own, &green), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, kLeftHalf, sizeof(XyzVertex)), D3D_OK);
    ASSERT_EQ(e->CommitChanges(), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, kRightHalf, sizeof(XyzVertex)), D3D_OK);
    ASSERT_EQ(e->EndPass(), D3D_OK);
    ASSERT_EQ(e->End(), D3D_OK);
    EXPECT_TRUE(ColourNear(Pixel(40, 60), 0xFF0000FF)) << "a change inside a pass waits for CommitChanges";
    EXPECT_TRUE(ColourNear(Pixel(120, 60), 0xFF00FF00));
}

TEST_F(EffectTest, TexturesBindToTheirSamplersAndFixedStagesRun)
{
    ID3DXEffect* e = Make(kColourEffect, nullptr);
    ASSERT_NE(e, nullptr);
    const D3DXMATRIX m = Identity();
    ASSERT_EQ(e->SetMatrix(e->GetParameterByName(nullptr, "g_mWorld"), &m), D3D_OK);
    // All four texels are green, so it does not matter where the program's single sample lands.
    IDirect3DTexture9* texture = MakeTexture(2, 2, D3DFMT_A8R8G8B8, {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00});
    ASSERT_NE(texture, nullptr);
    // Yellow times green is green, so the drawn colour tells whether the texture took part: yellow
    // without it, green with it.
    const D3DXVECTOR4 yellow(1, 1, 0, 1);
    ASSERT_EQ(e->SetVector(e->GetParameterByName(nullptr, "g_cTint"), &yellow), D3D_OK);
    DrawThrough(e);
    EXPECT_TRUE(ColourNear(Pixel(80, 60), 0xFFFFFF00)) << "no texture: the sampler reports it unbound";
    const D3DXHANDLE picture = e->GetParameterByName(nullptr, "Picture");
    ASSERT_EQ(e->SetTexture(picture, texture), D3D_OK);
    IDirect3DBaseTexture9* got = nullptr;
    ASSERT_EQ(e->GetTexture(picture, &got), D3D_OK);
    EXPECT_EQ(got, texture);
    // GetTexture adds a reference to what it returns.
    got->Release();
    DrawThrough(e);
    EXPECT_TRUE(ColourNear(Pixel(80, 60), 0xFF00FF00));

    // Taken away inside a pass, the texture's sampler reads as unbound from CommitChanges on.
    UINT passes = 0;
    ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(e->BeginPass(0), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, kLeftHalf, sizeof(XyzVertex)), D3D_OK);
    ASSERT_EQ(e->SetTexture(picture, nullptr), D3D_OK);
    ASSERT_EQ(e->CommitChanges(), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, kRightHalf, sizeof(XyzVertex)), D3D_OK);
    ASSERT_EQ(e->EndPass(), D3D_OK);
    ASSERT_EQ(e->End(), D3D_OK);
    // These draws did not go through DrawThrough, so its last step is repeated here; the test has
    // read pixels before.
    pixels_.clear();
    EXPECT_TRUE(ColourNear(Pixel(40, 60), 0xFF00FF00));
    EXPECT_TRUE(ColourNear(Pixel(120, 60), 0xFFFFFF00));
    // got still holds the earlier pointer, so the call has to overwrite it with null and not
    // merely succeed.
    ASSERT_EQ(e->GetTexture(picture, &got), D3D_OK);
    EXPECT_EQ(got, nullptr);
    texture->Release();

    // The fixed-function fragment stage shows the vertex colour the effect computed, smooth or flat.
    ASSERT_EQ(e->SetTechnique(e->GetTechniqueByName("TE_LOW")), D3D_OK);
    // TE_LOW leaves the fragment stage to the device. Selecting the second argument, which by
    // default is the current colour and in stage 0 the diffuse one, shows the vertex colour
    // without a texture.
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), D3D_OK);
    // The program gives each corner the same g_cTint, so smooth and flat shading have to produce
    // the same yellow.
    for (DWORD shading : {D3DSHADE_GOURAUD, D3DSHADE_FLAT}) {
        SCOPED_TRACE(shading);
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0), D3D_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_SHADEMODE, shading), D3D_OK);
        DrawThrough(e);
        EXPECT_TRUE(ColourNear(Pixel(80, 60), 0xFFFFFF00));
    }
}

TEST_F(EffectTest, EffectsOutliveADeviceReset)
{
    ID3DXEffect* e = Make(kColourEffect, Pool());
    ASSERT_NE(e, nullptr);
    const D3DXMATRIX m = Identity();
    ASSERT_EQ(e->SetMatrix(e->GetParameterByName(nullptr, "g_mWorld"), &m), D3D_OK);
    const D3DXVECTOR4 red(1, 0, 0, 1);
    ASSERT_EQ(e->SetVector(e->GetParameterByName(nullptr, "g_cTint"), &red), D3D_OK);
    UINT passes = 0;
    // Begin is left open across the reset, so End later runs with the saved states already gone
    // and still has to succeed.
    ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(e->OnLostDevice(), D3D_OK) << "drops the saved states, a state block";
    D3DPRESENT_PARAMETERS p = Parameters();
    // Direct3D 9 refuses a reset while state blocks are alive, so OnLostDevice has to come first.
    ASSERT_EQ(device_->Reset(&p), D3D_OK);
    ASSERT_EQ(e->End(), D3D_OK);
    ASSERT_EQ(e->OnResetDevice(), D3D_OK);
    DrawThrough(e);
    EXPECT_TRUE(ColourNear(Pixel(80, 60), 0xFFFF0000)) << "values and programs survive the reset";
}

TEST_F(EffectTest, LoadsFromFilesThroughThePathRules)
{
    ID3DXEffect* e = nullptr;
    EXPECT_EQ(D3DXCreateEffectFromFileA(device_, "no\\such\\Effect.fxo", nullptr, nullptr, 0, nullptr, &e, nullptr),
              D3DERR_NOTFOUND);
    EXPECT_EQ(e, nullptr);
    // A path that leads to a folder gives the same result as a missing file.
    EXPECT_EQ(D3DXCreateEffectFromFileA(device_, ".", nullptr, nullptr, 0, nullptr, &e, nullptr), D3DERR_NOTFOUND);
    TempFolder folder;
    folder.Write("Shader/Colour.fxo", kColourEffect);
    // The path differs from the written one in letter case and in its separator, so the lookup has
    // to bridge both.
    const std::string path = folder.Path() + "SHADER\\colour.FXO";
    ASSERT_EQ(D3DXCreateEffectFromFileA(device_, path.c_str(), nullptr, nullptr, 0, nullptr, &e, nullptr), D3D_OK);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->GetTechniqueByName("TE_LOW"), nullptr);
    // This effect was not made through Make, so the fixture does not know of it and the test
    // releases it.
    EXPECT_EQ(e->Release(), 0u);
}

}  // namespace
}  // namespace tw::test
