// Faint motes drifting through the tank's water: a fixed budget of particles that wander, slowly
// change course when their life runs out, and stay inside the tank's box.
#pragma once

#include "core/DynArray.h"
#include "core/UserSettings.h"
#include "platform/d3dx9/d3dx9math.h"
#include "render/DXPerDeviceArray.h"
#include "render/DeviceTexture.h"

struct FloatingParticle {
    D3DXVECTOR3 position;
    D3DXVECTOR3 drift;  // units per second
    float life;         // seconds until the drift changes
    float halfSize;
};

// The array's capacity is the budget, its count the particles in use.
class FloatingParticles : public DynArray<FloatingParticle> {
public:
    static constexpr int AtlasFrames = 4;  // cells of "NT.dds", stacked vertically

    FloatingParticles() = default;
    ~FloatingParticles() override;
    FloatingParticles(const FloatingParticles&) = delete;
    FloatingParticles& operator=(const FloatingParticles&) = delete;

    // The budget and one vertex buffer of as many quads; particle i shows cell i mod 4.
    bool Create(int particles);
    void ApplySettings(ParticleSettings* particleSettings);
    // Every particle respawns inside the box, made finite and ordered.
    void SetBounds(const D3DXVECTOR3& low, const D3DXVECTOR3& high);
    // 0..100 of the budget in use: fewer drop the last ones, more spawn the new ones in the box.
    void SetAmount(int amount);
    // 0..100 of the size range, for every particle in use.
    void SetSize(int size);
    void SetAlpha(float luminance);
    void FrameMove(float dt, float luminance);
    void Draw(bool wireframe);
    void ReleaseBuffers();

    ParticleSettings* settings = nullptr;
    D3DCOLOR colour = 0;
    float lastLuminance = -1.f;
    float alphaBase = 0.1f;
    D3DXVECTOR3 boxMin{0.f, 0.f, 0.f}, boxMax{0.f, 0.f, 0.f};
    D3DXVECTOR3 driftRange{2.5f, 1.5f, 2.5f};
    float lifeMin = 4.f, lifeMax = 10.f;
    float sizeMin = 0.01f, sizeMax = 0.08f;
    int atlasFrames = AtlasFrames;
    DeviceTexture* texture = nullptr;  // "NT.dds", held by the texture cache
    DXPerDeviceArray buffers;

private:
    D3DXVECTOR3 RandomDrift() const;
    float RandomHalfSize() const;
    float RandomLife() const;
};
