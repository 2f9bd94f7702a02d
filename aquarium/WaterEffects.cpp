/*
 * Loads, advances and draws the tank's bubbles, floating particles and caustic pattern. FrameMove
 * picks a caustic frame number from the first device's texture set, and SetCausticParameters looks
 * that number up in the current device's set and hands the texture to the shared effect, so it
 * should follow FrameMove and precede the drawing that uses the pattern. Tank values are checked
 * for being finite before use.
 */
#include "aquarium/WaterEffects.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "aquarium/TankParams.h"
#include "core/Blob.h"
#include "core/PackFile.h"
#include "core/PathString.h"
#include "render/DXDeviceList.h"
#include "render/DeviceCaps.h"
#include "render/SharedEffect.h"
#include "render/TextureCache.h"

WaterEffects::~WaterEffects() { DeleteDeviceObjects(); }

HRESULT WaterEffects::InitDeviceObjects()
{
    PathString path;
    path.Set(g_BaseFolder.path);
    path.Append("System");
    PackFile archive;
    // A failed open is no error: the pointers stay as they were and the buffers below are still
    // created.
    if (archive.Open(path.path, PackFile::File, nullptr, true)) {
        streamTexture = g_TextureCache.LoadFromArchive(&archive, "PB.dds", 0, -1);
        poolTexture = g_TextureCache.LoadFromArchive(&archive, "SB.dds", 0, -1);
        particles.texture = g_TextureCache.LoadFromArchive(&archive, "NT.dds", 0, -1);
        if (const Blob* frames = archive.ReadEntry(g_DeviceCaps.shaderLevel >= 1 ? "WS.vmf" : "WS0.vmf")) {
            // The entry is itself a pack file, opened from the blob just read.
            PackFile nested(frames);
            if (nested.IsOpen())
                causticFrames.LoadFrames(&nested, 0, 1);
        }
    }
    CreateBubbles();
    particles.Create(ParticleCapacity);
    return D3D_OK;
}

void WaterEffects::DeleteDeviceObjects()
{
    ReleaseBubbles();
    particles.ReleaseBuffers();
    causticFrames.Release();
    streamTexture = poolTexture = particles.texture = nullptr;
    currentCausticFrame = 0;
}

void WaterEffects::ApplySettings(BubbleSettings* bubbleSettings, ParticleSettings* particleSettings)
{
    BubbleSystem::ApplySettings(bubbleSettings);
    particles.ApplySettings(particleSettings);
}

void WaterEffects::SetTankBounds(const D3DXVECTOR3& low, const D3DXVECTOR3& high, const D3DXVECTOR3& source)
{
    BubbleSystem::SetTankBounds(low, high, source);
    particles.SetBounds(low, high);
    g_SharedEffect.SetWaterShadowMapScale(ShadowMapSize);
    // The finite test comes first because clamp lets a value that is not a number through.
    causticFrameRate = std::clamp(FiniteOr(g_TankParams.causticFrameRate, DefaultFrameRate), 0.f, MaxFrameRate);
}

void WaterEffects::FrameMove(float dt)
{
    const float luminance = g_SharedEffect.lightLuminance;
    BubbleSystem::FrameMove(dt, luminance);
    particles.FrameMove(dt, luminance);
    // Device 0's set leads; the fraction is kept, so slow frames still move the pattern on, and the
    // loop wraps without losing it.
    TextureSet* set = causticFrames.sets.count > 0 ? causticFrames.sets[0] : nullptr;
    if (!set || set->tileCount == 0)
        return;
    const float frames = float(set->tileCount);
    // A negative or unreadable dt holds the pattern still instead of running it backwards.
    const float step = dt > 0.f ? dt * causticFrameRate : 0.f;
    // With 32 frames, a position of 31.5, a rate of 30 and a dt of 0.05, the sum 33 wraps to 1.
    float frame = std::fmod(set->currentFrame + step, frames);
    if (!(frame >= 0.f && frame < frames))
        frame = 0.f;
    set->SetFrame(frame);
    currentCausticFrame = int32_t(set->currentFrame);
}

IDirect3DTexture9* WaterEffects::SetCausticParameters()
{
    IDirect3DTexture9* frame = nullptr;
    // The number was chosen on the first device's set; this device's set may hold fewer tiles,
    // hence the range test.
    if (const TextureSet* set = causticFrames.Current())
        if (currentCausticFrame >= 0 && size_t(currentCausticFrame) < set->tiles.size())
            frame = set->tiles[size_t(currentCausticFrame)];
    // A null frame is set too, so that no earlier texture stays bound.
    if (ID3DXEffect* effect = g_SharedEffect.CurrentEffect())
        effect->SetTexture(g_SharedEffect.Handle(kSharedWaterShadowTexture), frame);
    const TankParams& tank = g_TankParams;
    g_SharedEffect.UpdateWaterShadow(FiniteOr(tank.causticParam0, 0.f), FiniteOr(tank.causticParam1, 0.f),
                                     FiniteOr(tank.causticScrollU, 0.f), FiniteOr(tank.causticScrollV, 0.f));
    return frame;
}

void WaterEffects::DrawBubbles(bool wireframe)
{
    states.Begin();
    Draw(wireframe);
    particles.Draw(wireframe);
    states.End();
}
