// The aquarium's water: the bubbles, the floating particles and the caustic light pattern, a loop of
// texture frames handed to the shared effect as the water-shadow texture.
#pragma once

#include <cstdint>

#include "aquarium/BubbleSystem.h"
#include "aquarium/FloatingParticles.h"
#include "render/PerDeviceTextureSets.h"

class WaterEffects : public BubbleSystem {
public:
    static constexpr int ParticleCapacity = 64;
    static constexpr float DefaultFrameRate = 30.f;  // caustic frames a second until a tank sets its own
    static constexpr float MaxFrameRate = 240.f;
    static constexpr float ShadowMapSize = 128.f;

    WaterEffects() = default;
    ~WaterEffects() override;

    // The textures and caustic frames from the "System" archive of the install folder (frames of
    // "WS.vmf" with pixel shaders, else "WS0.vmf"), then the streams, pool and particles, which move
    // and draw untextured without the archive.
    HRESULT InitDeviceObjects();
    // Streams, pool, particle buffers and caustic frames released; the textures stay in the texture
    // cache, which empties with the device, so the pointers to them are dropped.
    void DeleteDeviceObjects();
    void ApplySettings(BubbleSettings* bubbleSettings, ParticleSettings* particleSettings);
    // After every tank load: the ocean box and the bubble source; the caustics take the tank's frame rate.
    void SetTankBounds(const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax, const D3DXVECTOR3& source);
    void FrameMove(float dt);
    // The current device's caustic frame becomes the shared water-shadow texture and the pattern
    // moves on; the frame is returned for texture stage 1 of the fixed-function path (null without).
    IDirect3DTexture9* SetCausticParameters();
    void DrawBubbles(bool wireframe);

    PerDeviceTextureSets causticFrames;
    int32_t currentCausticFrame = 0;
    FloatingParticles particles;
    float causticFrameRate = DefaultFrameRate;
};
