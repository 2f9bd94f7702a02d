// Air bubbles rising in the tank: five streams of bursts from the emitter (BubbleStream), and single
// bubbles that grow as they rise from the floor (BubblePool). Nodes come from fixed budgets and are
// recycled through free lists; vertex buffers are written in place each frame.
#pragma once

#include <cstdint>
#include <memory>

#include "core/DynArray.h"
#include "core/UserSettings.h"
#include "platform/d3dx9/d3dx9math.h"
#include "render/DXPerDeviceArray.h"
#include "render/DeviceTexture.h"
#include "render/StateBlockPair.h"

// Flags of BubbleSettings.
namespace BubbleFlag {
constexpr uint32_t FromSource = 0x1;  // rise from the bubble source; clear: shot down from the surface
constexpr uint32_t RandomX = 0x2;     // anywhere across the emitter's range
}  // namespace BubbleFlag

struct BubbleNode {
    float x, y, z;     // start (ballistic) or current position (jets)
    float vx, vy, vz;  // velocity
    float period;      // jets: seconds between turns
    float time;        // ballistic: seconds since the start; jets: countdown to the next turn
    BubbleNode* next;
};

class BubbleStream {
public:
    BubbleStream() = default;
    virtual ~BubbleStream();
    BubbleStream(const BubbleStream&) = delete;
    BubbleStream& operator=(const BubbleStream&) = delete;

    // nodes on the free list and one vertex buffer of as many quads of half size `size`; false
    // without a device (the nodes still move).
    bool Create(int nodes, float size);
    // Up to count free nodes start through the bubble system: ballistic or jets.
    void Emit(int count);
    // Moves every bubble and writes its quad; bubbles that reach the surface are freed.
    void Update(float dt);
    void Reset();
    void SetColor(D3DCOLOR colour);
    void Clear();

    int FreeCount() const;

    float halfSize = 0.f;
    BubbleNode* freeList = nullptr;
    BubbleNode* ballistic = nullptr;
    BubbleNode* jets = nullptr;
    int capacity = 0;
    int liveCount = 0;  // quads written by the last update
    DXPerDeviceArray buffers;

private:
    std::unique_ptr<BubbleNode[]> nodes_;
};

struct PoolNode {
    float x, y, z;       // start
    float riseSpeed;
    float time;
    float halfSize;      // at the start
    float growth;        // half size per unit of rise
    float frameCounter;  // 0..4, the wobble frame of "SB.dds"
    PoolNode* next;
};

class BubblePool {
public:
    BubblePool() = default;
    ~BubblePool();
    BubblePool(const BubblePool&) = delete;
    BubblePool& operator=(const BubblePool&) = delete;

    bool Create(int nodes);
    // Nothing without a free node.
    void Spawn(const D3DXVECTOR3& position, float halfSize, float riseSpeed);
    void Update(float dt);
    // Every live bubble back to the free list.
    void Reset();
    void SetColor(D3DCOLOR colour);
    void Clear();

    int FreeCount() const;

    PoolNode* freeList = nullptr;
    PoolNode* live = nullptr;
    int capacity = 0;
    int liveCount = 0;
    DXPerDeviceArray buffers;

private:
    std::unique_ptr<PoolNode[]> nodes_;
};

class BubbleSystem {
public:
    static constexpr int StreamCount = 5;
    static constexpr int StreamCapacity = 256;
    static constexpr int PoolCapacity = 256;
    static constexpr float MaxStep = 0.03f;  // seconds: a long frame cannot throw bubbles through the surface

    // Sets g_BubbleSystem.
    BubbleSystem();
    virtual ~BubbleSystem();
    BubbleSystem(const BubbleSystem&) = delete;
    BubbleSystem& operator=(const BubbleSystem&) = delete;

    virtual void EmitBurst();
    virtual double BurstInterval() const;
    virtual void EmitSingle();
    virtual double SingleInterval() const;
    virtual void SpawnPosition(BubbleNode& node);
    virtual void SpawnVelocity(BubbleNode& node);
    virtual void SpawnSize(BubbleNode& node);
    virtual void SpawnJetVelocity(BubbleNode& node);
    // 1 for a ballistic bubble, 0 for a jet.
    virtual int InitBubble(BubbleNode& node);

    void SetBurstAmount(int amount);
    void SetSingleAmount(int amount);
    void SetEmitterPosition(int position);
    void MoveEmitter(int delta);
    void ApplySettings(BubbleSettings* bubbleSettings);
    // All bubbles vanish; the tank's box and bubble source, made finite and ordered. The surface and
    // the emitter's range reach the edges of the camera's view at the source's depth.
    void SetTankBounds(const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax, const D3DXVECTOR3& source);
    void FrameMove(float dt, float luminance);
    void Draw(bool wireframe);
    void SetAlpha(float luminance);

    // The five streams and the pool with their buffers; streams and pool of an earlier device go first.
    void CreateBubbles();
    // The pool released and every stream deleted.
    void ReleaseBubbles();
    void RestoreDeviceObjects();
    void InvalidateDeviceObjects();

    // Seconds between emissions for an amount of 0..100, as the burst and single intervals use it.
    static double EmissionInterval(int amount, double base, double divisor);

    BubbleSettings* settings = nullptr;
    float alphaBase = 0.15f;
    float surfaceHeight = 0.f;
    float jetChance = 0.75f;
    float emitterX = 0.f, sourceY = 0.f, sourceZ = 0.f;
    float rangeLeft = 0.f, rangeRight = 0.f;
    D3DXVECTOR3 boxMin{0.f, 0.f, 0.f}, boxMax{0.f, 0.f, 0.f};
    float lastLuminance = -1.f;
    double burstTimer = 0.0, burstInterval = 1.0, singleTimer = 0.0, singleInterval = 1.0;
    float singleSizeMin = 0.01f, singleSizeMax = 0.08f;
    float singleSpeedMin = 1.f, singleSpeedMax = 2.f;
    DeviceTexture* streamTexture = nullptr;  // "PB.dds", held by the texture cache
    DeviceTexture* poolTexture = nullptr;    // "SB.dds"
    OwnedPtrArray<BubbleStream> streams;
    BubblePool pool;
    StateBlockPair states;

private:
    static void RecordStates(int device);
    uint32_t Flags() const { return settings ? settings->flags : BubbleFlag::FromSource; }
};

extern BubbleSystem* g_BubbleSystem;
