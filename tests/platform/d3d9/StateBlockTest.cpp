/*
 * Checks that state blocks record, capture and apply device state. Between BeginStateBlock and
 * EndStateBlock the setters write into a block and leave the device as it was; Capture then
 * refreshes the recorded states from the device and Apply writes them back. The largest test
 * drives two long recorders through the save, change and restore sequence, and uses Take and
 * Snapshot to compare the device before and after. The operators ahead of Snapshot exist for that
 * comparison.
 */
#include "tests/platform/d3d9/DeviceFixture.h"

namespace tw::test {
namespace {

using StateBlockTest = DeviceFixture;

// Reads one state back from the device, so that a check can stand in a single expression.
DWORD RenderState(IDirect3DDevice9* device, D3DRENDERSTATETYPE state)
{
    DWORD value = 0;
    device->GetRenderState(state, &value);
    return value;
}

TEST_F(StateBlockTest, RecordsWithoutApplying)
{
    ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device_->EndStateBlock(&block), D3D_OK);
    // Still the Direct3D defaults, FALSE and ONE: the setters above went into the block alone.
    // Apply is what brings them to the device.
    EXPECT_EQ(RenderState(device_, D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(RenderState(device_, D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
    ASSERT_EQ(block->Apply(), D3D_OK);
    EXPECT_EQ(RenderState(device_, D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
    EXPECT_EQ(RenderState(device_, D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
    DWORD filter = 0;
    device_->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
    EXPECT_EQ(filter, DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(block->Release(), 0u);
}

TEST_F(StateBlockTest, CaptureRefreshesOnlyItsStates)
{
    device_->BeginStateBlock();
    // The block knows just this one state, and its value at first is FALSE.
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    IDirect3DStateBlock9* block = nullptr;
    device_->EndStateBlock(&block);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Capture replaces the recorded FALSE with the current D3DZB_TRUE. The cull mode was set
    // outside the recording and is not picked up.
    ASSERT_EQ(block->Capture(), D3D_OK);
    // Both states move again, so that Apply has one to bring back and one to leave alone.
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    block->Apply();
    EXPECT_EQ(RenderState(device_, D3DRS_ZENABLE), DWORD(D3DZB_TRUE)) << "captured";
    EXPECT_EQ(RenderState(device_, D3DRS_CULLMODE), DWORD(D3DCULL_CW)) << "not in the block";
    block->Release();
}

TEST_F(StateBlockTest, BlocksHoldTexturesAndShadersAsState)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    device_->BeginStateBlock();
    device_->SetTexture(0, texture);
    // A null shader is a recorded value too, not the absence of one.
    device_->SetVertexShader(nullptr);
    IDirect3DStateBlock9* block = nullptr;
    device_->EndStateBlock(&block);
    // The block keeps the texture usable after the caller lets go.
    EXPECT_EQ(texture->Release(), 0u);
    block->Apply();
    IDirect3DBaseTexture9* bound = nullptr;
    device_->GetTexture(0, &bound);
    EXPECT_NE(bound, nullptr);
    // GetTexture adds a reference for the caller, to be released again when something was bound.
    if (bound)
        bound->Release();
    // The device lets go first, so the block is the last to refer to the texture when it is
    // released.
    device_->SetTexture(0, nullptr);
    EXPECT_EQ(block->Release(), 0u);
}

// The two recorders of the saver layer, as the state-block pairs record them.
void RecordScene(IDirect3DDevice9* d)
{
    // Records the larger set: world transform, material, light 0, and the states of two texture
    // stages. Z states are left out, so a block made from it does not change them.
    const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    const D3DMATERIAL9 material{};
    d->SetVertexShader(nullptr);
    d->SetPixelShader(nullptr);
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetMaterial(&material);
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    d->LightEnable(0, TRUE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // The blend factors are recorded although blending is off, so the block also fixes what a
    // later enable would use.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // With GREATER, reference 1 drops alpha 0 and 1; Record2D uses 0 and drops only alpha 0.
    d->SetRenderState(D3DRS_ALPHAREF, 1);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Stage 1 multiplies its texture onto the result of stage 0, hence CURRENT and not DIFFUSE,
    // and reads the second coordinate set.
    d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
}

void Record2D(IDirect3DDevice9* d)
{
    // Records the smaller set: one texture stage, depth test and depth writes off, blending on,
    // clamped addressing and no mip levels. Stage 1, the light, the material and the world
    // transform are not in it, so a block made from it leaves them as the caller had them.
    d->SetVertexShader(nullptr);
    d->SetPixelShader(nullptr);
    d->SetTexture(0, nullptr);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAREF, 0);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

// The defaulted comparison of a snapshot finds these where it is declared.
bool operator==(const D3DMATRIX& a, const D3DMATRIX& b)
{
    // Walks the sixteen floats from _11 onwards as one array, relying on the matrix holding them
    // in a row. Values are compared, not bytes, so 0 and -0 are equal.
    for (int i = 0; i < 16; ++i)
        if ((&a._11)[i] != (&b._11)[i])
            return false;
    return true;
}
bool operator==(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
// Builds on the colour comparison, which therefore has to be declared above it.
bool operator==(const D3DMATERIAL9& a, const D3DMATERIAL9& b)
{
    return a.Diffuse == b.Diffuse && a.Ambient == b.Ambient && a.Specular == b.Specular && a.Emissive == b.Emissive &&
           a.Power == b.Power;
}

// Every state the device keeps, for comparing two moments.
struct Snapshot {
    // The arrays are indexed by the enum value itself, and Take loops to the same bounds, so a
    // size changed here must change there. Bound textures and shaders are not stored, so equal
    // snapshots say nothing about them.
    DWORD render[210];
    DWORD stage[2][33];
    DWORD sampler[2][14];
    BOOL light0;
    D3DMATERIAL9 material;
    D3DMATRIX world;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(IDirect3DDevice9* d)
{
    // Zeroing first gives a fixed value to entries that a getter does not write, such as numbers
    // that name no state; otherwise two snapshots could differ by chance.
    Snapshot s{};
    for (DWORD i = 0; i < 210; ++i)
        d->GetRenderState(D3DRENDERSTATETYPE(i), &s.render[i]);
    for (DWORD t = 0; t < 2; ++t) {
        for (DWORD i = 0; i < 33; ++i)
            d->GetTextureStageState(t, D3DTEXTURESTAGESTATETYPE(i), &s.stage[t][i]);
        for (DWORD i = 0; i < 14; ++i)
            d->GetSamplerState(t, D3DSAMPLERSTATETYPE(i), &s.sampler[t][i]);
    }
    d->GetLightEnable(0, &s.light0);
    d->GetMaterial(&s.material);
    d->GetTransform(D3DTS_WORLD, &s.world);
    return s;
}

TEST_F(StateBlockTest, SaverPairsRestoreEveryStateTheyTouch)
{
    using Recorder = void (*)(IDirect3DDevice9*);
    for (Recorder record : {Recorder(RecordScene), Recorder(Record2D)}) {
        // Saved and wanted blocks, both recorded from the same recorder.
        IDirect3DStateBlock9* blocks[2] = {};
        for (IDirect3DStateBlock9*& block : blocks) {
            ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
            // The same recorder fills both, so the saving block covers exactly the states that the
            // wanted one will change.
            record(device_);
            ASSERT_EQ(device_->EndStateBlock(&block), D3D_OK);
        }
        // Some state of a caller, different from what the recorders want.
        device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        // 77 differs from the 1 and the 0 of the recorders, and MIRROR from their WRAP and CLAMP,
        // so applying either block must show in the snapshot.
        device_->SetRenderState(D3DRS_ALPHAREF, 77);
        device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
        device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
        device_->LightEnable(0, FALSE);
        const Snapshot before = Take(device_);
        // Capture has to come before the wanted block is applied, or the saved block would hold
        // the new values and restore nothing.
        blocks[0]->Capture();
        blocks[1]->Apply();
        // Guards the next check: if Apply had changed nothing, equality after the restore would
        // prove nothing.
        EXPECT_FALSE(Take(device_) == before);
        blocks[0]->Apply();
        EXPECT_TRUE(Take(device_) == before);
        for (IDirect3DStateBlock9* block : blocks)
            EXPECT_EQ(block->Release(), 0u);
    }
}

TEST_F(StateBlockTest, CreatedBlocksCaptureTheirKind)
{
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    IDirect3DStateBlock9* all = nullptr;
    // A created block captures at once, without Begin, End or a call to Capture, so it holds
    // DESTCOLOR before the next line changes the device.
    ASSERT_EQ(device_->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    all->Apply();
    EXPECT_EQ(RenderState(device_, D3DRS_SRCBLEND), DWORD(D3DBLEND_DESTCOLOR));
    all->Release();
    IDirect3DStateBlock9* block = nullptr;
    EXPECT_EQ(device_->EndStateBlock(&block), D3DERR_INVALIDCALL) << "not recording";
    // 9 is not one of the Direct3D block types and has to be refused.
    EXPECT_EQ(device_->CreateStateBlock(D3DSTATEBLOCKTYPE(9), &block), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace tw::test
