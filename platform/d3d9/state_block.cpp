/*
 * Saves a chosen part of the device's state and puts it back later. mask_ marks the states a block
 * covers and values_ holds what was saved. The constructor fills the mask from the block type and
 * copies at once; Capture refreshes the values through the same CopyFrom, and Apply walks the same
 * mask towards the device. Objects in values_ are changed through the block's Set functions, which
 * keep their bindings in balance.
 */
#include "platform/d3d9/state_block.h"

#include "platform/d3d9/buffer.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/layer_profile.h"
#include "platform/d3d9/shader.h"
#include "platform/d3d9/texture.h"
#include "platform/d3d9/vertex_declaration.h"

#include <cstring>

namespace tw::d3d9 {
namespace {

// Render states that belong to the pixel pipeline (the rest are vertex states).
bool IsPixelRenderState(DWORD state)
{
    // A number not listed here, an undefined one included, gives false and so falls to the vertex
    // block.
    switch (state) {
    case D3DRS_ZENABLE: case D3DRS_FILLMODE: case D3DRS_SHADEMODE: case D3DRS_ZWRITEENABLE:
    case D3DRS_ALPHATESTENABLE: case D3DRS_LASTPIXEL: case D3DRS_SRCBLEND: case D3DRS_DESTBLEND:
    case D3DRS_ZFUNC: case D3DRS_ALPHAREF: case D3DRS_ALPHAFUNC: case D3DRS_DITHERENABLE:
    case D3DRS_ALPHABLENDENABLE: case D3DRS_FOGSTART: case D3DRS_FOGEND: case D3DRS_FOGDENSITY:
    case D3DRS_STENCILENABLE: case D3DRS_STENCILFAIL: case D3DRS_STENCILZFAIL: case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC: case D3DRS_STENCILREF: case D3DRS_STENCILMASK: case D3DRS_STENCILWRITEMASK:
    case D3DRS_TEXTUREFACTOR: case D3DRS_COLORWRITEENABLE: case D3DRS_BLENDOP: case D3DRS_SCISSORTESTENABLE:
    case D3DRS_SLOPESCALEDEPTHBIAS: case D3DRS_DEPTHBIAS: case D3DRS_SEPARATEALPHABLENDENABLE:
    case D3DRS_SRCBLENDALPHA: case D3DRS_DESTBLENDALPHA: case D3DRS_BLENDOPALPHA: case D3DRS_FOGCOLOR:
    case D3DRS_FOGTABLEMODE: case D3DRS_SPECULARENABLE:
        return true;
    default:
        return false;
    }
}

}  // namespace

StateBlock::StateBlock(Device* device, const DeviceState& current, D3DSTATEBLOCKTYPE type) : DeviceChild(device)
{
    SetDefaultState(values_, false, 0, 0);
    // OnLastRelease, not the destructor, takes this count back.
    device_->NoteStateBlock(+1);
    if (type == D3DSBT_ALL) {
        mask_.SetAll();
    } else if (type == D3DSBT_PIXELSTATE || type == D3DSBT_VERTEXSTATE) {
        const bool pixel = type == D3DSBT_PIXELSTATE;
        // One comparison serves both types: a pixel block takes the states for which the test is
        // true, a vertex block all the others.
        for (DWORD s = 0; s < kRenderStateCount; ++s)
            if (IsPixelRenderState(s) == pixel)
                mask_.renderStates.set(s);
        // Neither partial type covers textures, transforms, streams, indices, material or
        // viewport; of the types handled here, D3DSBT_ALL alone does.
        if (pixel) {
            mask_.stageStates.set();
            mask_.samplerStates.set();
            mask_.pixelShader = true;
        } else {
            mask_.lights.set();
            mask_.lightEnabled.set();
            mask_.vertexShader = true;
            mask_.vertexFormat = true;
        }
    }
    // Type 0 fits no case above: the mask stays empty and the values stay at the defaults.
    if (type != 0)
        CopyFrom(current);
}

StateBlock::~StateBlock()
{
    // Lets go of the objects through the same setters that took hold of them, whatever the mask
    // says.
    for (DWORD i = 0; i < kSamplerCount; ++i)
        SetTexture(i, nullptr);
    for (UINT i = 0; i < kStreamCount; ++i)
        SetStream(i, StreamSource());
    SetIndices(nullptr);
    SetDeclaration(nullptr, 0);
    SetVertexShader(nullptr);
    SetPixelShader(nullptr);
}

void StateBlock::OnLastRelease() { device_->NoteStateBlock(-1); }

void StateBlock::SetTexture(DWORD stage, Texture* texture) { Rebind(values_.textures[stage], texture); }

void StateBlock::SetStream(UINT stream, const StreamSource& source)
{
    Rebind(values_.streams[stream].buffer, source.buffer);
    values_.streams[stream].offset = source.offset;
    values_.streams[stream].stride = source.stride;
}

void StateBlock::SetIndices(IndexBuffer* buffer) { Rebind(values_.indices, buffer); }

void StateBlock::SetDeclaration(VertexDeclaration* declaration, DWORD fvf)
{
    // Declarations made for an FVF belong to the device and need no binding.
    if (declaration && declaration->Fvf() == 0)
        declaration->Bind();
    // The new declaration is bound first: if it is the one already held, unbinding first could end
    // its last hold.
    if (values_.declaration && values_.declaration->Fvf() == 0)
        values_.declaration->Unbind();
    values_.declaration = declaration;
    values_.fvf = fvf;
}

void StateBlock::SetVertexShader(VertexShader* shader) { Rebind(values_.vertexShader, shader); }
void StateBlock::SetPixelShader(PixelShader* shader) { Rebind(values_.pixelShader, shader); }

// Copies the masked states and leaves the other values as they were. Objects go through the
// setters, for a plain assignment would leave their bindings out of step.
void StateBlock::CopyFrom(const DeviceState& s)
{
    for (DWORD i = 0; i < kRenderStateCount; ++i)
        if (mask_.renderStates[i])
            values_.renderStates[i] = s.renderStates[i];
    // The mask is one flat row of bits: state 5 of stage 2 is bit 2 * kStageStateCount + 5.
    for (DWORD stage = 0; stage < kStageCount; ++stage)
        for (DWORD t = 0; t < kStageStateCount; ++t)
            if (mask_.stageStates[stage * kStageStateCount + t])
                values_.stageStates[stage][t] = s.stageStates[stage][t];
    for (DWORD sampler = 0; sampler < kSamplerCount; ++sampler) {
        for (DWORD t = 0; t < kSamplerStateCount; ++t)
            if (mask_.samplerStates[sampler * kSamplerStateCount + t])
                values_.samplerStates[sampler][t] = s.samplerStates[sampler][t];
        if (mask_.textures[sampler])
            SetTexture(sampler, s.textures[sampler]);
    }
    for (DWORD i = 0; i < kTransformCount; ++i)
        if (mask_.transforms[i])
            values_.transforms[i] = s.transforms[i];
    for (DWORD i = 0; i < kLightCount; ++i) {
        if (mask_.lights[i])
            values_.lights[i] = s.lights[i];
        if (mask_.lightEnabled[i])
            values_.lightEnabled[i] = s.lightEnabled[i];
    }
    for (UINT i = 0; i < kStreamCount; ++i)
        if (mask_.streams[i])
            SetStream(i, s.streams[i]);
    if (mask_.material)
        values_.material = s.material;
    if (mask_.viewport)
        values_.viewport = s.viewport;
    // Declaration and FVF share one mask bit and are taken together, since Apply needs both to
    // choose its call.
    if (mask_.vertexFormat)
        SetDeclaration(s.declaration, s.fvf);
    if (mask_.indices)
        SetIndices(s.indices);
    if (mask_.vertexShader)
        SetVertexShader(s.vertexShader);
    if (mask_.pixelShader)
        SetPixelShader(s.pixelShader);
}

HRESULT StateBlock::Capture()
{
    const LayerCall call;
    CopyFrom(device_->State());
    return D3D_OK;
}

HRESULT StateBlock::Apply()
{
    // Open for the whole run, so timed device calls made below count as nested and the Apply is
    // measured as one call.
    const LayerCall call;
    Device& d = *device_;
    // Values go through the device's setters rather than into its state directly, so that the
    // device sees each change. Their results are not looked at: the rest is applied even if one is
    // refused.
    for (DWORD i = 0; i < kRenderStateCount; ++i)
        if (mask_.renderStates[i])
            d.SetRenderState(D3DRENDERSTATETYPE(i), values_.renderStates[i]);
    for (DWORD stage = 0; stage < kStageCount; ++stage)
        for (DWORD t = 0; t < kStageStateCount; ++t)
            if (mask_.stageStates[stage * kStageStateCount + t])
                d.SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(t), values_.stageStates[stage][t]);
    for (DWORD sampler = 0; sampler < kSamplerCount; ++sampler) {
        for (DWORD t = 0; t < kSamplerStateCount; ++t)
            if (mask_.samplerStates[sampler * kSamplerStateCount + t])
                d.SetSamplerState(sampler, D3DSAMPLERSTATETYPE(t), values_.samplerStates[sampler][t]);
        if (mask_.textures[sampler])
            d.SetTexture(sampler, values_.textures[sampler]);
    }
    // Maps the layer's transform index to Direct3D's number and must keep the order of the
    // transforms array: 0 view, 1 projection, 2 to 9 the texture matrices 16 to 23, 10 to 13 the
    // world matrices. Index 5 thus sets state 19.
    static const D3DTRANSFORMSTATETYPE kTransforms[kTransformCount] = {
        D3DTS_VIEW, D3DTS_PROJECTION, D3DTRANSFORMSTATETYPE(16), D3DTRANSFORMSTATETYPE(17), D3DTRANSFORMSTATETYPE(18),
        D3DTRANSFORMSTATETYPE(19), D3DTRANSFORMSTATETYPE(20), D3DTRANSFORMSTATETYPE(21), D3DTRANSFORMSTATETYPE(22),
        D3DTRANSFORMSTATETYPE(23), D3DTS_WORLD, D3DTS_WORLD1, D3DTS_WORLD2, D3DTS_WORLD3};
    for (DWORD i = 0; i < kTransformCount; ++i)
        if (mask_.transforms[i])
            d.SetTransform(kTransforms[i], &values_.transforms[i]);
    for (DWORD i = 0; i < kLightCount; ++i) {
        if (mask_.lights[i])
            d.SetLight(i, &values_.lights[i]);
        if (mask_.lightEnabled[i])
            d.LightEnable(i, values_.lightEnabled[i]);
    }
    for (UINT i = 0; i < kStreamCount; ++i)
        if (mask_.streams[i])
            d.SetStreamSource(i, values_.streams[i].buffer, values_.streams[i].offset, values_.streams[i].stride);
    if (mask_.material)
        d.SetMaterial(&values_.material);
    if (mask_.viewport)
        d.SetViewport(&values_.viewport);
    // A declaration of the caller's own is set as an object. One made for an FVF is asked for by
    // its code instead, and so is the case of no declaration.
    if (mask_.vertexFormat) {
        if (values_.declaration && values_.declaration->Fvf() == 0)
            d.SetVertexDeclaration(values_.declaration);
        else
            d.SetFVF(values_.fvf);
    }
    if (mask_.indices)
        d.SetIndices(values_.indices);
    // A null shader is applied too, which brings back the fixed-function vertex half.
    if (mask_.vertexShader)
        d.SetVertexShader(values_.vertexShader);
    if (mask_.pixelShader)
        d.SetPixelShader(values_.pixelShader);
    return D3D_OK;
}

}  // namespace tw::d3d9
