/*
 * Sends camera, object, light, line-colour and water-shadow values to the effect of the current
 * device. Load reads the compiled effect and ties each slot number to a parameter name; afterwards
 * a setter looks up the current device's effect and the slot's handle, and drops the value when
 * there is no effect. SetLight and SetWaterShadowMapScale visit each device themselves, while the
 * other setters reach only the current one and must be called per device. SetLight also leaves
 * behind the light type and luminance on which the model-space and line-colour methods depend.
 */
#include "render/SharedEffect.h"

#include "core/PathString.h"
#include "render/DXDeviceList.h"
#include "render/EffectPools.h"
#include "render/FrameTimer.h"
#include "core/GlobalOrder.h"

#include <cmath>
#include <numbers>

SharedEffect g_SharedEffect TW_GLOBAL_RENDER;

namespace {

// The position in this list is the slot number, so the order must match SharedSlot: entry 5,
// "g_mModel", belongs to kSharedModel. A name moved on its own would send values to the wrong
// parameter.
constexpr const char* kSharedNames[kSharedSlotCount] = {
    "g_mView", "g_mViewInvert", "g_mViewProj", "g_mViewPosInModel", "g_mProj", "g_mModel", "g_mModelInvert",
    "g_mModelView", "g_mModelViewProj", "g_mModelBlend", "g_mSkinPalettes", "g_iSkinBones", "g_cLineColor",
    "g_cLightAmbient", "g_cLightDiffuse", "g_fDiffusePower", "g_cLightSpecular", "g_vLightDir",
    "g_vLightDirInModel", "g_vLightPos", "g_vLightPosInModel", "g_fLightInvRange", "g_vFogDist", "g_vFogParam",
    "g_vFogViewPos", "g_vWaterSParam", "g_fWaterSMapUV", "WaterShadowTexture", "g_fShadowMapBias",
    "ShadowMapTexture", "AngleMapTexture", "EnvironmentMapTexture"};

// value within [0, period); a value that is not finite starts again at 0.
float WrapPeriod(float value, float period)
{
    const float wrapped = std::fmod(value, period);
    // An infinite or NaN input makes fmod return NaN. Without the reset, one bad frame time would
    // stay in the running sum for good.
    if (!std::isfinite(wrapped))
        return 0.f;
    // fmod keeps the sign of its input: -0.25 with period 1 stays -0.25 and becomes 0.75 here.
    return wrapped < 0.f ? wrapped + period : wrapped;
}

D3DXVECTOR4 AsVector(const D3DCOLORVALUE& c) { return {c.r, c.g, c.b, c.a}; }

// Runs the action on every device, each made current in turn, then makes device 0 current again.
template <class Action>
void ForEachDevice(Action action)
{
    for (int i = 0; i < g_DeviceList.DeviceCount(); ++i) {
        g_DeviceList.MakeCurrent(i);
        action();
    }
    // The device that was current before is not remembered, so a caller working on device 1 finds
    // itself on device 0 afterwards.
    g_DeviceList.MakeCurrent(0);
}

}  // namespace

SharedEffect::SharedEffect()
{
    // A default-constructed D3DXMATRIX holds no defined values; identity makes these readable
    // before the first SetCameraMatrices.
    D3DXMatrixIdentity(&view);
    D3DXMatrixIdentity(&projection);
    D3DXMatrixIdentity(&inverseView);
    D3DXMatrixIdentity(&viewProjection);
}

bool SharedEffect::Load(const char* path)
{
    // An effect joins a pool only while it is being created, so the pools have to exist before the
    // file is loaded.
    CreateEffectPools();
    PathString file;
    if (!path || !file.Set(path))
        return false;
    file.SetExtension("fxo");
    if (LoadFromFile(file.path))
        BindParameters();
    // The result reflects what is in place at the end, the effects and the handle tables, not the
    // return value of LoadFromFile.
    return effects.count > 0 && handleTables != nullptr;
}

void SharedEffect::BindParameters()
{
    AllocateSlots(kSharedSlotCount);
    for (int slot = 0; slot < kSharedSlotCount; ++slot)
        SetParameterHandle(slot, kSharedNames[slot], nullptr);
}

