/*
 * Cycles the tank through colour presets, holding each one and then blending to the next, and
 * applies the result to the directional light and to a four-vertex gradient behind the scene. Init
 * takes the settings and restores the position in the cycle, FrameMove advances it, and
 * UpdateColours turns currentPreset, nextPreset and blend into light and vertex colours. The
 * settings are used through a pointer, and without them the cycle stands still. Freezing stops the
 * cycle and keeps its position in the settings.
 */
#include "aquarium/TankLighting.h"

#include <cmath>
#include <cstring>

#include "aquarium/TankParams.h"
#include "core/RuntimeSettings.h"
#include "core/TimeText.h"
#include "render/DXDeviceList.h"
#include "render/LightHelpers.h"
#include "render/SharedEffect.h"

TankLighting* g_TankLighting = nullptr;

namespace {

uint8_t NextOf(uint32_t preset) { return uint8_t((preset + 1) % TankLighting::PresetCount); }

// A COLORREF holds red in its lowest byte, so 0x000080FF gives red 1, green about 0.5 and blue 0.
D3DXCOLOR FromColorRef(COLORREF c)
{
    return D3DXCOLOR(float(c & 0xFF) / 255.f, float((c >> 8) & 0xFF) / 255.f, float((c >> 16) & 0xFF) / 255.f, 1.f);
}

// Written so that t = 0 and t = 1 give the presets' colours exactly.
D3DXCOLOR Lerp(const D3DXCOLOR& a, const D3DXCOLOR& b, float t)
{
    const float u = 1.f - t;
    return D3DXCOLOR(a.r * u + b.r * t, a.g * u + b.g * t, a.b * u + b.b * t, a.a * u + b.a * t);
}

// A stored preset or blend time from a damaged or foreign record, brought into range.
int32_t ValidPreset(int32_t preset) { return preset >= 0 && preset < TankLighting::PresetCount ? preset : 0; }
// The comparison is false for NaN too, so NaN gives 0 just as a negative time does.
float ValidBlend(float seconds, float blendTime) { return seconds >= 0.f ? std::fmin(seconds, blendTime) : 0.f; }

// NaN and values below 0 give 0, values of 1 and more 255.
DWORD ChannelByte(float value)
{
    if (!(value > 0.f))
        return 0;
    // Testing for 1 first keeps huge values out of the integer conversion, which truncates: 0.5
    // gives 127.
    return value >= 1.f ? 255 : DWORD(255.f * value);
}

}  // namespace

D3DCOLOR PackOpaqueColour(const D3DXCOLOR& colour)
{
    return 0xFF000000u | ChannelByte(colour.r) << 16 | ChannelByte(colour.g) << 8 | ChannelByte(colour.b);
}

TankLighting::TankLighting()
{
    g_TankLighting = this;
    for (BackgroundVertex& v : vertices)
        v = {0.f, 0.f, 0.999f, 0.001f, 0xFF000000u};
    SetupLight();
}

TankLighting::~TankLighting()
{
    // A later instance may have taken over the global pointer, and it must not be cleared then.
    if (g_TankLighting == this)
        g_TankLighting = nullptr;
}

float TankLighting::BlendTime()
{
    // The result is above zero even for a missing, zero or negative setting, so UpdateColours can
    // divide by it.
    return g_Runtime && g_Runtime->lightBlendTime > 0.f ? g_Runtime->lightBlendTime : 5.f;
}

float TankLighting::HoldMinimum()
{
    return g_Runtime ? g_Runtime->lightHoldMinimum : float(RuntimeSettings::LightHoldMinimum);
}

void TankLighting::Init(LightingSettings* lightingSettings)
{
    settings = lightingSettings;
    if (!settings)
        return;
    // The references select the frozen or the running pair, so the corrected values are also
    // written back into the settings.
    int32_t& preset = IsFrozen() ? settings->frozenPreset : settings->storedPreset;
    float& seconds = IsFrozen() ? settings->frozenBlend : settings->storedBlend;
    preset = ValidPreset(preset);
    seconds = ValidBlend(seconds, BlendTime());
    currentPreset = uint8_t(preset);
    blend = seconds;
    nextPreset = NextOf(currentPreset);
    LoadPresets();
    interval = uint32_t(IntervalSliderToSeconds(settings->holdInterval, int(HoldMinimum())));
    UpdateColours();
}

