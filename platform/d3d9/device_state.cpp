/*
 * Fills and indexes the stored state of a device. SetDefaultState writes a complete DeviceState,
 * zeroing each table before it sets chosen entries, while StateMask::SetAll marks every state as
 * held. TransformSlot turns Direct3D's sparse transform numbers into positions in
 * DeviceState::transforms, and the fixed-function upload reads the world, view and projection
 * matrices by those same positions.
 */
#include "platform/d3d9/device_state.h"

#include <cstring>

namespace tw::d3d9 {
namespace {

// Render states are DWORDs, so a float state is stored as its bit pattern: 1.f becomes 0x3F800000,
// not 1. Going through memcpy avoids the undefined behaviour of reading a float through a DWORD
// pointer.
DWORD FloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

const D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

}  // namespace

int TransformSlot(D3DTRANSFORMSTATETYPE state)
{
    if (state == D3DTS_VIEW)
        return 0;
    if (state == D3DTS_PROJECTION)
        return 1;
    // Direct3D numbers the texture transforms from 16 and the world ones from 256; here they
    // become slots 2 to 9 and 10 to 13, so D3DTS_TEXTURE0 + 3 gives 5.
    if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + 8)
        return 2 + int(state - D3DTS_TEXTURE0);
    if (state >= D3DTS_WORLD && state < D3DTS_WORLD + 4)
        return 10 + int(state - D3DTS_WORLD);
    // Callers must test for -1 before they index transforms with the result.
    return -1;
}

void StateMask::SetAll()
{
    renderStates.set();
    stageStates.set();
    samplerStates.set();
    textures.set();
    transforms.set();
    lights.set();
    lightEnabled.set();
    streams.set();
    material = viewport = vertexFormat = indices = vertexShader = pixelShader = true;
}

void SetDefaultState(DeviceState& s, bool depthBuffer, UINT width, UINT height)
{
    DWORD* rs = s.renderStates;
    // Zero first, so that a state not named below reads as 0 instead of keeping what it held
    // before a reset.
    std::memset(rs, 0, sizeof s.renderStates);
    rs[D3DRS_ZENABLE] = depthBuffer ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGEND] = FloatBits(1.f);
    rs[D3DRS_FOGDENSITY] = FloatBits(1.f);
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_POINTSIZE] = FloatBits(1.f);
    rs[D3DRS_POINTSIZE_MIN] = FloatBits(1.f);
    rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

    for (DWORD stage = 0; stage < kStageCount; ++stage) {
        DWORD* ts = s.stageStates[stage];
        std::memset(ts, 0, sizeof s.stageStates[stage]);
        // Only stage 0 starts active: it multiplies the texture by the current colour, which at
        // the first stage is the diffuse one. MakeKey stops at the first disabled stage.
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = stage;
        ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    for (DWORD sampler = 0; sampler < kSamplerCount; ++sampler) {
        DWORD* ss = s.samplerStates[sampler];
        std::memset(ss, 0, sizeof s.samplerStates[sampler]);
        ss[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DSAMP_MAXANISOTROPY] = 1;
        // The pointer is overwritten without a release, here and for the buffers, shaders and
        // declaration below, so a caller that holds references through this state must drop them
        // first.
        s.textures[sampler] = nullptr;
    }
    for (D3DMATRIX& m : s.transforms)
        m = kIdentity;
    std::memset(&s.material, 0, sizeof s.material);
    for (DWORD i = 0; i < kLightCount; ++i) {
        // A light never set is a white directional light along +z.
        std::memset(&s.lights[i], 0, sizeof s.lights[i]);
        s.lights[i].Type = D3DLIGHT_DIRECTIONAL;
        s.lights[i].Diffuse = {1.f, 1.f, 1.f, 0.f};
        s.lights[i].Direction = {0.f, 0.f, 1.f};
        s.lightEnabled[i] = FALSE;
    }
    s.viewport = {0, 0, width, height, 0.f, 1.f};
    s.fvf = 0;
    s.declaration = nullptr;
    for (StreamSource& stream : s.streams)
        stream = StreamSource();
    s.indices = nullptr;
    s.vertexShader = nullptr;
    s.pixelShader = nullptr;
}

}  // namespace tw::d3d9