void SharedEffect::Release()
{
    // The effects go before the pools they share parameters through.
    EffectFile::Release();
    ReleaseEffectPools();
}

void SharedEffect::SetMatrixSlot(int slot, const D3DXMATRIX& matrix)
{
    if (ID3DXEffect* effect = CurrentEffect())
        effect->SetMatrix(Handle(slot), &matrix);
}

void SharedEffect::SetVectorSlot(int slot, const D3DXVECTOR4& vector)
{
    if (ID3DXEffect* effect = CurrentEffect())
        effect->SetVector(Handle(slot), &vector);
}

void SharedEffect::SetFloatSlot(int slot, float value)
{
    if (ID3DXEffect* effect = CurrentEffect())
        effect->SetFloat(Handle(slot), value);
}

void SharedEffect::SetCameraMatrices(const D3DXMATRIX& viewMatrix, const D3DXMATRIX& inverse,
                                     const D3DXMATRIX& projectionMatrix)
{
    view = viewMatrix;
    projection = projectionMatrix;
    inverseView = inverse;
    // With row vectors the fourth row of the inverse view is the camera's world position. A view
    // that only shifts by (0, 0, 5) has the inverse row (0, 0, -5), which is the eye. The inverse
    // is taken as given, so it must belong to the same view.
    eyePosition = D3DXVECTOR3(inverse._41, inverse._42, inverse._43);
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    SetMatrixSlot(kSharedView, view);
    SetMatrixSlot(kSharedViewInvert, inverseView);
    SetMatrixSlot(kSharedViewProj, viewProjection);
    SetMatrixSlot(kSharedProj, projection);
}

void SharedEffect::SetModelMatrix(const D3DXMATRIX& matrix) { SetMatrixSlot(kSharedModel, matrix); }
void SharedEffect::SetModelInverse(const D3DXMATRIX& matrix) { SetMatrixSlot(kSharedModelInvert, matrix); }
void SharedEffect::SetModelBlend(const D3DXMATRIX& matrix) { SetMatrixSlot(kSharedModelBlend, matrix); }

void SharedEffect::SetSkinPalette(const D3DXMATRIX* matrices, UINT count)
{
    if (ID3DXEffect* effect = CurrentEffect(); effect && matrices && count > 0)
        effect->SetMatrixArray(Handle(kSharedSkinPalettes), matrices, count);
}

void SharedEffect::SetSkinBones(int bones)
{
    if (ID3DXEffect* effect = CurrentEffect())
        effect->SetInt(Handle(kSharedSkinBones), bones);
}

void SharedEffect::SetVectorParam(int slot, const D3DXVECTOR3& xyz)
{
    // w is 0 for positions as well as directions, so a shader cannot count on 1 there.
    SetVectorSlot(slot, D3DXVECTOR4(xyz.x, xyz.y, xyz.z, 0.f));
}

void SharedEffect::LightToModelSpace(const D3DXMATRIX& modelInverse, D3DXVECTOR3& out) const
{
    // A position takes the matrix's translation, a direction must not. For other light types out
    // is left untouched, so the caller has to initialise it.
    if (light.Type == D3DLIGHT_POINT) {
        D3DXVec3TransformCoord(&out, &lightPosition, &modelInverse);
    } else if (light.Type == D3DLIGHT_DIRECTIONAL) {
        D3DXVECTOR3 direction;
        D3DXVec3TransformNormal(&direction, &lightDirection, &modelInverse);
        // Scale in the model changes the length: a model enlarged by 2 has an inverse that halves
        // the direction, and normalising brings it back to 1.
        D3DXVec3Normalize(&out, &direction);
    }
}

void SharedEffect::SetLightInModel(const D3DXVECTOR3& vector)
{
    if (light.Type == D3DLIGHT_DIRECTIONAL)
        SetVectorParam(kSharedLightDirInModel, vector);
    else if (light.Type == D3DLIGHT_POINT)
        SetVectorParam(kSharedLightPosInModel, vector);
}