// Works on copies, so a colour edited in the settings shows only after this has run again and
// UpdateColours has followed.
void TankLighting::LoadPresets()
{
    if (!settings)
        return;
    for (int i = 0; i < PresetCount; ++i) {
        presetLight[i] = FromColorRef(settings->lightColour[i]);
        presetTop[i] = FromColorRef(settings->background[i][0]);
        presetBottom[i] = FromColorRef(settings->background[i][1]);
    }
}

void TankLighting::FrameMove(float dt)
{
    if (!settings || IsFrozen())
        return;
    // hold keeps growing during the blend and is cleared only when the preset changes. With an
    // interval of 60 s and a blend time of 5 s, a preset holds for 60 s and gives way about 5 s
    // later.
    hold += dt;
    if (hold < float(interval))
        return;
    blend += dt;
    // The old next preset becomes the current one with blend 0, which gives the colours the blend
    // was ending on, so the change does not jump.
    if (blend > BlendTime()) {
        currentPreset = NextOf(currentPreset);
        nextPreset = NextOf(currentPreset);
        blend = 0.f;
        hold = 0.f;
    }
    UpdateColours();
}

void TankLighting::UpdateColours()
{
    const float t = blend / BlendTime();
    // lightColour comes first because the ambient and specular shares are taken from it; both are
    // applied with false so that the light is pushed once, complete.
    lightColour = Lerp(presetLight[currentPreset], presetLight[nextPreset], t);
    gradientTop = Lerp(presetTop[currentPreset], presetTop[nextPreset], t);
    gradientBottom = Lerp(presetBottom[currentPreset], presetBottom[nextPreset], t);
    light.Diffuse.r = lightColour.r;
    light.Diffuse.g = lightColour.g;
    light.Diffuse.b = lightColour.b;
    ApplyAmbient(false);
    ApplySpecular(false);
    PushLight();
    const D3DCOLOR top = PackOpaqueColour(gradientTop);
    const D3DCOLOR bottom = PackOpaqueColour(gradientBottom);
    // Vertices 0 and 1 are the top corners and 2 and 3 the bottom ones, matching the corner order
    // in BuildBackground.
    vertices[0].colour = vertices[1].colour = top;
    vertices[2].colour = vertices[3].colour = bottom;
    BuildBackground(false);
}

void TankLighting::ApplyAmbient(bool apply)
{
    SetShareOfLight(light.Ambient, settings ? settings->ambientPercent : 0);
    if (apply)
        PushLight();
}

void TankLighting::ApplySpecular(bool apply)
{
    SetShareOfLight(light.Specular, settings ? settings->specularPercent : 0);
    if (apply)
        PushLight();
}

void TankLighting::SetShareOfLight(D3DCOLORVALUE& out, int32_t percent) const
{
    // A red of 0.8 at 30 percent gives 0.24; without settings the callers pass 0, which gives
    // black. Alpha is left alone.
    const float share = float(percent) / 100.f;
    out.r = lightColour.r * share;
    out.g = lightColour.g * share;
    out.b = lightColour.b * share;
}

void TankLighting::PushLight() { g_SharedEffect.SetLight(light); }

void TankLighting::SetupLight() { InitLight(light, D3DLIGHT_DIRECTIONAL, direction.x, direction.y, direction.z); }

void TankLighting::SetDirection(float x, float y, float z, float factor)
{
    heightFactor = FiniteOr(factor, 1.f);
    D3DXVECTOR3 wanted(FiniteOr(x, 0.f), FiniteOr(y, 0.f), FiniteOr(z, 0.f));
    const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
    const float length = D3DXVec3Length(&wanted);
    // A vector that is not finite, is nearly zero or has an overflowing length becomes straight
    // down. Otherwise it is scaled to length 1: (3, -4, 0) becomes (0.6, -0.8, 0).
    direction = finite && length > 1e-6f && std::isfinite(length) ? wanted / length : D3DXVECTOR3(0.f, -1.f, 0.f);
    SetupLight();
    BuildBackground(true);
    // SetupLight does not push the light, so this must follow it to set the colours and send the
    // light to the effect.
    UpdateColours();
}

void TankLighting::BuildBackground(bool rebuild)
{
    if (rebuild) {
        const float w = backBufferWidth, h = backBufferHeight * heightFactor;
        // Corners are in pixels, widened by half a pixel to cover the edges: 1024 by 768 with
        // factor 1 spans -0.5 to 1024.5 and -0.5 to 768.5. They run around the rectangle, as the
        // triangle fan needs.
        const float corners[4][2] = {{-0.5f, -0.5f}, {w + 0.5f, -0.5f}, {w + 0.5f, h + 0.5f}, {-0.5f, h + 0.5f}};
        for (int i = 0; i < 4; ++i)
            vertices[i] = {corners[i][0], corners[i][1], 0.999f, 0.001f, vertices[i].colour};
    }
    // When the lock fails, the vertices array still holds the current data, and the next call
    // uploads it.
    if (void* data = buffers.LockVertexBuffer(0)) {
        std::memcpy(data, vertices, sizeof vertices);
        buffers.UnlockVertexBuffer(true);
    }
}

