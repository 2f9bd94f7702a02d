// Food pellets: a fixed pool that the creature manager scatters into the water, that drifts down to the
// floor, that hungry creatures find in cones ahead of their mouths, chase, bite and eat, and that is
// drawn as small textured squares facing the camera.
#pragma once

#include "aquarium/ParticleQuad.h"
#include "core/DynArray.h"
#include "platform/d3dx9/d3dx9math.h"
#include "render/DXPerDeviceArray.h"
#include "render/DeviceTexture.h"
#include "render/StateBlockPair.h"

#include <cstdint>

struct FoodPellet {
    static constexpr uint32_t kLive = 0x1;
    static constexpr uint32_t kTargeted = 0x2;  // one creature chases or approaches it
    static constexpr uint32_t kInMouth = 0x4;

    uint32_t flags = 0;
    float sinkSpeed = 0.f;
    float initialSpeed = 0.f;
    int32_t driftIndex = 0;  // 0..254, the phase of its drift
    int32_t approachCount = 0;
    D3DXVECTOR3 position{0.f, 0.f, 0.f};
    float size = 0.f;  // half the side of its square
    FoodPellet* next = nullptr;
    // Which life of this pellet: every drop gives a new one, so a reference kept from an earlier life
    // no longer resolves.
    uint32_t generation = 0;

    bool IsLive() const { return (flags & kLive) != 0; }
};

// A reference to one life of a pellet of the pool.
struct PelletHandle {
    int32_t index = -1;
    uint32_t generation = 0;

    explicit operator bool() const { return index >= 0; }
    bool operator==(const PelletHandle&) const = default;
};

class FoodManager {
public:
    static constexpr int kApproachLimit = 100;  // approaches after which a pellet is given up
    static constexpr float kLuminanceBase = 0.1f;

    // The one manager becomes reachable through g_FoodManager.
    FoodManager();
    ~FoodManager();
    FoodManager(const FoodManager&) = delete;
    FoodManager& operator=(const FoodManager&) = delete;

    // A new pool of capacity free pellets (the old one and its references gone) with its vertex buffer
    // on every device. False when the pool cannot be had; without a device the pool works undrawn.
    bool Create(int poolCapacity, float minSize, float maxSize);
    // Up to count free pellets go live around the point, each axis within +- spread, sinking at the
    // speed given; returns how many.
    int Drop(const D3DXVECTOR3& point, int count, float spread, float sinkSpeed);
    // The first live, untargeted pellet within radius of the matrix's position and within the cone of
    // that cosine around its forward axis (its length does not matter); null when none is.
    FoodPellet* FindInCone(const D3DXMATRIX& mouth, float radius, float cosine) const;
    void Release(FoodPellet* pellet);
    void Clear();
    // Moves and draws the pellets of one frame; luminance is the light's, 0..1.
    void Update(float dt, float luminance);
    // The colour for the light into every vertex.
    void SetAlpha(float luminance);
    // On the current device; untextured in the wireframe mode. Nothing when no pellet was drawn.
    void Draw(bool untextured);
    void RestoreDeviceObjects();
    void InvalidateDeviceObjects();
    // The vertex buffers go; the pool stays and works undrawn.
    void ReleaseBuffers();

    PelletHandle HandleOf(const FoodPellet* pellet) const;
    // The pellet of that life while it is live; null after it was eaten, given up or sunk.
    FoodPellet* Resolve(PelletHandle handle) const;

    float minSize = 0.f, maxSize = 0.f;
    FoodPellet* freeList = nullptr;
    FoodPellet* liveList = nullptr;  // new pellets at the front
    int32_t capacity = 0;
    int32_t drawnCount = 0;  // pellets drawn by the last update
    D3DCOLOR colour = 0;
    float lastLuminance = -1.f;
    float luminanceBase = kLuminanceBase;
    float floorHeight = 0.f;  // pellets sinking below it are gone; 0 until a tank sets it
    DXPerDeviceArray buffers;
    StateBlockPair states;
    DeviceTexture* texture = nullptr;  // "Food.dds", held by its owner through the texture cache

private:
    static void RecordStates(int device);
    // Unlinks the live pellet after previous (null: the head) and puts it on the free list.
    void FreeAfter(FoodPellet* previous, FoodPellet* pellet);

    DynArray<FoodPellet> pool_;
    uint32_t nextGeneration_ = 1;
};

extern FoodManager* g_FoodManager;
