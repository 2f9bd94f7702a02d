// The tank's light colour cycle: six presets of a light colour and a two-colour background gradient,
// each held for an interval and then blended into the next. The current light colour is the scene's
// directional light, pushed into the shared effect whenever it changes; the gradient is a full-screen
// quad drawn behind everything.
#pragma once

#include <cstdint>

#include "core/UserSettings.h"
#include "platform/d3dx9/d3dx9.h"
#include "render/DXPerDeviceArray.h"
#include "render/StateBlockPair.h"

// A pre-transformed, coloured vertex of the background quad.
struct BackgroundVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};
static_assert(sizeof(BackgroundVertex) == 20);
constexpr DWORD kBackgroundFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

class TankLighting {
public:
    static constexpr int PresetCount = LightingSettings::PresetCount;
    static constexpr uint32_t FrozenFlag = 0x1;

    // Sets g_TankLighting.
    TankLighting();
    virtual ~TankLighting();
    TankLighting(const TankLighting&) = delete;
    TankLighting& operator=(const TankLighting&) = delete;

    virtual void UpdateColours();
    virtual void SetupLight();
    virtual void BuildBackground(bool rebuild);
    virtual void ApplyAmbient(bool apply);
    virtual void ApplySpecular(bool apply);
    virtual void PushLight();

    // Takes the settings' cycle state; a preset or blend time out of range (a damaged or foreign
    // record) is brought into range in the settings too. The hold time is kept.
    void Init(LightingSettings* lightingSettings);
    // The tank's light direction; zero or not finite falls back to straight down.
    void SetDirection(float x, float y, float z, float factor);
    void FrameMove(float dt);
    void DrawBackground();

    HRESULT InitDeviceObjects();
    HRESULT RestoreDeviceObjects(float width, float height);
    void InvalidateDeviceObjects();
    void DeleteDeviceObjects();

    // Writes the cycle state into the settings: preset and blend, or 0 and 0 while frozen.
    void StoreState();

    void SelectPreset(uint32_t index);
    // Freezing keeps the preset and blend of the moment; unfreezing restarts the hold from there.
    // Asking for the state already in force changes nothing.
    void SetFrozen(bool on);
    void ToggleFrozen();
    bool IsFrozen() const { return settings && (settings->flags & FrozenFlag); }
    int IntervalSliderRange() const;
    // The hold interval from the settings' slider, as a long duration text.
    const char* UpdateInterval();
    void LoadPresets();

    LightingSettings* settings = nullptr;
    D3DXVECTOR3 direction{0.f, -1.f, 0.f};
    float heightFactor = 1.f;
    uint8_t currentPreset = 0;
    uint8_t nextPreset = 1;
    float blend = 0.f;  // seconds into the blend from the current preset to the next
    float hold = 0.f;   // seconds since the current preset was reached
    uint32_t interval = 25;
    D3DXCOLOR lightColour{1.f, 1.f, 1.f, 1.f};
    D3DXCOLOR presetLight[PresetCount]{};
    D3DXCOLOR gradientTop{0.f, 0.f, 0.f, 1.f};
    D3DXCOLOR gradientBottom{0.f, 0.f, 0.f, 1.f};
    D3DXCOLOR presetTop[PresetCount]{};
    D3DXCOLOR presetBottom[PresetCount]{};
    D3DLIGHT9 light{};
    float backBufferWidth = 0.f;
    float backBufferHeight = 0.f;
    StateBlockPair backgroundStates;
    BackgroundVertex vertices[4]{};
    DXPerDeviceArray buffers;

private:
    // The RGB of the light colour times percent / 100.
    void SetShareOfLight(D3DCOLORVALUE& out, int32_t percent) const;
    static void RecordBackgroundStates(int device);
    static float BlendTime();
    static float HoldMinimum();
};

extern TankLighting* g_TankLighting;

// 0xFFRRGGBB of a colour, each channel clamped to 0..1 and truncated to 255 steps.
D3DCOLOR PackOpaqueColour(const D3DXCOLOR& colour);