void TankLighting::RecordBackgroundStates(int)
{
    IDirect3DDevice9* device = g_CurrentDevice;
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetFVF(kBackgroundFvf);
    // Whatever the last pass left on stage 0 would tint the gradient.
    device->SetTexture(0, nullptr);
    // Without depth test and depth writes the gradient cannot hide anything drawn after it.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
}

void TankLighting::DrawBackground()
{
    IDirect3DVertexBuffer9* buffer = buffers.VertexBuffer(g_CurrentDeviceIndex);
    if (!buffer || !g_CurrentDevice)
        return;
    backgroundStates.Begin();
    g_CurrentDevice->SetStreamSource(0, buffer, 0, sizeof(BackgroundVertex));
    g_CurrentDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
    backgroundStates.End();
}

HRESULT TankLighting::InitDeviceObjects()
{
    if (!g_CurrentDevice)
        return D3DERR_INVALIDCALL;
    IDirect3DVertexBuffer9* buffer = nullptr;
    // A system-memory buffer survives a device reset, so it is released only in
    // DeleteDeviceObjects, while the recorded states go in InvalidateDeviceObjects and are
    // recorded again on restore.
    const HRESULT hr = g_CurrentDevice->CreateVertexBuffer(sizeof vertices, D3DUSAGE_WRITEONLY, kBackgroundFvf,
                                                           D3DPOOL_SYSTEMMEM, &buffer, nullptr);
    if (FAILED(hr))
        return hr;
    buffers.SetVertexBuffer(buffer);
    return D3D_OK;
}

HRESULT TankLighting::RestoreDeviceObjects(float width, float height)
{
    // The size must be stored before BuildBackground(true), which computes the corners from it.
    backBufferWidth = width;
    backBufferHeight = height;
    backgroundStates.Record(RecordBackgroundStates);
    SetupLight();
    BuildBackground(true);
    UpdateColours();
    return D3D_OK;
}

void TankLighting::InvalidateDeviceObjects() { backgroundStates.Release(); }

void TankLighting::DeleteDeviceObjects() { buffers.ReleaseAll(); }

void TankLighting::StoreState()
{
    if (!settings)
        return;
    const bool frozen = IsFrozen();
    // While frozen the running pair is stored as zeros; Init then reads the frozen pair instead.
    settings->storedPreset = frozen ? 0 : currentPreset;
    settings->storedBlend = frozen ? 0.f : blend;
}

void TankLighting::SelectPreset(uint32_t index)
{
    if (index >= uint32_t(PresetCount))
        index = 0;
    currentPreset = uint8_t(index);
    nextPreset = NextOf(index);
    blend = 0.f;
    // Clearing hold gives the chosen preset a full interval before blending starts.
    hold = 0.f;
    LoadPresets();
    UpdateColours();
}

void TankLighting::SetFrozen(bool on)
{
    // Leaving when nothing changes matters: a second unfreeze would read the cleared frozen pair
    // and jump to preset 0.
    if (!settings || on == IsFrozen())
        return;
    if (on) {
        settings->flags |= FrozenFlag;
        settings->frozenPreset = currentPreset;
        settings->frozenBlend = blend;
        return;
    }
    settings->flags &= ~FrozenFlag;
    currentPreset = uint8_t(ValidPreset(settings->frozenPreset));
    nextPreset = NextOf(currentPreset);
    // A cycle frozen 2 s into a blend resumes at 2 s, but only after a whole interval has passed
    // again.
    hold = 0.f;
    blend = ValidBlend(settings->frozenBlend, BlendTime());
    settings->frozenPreset = 0;
    settings->frozenBlend = 0.f;
}

void TankLighting::ToggleFrozen() { SetFrozen(!IsFrozen()); }

// The leading :: reaches the free function; without it the name would find this member.
int TankLighting::IntervalSliderRange() const { return ::IntervalSliderRange(int(HoldMinimum())); }

const char* TankLighting::UpdateInterval()
{
    // Without settings the previous interval is kept and formatted.
    if (settings)
        interval = uint32_t(IntervalSliderToSeconds(settings->holdInterval, int(HoldMinimum())));
    return FormatDuration(int(interval), false);
}
