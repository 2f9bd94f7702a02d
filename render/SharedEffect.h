// The shared effect "Shared.fxo": its 32 parameters carry camera, object, light, line-colour and
// water-shadow values to every model effect of the same device through that device's pool. The
// values that other code reads back (eye position, light luminance) are kept here as well.
#pragma once

#include "render/EffectFile.h"

// Slots of the shared parameters.
enum SharedSlot {
    kSharedView = 0,
    kSharedViewInvert = 1,
    kSharedViewProj = 2,
    kSharedViewPosInModel = 3,
    kSharedProj = 4,
    kSharedModel = 5,
    kSharedModelInvert = 6,
    kSharedModelView = 7,
    kSharedModelViewProj = 8,
    kSharedModelBlend = 9,
    kSharedSkinPalettes = 10,
    kSharedSkinBones = 11,
    kSharedLineColor = 12,
    kSharedLightAmbient = 13,
    kSharedLightDiffuse = 14,
    kSharedDiffusePower = 15,
    kSharedLightSpecular = 16,
    kSharedLightDir = 17,
    kSharedLightDirInModel = 18,
    kSharedLightPos = 19,
    kSharedLightPosInModel = 20,
    kSharedLightInvRange = 21,
    kSharedFogDist = 22,
    kSharedFogParam = 23,
    kSharedFogViewPos = 24,
    kSharedWaterSParam = 25,
    kSharedWaterSMapUV = 26,
    kSharedWaterShadowTexture = 27,
    kSharedShadowMapBias = 28,
    kSharedShadowMapTexture = 29,
    kSharedAngleMapTexture = 30,
    kSharedEnvironmentMapTexture = 31,
    kSharedSlotCount = 32,
};

class SharedEffect : public EffectFile {
public:
    SharedEffect();

    bool Load(const char* path);
    void BindParameters();
    void Release();

    void SetCameraMatrices(const D3DXMATRIX& view, const D3DXMATRIX& inverseView, const D3DXMATRIX& projection);
    void SetModelMatrix(const D3DXMATRIX& matrix);
    void SetModelInverse(const D3DXMATRIX& matrix);
    void SetModelBlend(const D3DXMATRIX& matrix);
    // The first count matrices of the bone palette (at most 20) and the number of influences less one
    // that the skinned draws blend.
    void SetSkinPalette(const D3DXMATRIX* matrices, UINT count);
    void SetSkinBones(int bones);
    void SetVectorParam(int slot, const D3DXVECTOR3& xyz);
    void LightToModelSpace(const D3DXMATRIX& modelInverse, D3DXVECTOR3& out) const;
    void SetLightInModel(const D3DXVECTOR3& vector);
    void SetLight(const D3DLIGHT9& light);
    void SetLineColor(const D3DXCOLOR& colour);
    void ResetLineColor();
    // Advances by the frame timer's smoothed frame time.
    void UpdateWaterShadow(float p0, float p1, float rateX, float rateY);
    void OverrideWaterShadow(float p0, float p1);
    void RestoreWaterShadow();
    void SetWaterShadowMapScale(float size);

    D3DXMATRIX view, projection, inverseView, viewProjection;
    D3DXVECTOR3 eyePosition{0.f, 0.f, 0.f};
    D3DXVECTOR3 lightDirection{0.f, 0.f, 0.f};  // negated; zero unless the light is directional
    D3DXVECTOR3 lightPosition{0.f, 0.f, 0.f};   // zero unless the light is a point light
    float waterOffsetX = 0.f, waterOffsetY = 0.f;
    D3DXVECTOR4 waterShadow{0.f, 0.f, 0.f, 0.f};
    D3DLIGHT9 light{};
    float inverseLightRange = 0.f;
    float lightLuminance = 1.f;
    float waterPhase = 0.f;

private:
    void SetMatrixSlot(int slot, const D3DXMATRIX& matrix);
    void SetVectorSlot(int slot, const D3DXVECTOR4& vector);
    void SetFloatSlot(int slot, float value);
};

extern SharedEffect g_SharedEffect;