void SharedEffect::SetLight(const D3DLIGHT9& newLight)
{
    light = newLight;
    // Negated to point towards the light: one shining down along (0, -1, 0) is kept as (0, 1, 0).
    lightDirection = light.Type == D3DLIGHT_DIRECTIONAL
                         ? D3DXVECTOR3(-light.Direction.x, -light.Direction.y, -light.Direction.z)
                         : D3DXVECTOR3(0.f, 0.f, 0.f);
    lightPosition = light.Type == D3DLIGHT_POINT ? D3DXVECTOR3(light.Position.x, light.Position.y, light.Position.z)
                                                 : D3DXVECTOR3(0.f, 0.f, 0.f);
    inverseLightRange = light.Range != 0.f ? 1.f / light.Range : 0.f;
    // The weights add up to 1, so white light of strength 0.5 gives a luminance of 0.5.
    lightLuminance = 0.2125f * light.Diffuse.r + 0.7154f * light.Diffuse.g + 0.0721f * light.Diffuse.b;
    ForEachDevice([&] {
        SetVectorParam(kSharedLightDir, lightDirection);
        SetVectorParam(kSharedLightPos, lightPosition);
        SetVectorSlot(kSharedLightDiffuse, AsVector(light.Diffuse));
        SetVectorSlot(kSharedLightAmbient, AsVector(light.Ambient));
        SetVectorSlot(kSharedLightSpecular, AsVector(light.Diffuse));
        SetFloatSlot(kSharedDiffusePower, lightLuminance);
        SetFloatSlot(kSharedLightInvRange, inverseLightRange);
        if (g_CurrentDevice)
            g_CurrentDevice->SetLight(0, &light);
    });
}

void SharedEffect::SetLineColor(const D3DXCOLOR& colour)
{
    // At luminance 0.5 a red of 0.8 is sent as 0.4. The alpha passed in is ignored and 1 is sent.
    const float l = lightLuminance;
    SetVectorSlot(kSharedLineColor, D3DXVECTOR4(colour.r * l, colour.g * l, colour.b * l, 1.f));
}

void SharedEffect::ResetLineColor()
{
    const float l = lightLuminance;
    SetVectorSlot(kSharedLineColor, D3DXVECTOR4(l, l, l, 1.f));
}

void SharedEffect::UpdateWaterShadow(float p0, float p1, float rateX, float rateY)
{
    // Device 0 has to be updated first in a frame, and once only: a second call would advance the
    // pattern again.
    const float frameTime = float(g_FrameTimer.frameTime);
    // Device 0 advances the pattern; the other devices repeat its vector of the same frame.
    // The pattern repeats every whole unit of its coordinates and the wobble every 2 pi of the phase,
    // so both wrap: days of running keep them small enough for single precision.
    if (g_CurrentDeviceIndex == 0) {
        waterOffsetX = WrapPeriod(waterOffsetX + rateX * frameTime, 1.f);
        waterOffsetY = WrapPeriod(waterOffsetY + rateY * frameTime, 1.f);
        // The wobble is a circle of radius 0.1 around the wrapped offset, so z and w can run
        // slightly outside 0..1. The phase advances afterwards, so the first frame uses sin 0 and
        // cos 0.
        waterShadow = D3DXVECTOR4(p0, p1, waterOffsetX + 0.1f * std::sin(waterPhase),
                                  waterOffsetY + 0.1f * std::cos(waterPhase));
        waterPhase = WrapPeriod(waterPhase + frameTime, 2.f * std::numbers::pi_v<float>);
    }
    SetVectorSlot(kSharedWaterSParam, waterShadow);
}

void SharedEffect::OverrideWaterShadow(float p0, float p1)
{
    // waterShadow itself stays unchanged, which is what lets RestoreWaterShadow bring the regular
    // values back.
    SetVectorSlot(kSharedWaterSParam, D3DXVECTOR4(p0, p1, waterShadow.z, waterShadow.w));
}

void SharedEffect::RestoreWaterShadow() { SetVectorSlot(kSharedWaterSParam, waterShadow); }

void SharedEffect::SetWaterShadowMapScale(float size)
{
    ForEachDevice([&] { SetFloatSlot(kSharedWaterSMapUV, size != 0.f ? 1.f / size : 0.f); });
}
