/*
 * Moves, emits and draws pooled air bubbles. FrameMove drives a frame: it advances the pool and
 * the streams, which write their quads as they go, and only then runs the two emission timers, so
 * a new bubble first appears in the next frame. Draw relies on the liveCount left by that update.
 * Streams ask the global g_BubbleSystem to fill in a new node, and both containers read the
 * surface height from it. SetTankBounds supplies that height and the emitter range, ApplySettings
 * the amounts and flags, and CreateBubbles the nodes and buffers that emission needs.
 */
#include "aquarium/BubbleSystem.h"

#include <algorithm>
#include <cmath>

#include "aquarium/ParticleQuad.h"
#include "aquarium/TankParams.h"
#include "render/Camera.h"
#include "render/DXDeviceList.h"

BubbleSystem* g_BubbleSystem = nullptr;

namespace {

constexpr float kSurfaceStart = 0.1f;  // bubbles shot down start this far below the surface
constexpr float kDriftTime = 0.8f;     // seconds of sideways drift of a rising bubble
// Multiplied by t squared without a half, so the real acceleration is twice this value, 0.98 units
// per second squared; the same holds for kTurnAcceleration, which gives 16.
constexpr float kRiseAcceleration = 0.49f;
constexpr float kTurnAcceleration = 8.f;
constexpr float kFrameRate = 20.f;  // wobble frames per second of a single bubble
constexpr float kFrameCount = 4.f;

// Links the array in index order and ends it with null. A count of zero gives an empty list, which
// emission treats as having no bubbles left.
template <typename Node>
Node* ThreadFreeList(Node* nodes, int count)
{
    for (int i = 0; i < count; ++i)
        nodes[i].next = i + 1 < count ? &nodes[i + 1] : nullptr;
    return count > 0 ? nodes : nullptr;
}

template <typename Node>
int ListLength(const Node* node)
{
    int n = 0;
    for (; node; node = node->next)
        ++n;
    return n;
}

// Moves every node of list onto free.
template <typename Node>
void FreeAll(Node*& list, Node*& free)
{
    while (Node* node = list) {
        list = node->next;
        node->next = free;
        free = node;
    }
}

// Falls back to 0 when no system exists, so a stream or pool can still be updated alone; its
// bubbles are then freed at height 0.
float SurfaceHeight() { return g_BubbleSystem ? g_BubbleSystem->surfaceHeight : 0.f; }

}  // namespace

BubbleStream::~BubbleStream() { Clear(); }

// Clears first because the lists point into nodes_, which is about to be replaced. The free list
// is ready before the buffer is made, so a failed buffer leaves bubbles that move but are not
// drawn. A negative count is taken as 0.
bool BubbleStream::Create(int nodes, float size)
{
    Clear();
    halfSize = size;
    nodes_.reset(new BubbleNode[size_t(std::max(nodes, 0))]());
    capacity = std::max(nodes, 0);
    freeList = ThreadFreeList(nodes_.get(), capacity);
    return CreateQuadBuffer(buffers, capacity, 1, 0);
}

// When the free list runs out the remaining bubbles are dropped, not queued. The node is taken off
// the free list before its next pointer is reused for the list that InitBubble chooses.
void BubbleStream::Emit(int count)
{
    for (int i = 0; i < count && freeList && g_BubbleSystem; ++i) {
        BubbleNode* node = freeList;
        freeList = node->next;
        BubbleNode*& list = g_BubbleSystem->InitBubble(*node) ? ballistic : jets;
        node->next = list;
        list = node;
    }
}

void BubbleStream::Update(float dt)
{
    const float surface = SurfaceHeight();
    // A failed lock only suppresses the writing: bubbles still age and are freed, and liveCount
    // becomes 0, so nothing stale is drawn.
    auto* vertices = static_cast<ParticleVertex*>(buffers.LockVertexBuffer(0));
    int written = 0;
    auto write = [&](float x, float y, float z) {
        if (vertices && written < capacity)
            WriteParticleQuad(vertices + kQuadVertices * written++, x, y, z, halfSize);
    };
    // Unlinks the node through the pointer that led to it. That pointer then already refers to the
    // successor, so the loops must continue without advancing it, or they would skip a bubble.
    auto release = [&](BubbleNode**& link) {
        BubbleNode* node = *link;
        *link = node->next;
        node->next = freeList;
        freeList = node;
    };

    for (BubbleNode** link = &ballistic; *link;) {
        BubbleNode& b = **link;
        b.time += dt;
        const float t = b.time;
        const float a = b.vy > 0.f ? kRiseAcceleration : kTurnAcceleration;
        // Height follows from the age and the untouched start position, so no error builds up over
        // frames. A bubble shot down at 13 units per second turns after 13 / 16 = 0.81 s, 169 / 32
        // = 5.3 units below its start, and then rises ever faster.
        const float y = b.y + t * (b.vy + t * a);
        if (y >= surface) {
            release(link);
            continue;
        }
        // Drift along x stops after kDriftTime, while z keeps moving for the bubble's whole life.
        write(b.x + b.vx * std::min(t, kDriftTime), y, b.z + b.vz * t);
        link = &b.next;
    }
    for (BubbleNode** link = &jets; *link;) {
        BubbleNode& b = **link;
        b.time -= dt;
        b.x += b.vx * dt;
        b.y += b.vy * dt;
        b.z += b.vz * dt;
        // Reversing both sideways speeds at each countdown makes the jet zigzag while vy stays
        // constant. There is one turn at most per update; the shortest period drawn by SpawnSize,
        // 0.05 s, is longer than the 0.03 s step FrameMove allows.
        if (b.time <= 0.f) {
            b.time = b.period;
            b.vx = -b.vx;
            b.vz = -b.vz;
        }
        if (b.y >= surface) {
            release(link);
            continue;
        }
        write(b.x, b.y, b.z);
        link = &b.next;
    }
    liveCount = written;
    if (vertices)
        buffers.UnlockVertexBuffer(true);
}

void BubbleStream::Reset()
{
    // The nodes and buffers stay allocated, so emission can go on at once; Clear is the one that
    // gives them up.
    FreeAll(ballistic, freeList);
    FreeAll(jets, freeList);
    liveCount = 0;
}

void BubbleStream::SetColor(D3DCOLOR colour) { SetQuadsColour(buffers, capacity, colour); }

void BubbleStream::Clear()
{
    freeList = ballistic = jets = nullptr;
    nodes_.reset();
    capacity = liveCount = 0;
    buffers.ReleaseAll();
}

int BubbleStream::FreeCount() const { return ListLength(freeList); }

BubblePool::~BubblePool() { Clear(); }

bool BubblePool::Create(int nodes)
{
    Clear();
    nodes_.reset(new PoolNode[size_t(std::max(nodes, 0))]());
    capacity = std::max(nodes, 0);
    freeList = ThreadFreeList(nodes_.get(), capacity);
    return CreateQuadBuffer(buffers, capacity, int(kFrameCount), 0);
}

// The start values stay fixed while the bubble lives; Update derives height and size from its age.
// The growth depends on the surface height at this moment, which is why SetTankBounds empties the
// pool before changing it.
void BubblePool::Spawn(const D3DXVECTOR3& position, float halfSize, float riseSpeed)
{
    PoolNode* node = freeList;
    if (!node)
        return;
    freeList = node->next;
    node->next = live;
    live = node;
    node->time = 0.f;
    node->frameCounter = std::trunc(RandomRange(0.f, 3.f)) * 0.25f;
    node->x = position.x;
    node->y = position.y;
    node->z = position.z;
    node->riseSpeed = riseSpeed;
    node->halfSize = halfSize;
    // Twice the starting size at the surface.
    const float rise = SurfaceHeight() - position.y;
    // At or above the surface there is no rise to divide by; growth is then 0 and, with a rise
    // speed that is not negative, the next update frees the bubble.
    node->growth = rise > 0.f ? halfSize / rise : 0.f;
}

void BubblePool::Update(float dt)
{
    const float surface = SurfaceHeight();
    auto* vertices = static_cast<ParticleVertex*>(buffers.LockVertexBuffer(0));
    int written = 0;
    for (PoolNode** link = &live; *link;) {
        PoolNode& b = **link;
        b.time += dt;
        const float rise = b.time * (kRiseAcceleration * b.time + b.riseSpeed);
        const float y = b.y + rise;
        if (y >= surface) {
            *link = b.next;
            // The successor has to be stored in *link before this overwrites next, otherwise the
            // rest of the live list would be lost.
            b.next = freeList;
            freeList = &b;
            continue;
        }
        b.frameCounter += dt * kFrameRate;
        if (b.frameCounter >= kFrameCount)
            b.frameCounter = 0.f;
        if (vertices && written < capacity) {
            ParticleVertex* quad = vertices + kQuadVertices * written++;
            WriteParticleQuad(quad, b.x, y, b.z, b.halfSize + rise * b.growth);
            // Picks one of four equal strips of the texture: a counter of 2.6 truncates to 2,
            // giving the range 0.5 to 0.75. The wrap above keeps the counter below 4, so the range
            // never passes 1.
            const float top = std::trunc(b.frameCounter) / kFrameCount;
            WriteQuadTexture(quad, top + 1.f / kFrameCount, top);
        }
        link = &b.next;
    }
    liveCount = written;
    if (vertices)
        buffers.UnlockVertexBuffer(true);
}

void BubblePool::Reset()
{
    FreeAll(live, freeList);
    liveCount = 0;
}

void BubblePool::SetColor(D3DCOLOR colour) { SetQuadsColour(buffers, capacity, colour); }

void BubblePool::Clear()
{
    freeList = live = nullptr;
    nodes_.reset();
    capacity = liveCount = 0;
    buffers.ReleaseAll();
}

int BubblePool::FreeCount() const { return ListLength(freeList); }

BubbleSystem::BubbleSystem() { g_BubbleSystem = this; }

BubbleSystem::~BubbleSystem()
{
    ReleaseBubbles();
    // A later system may have taken over the global, and destroying an older one must not clear
    // it.
    if (g_BubbleSystem == this)
        g_BubbleSystem = nullptr;
}

double BubbleSystem::EmissionInterval(int n, double base, double divisor)
{
    const double a = base - 0.04 * n;
    if (n >= 50)
        return a / divisor;
    const double c = 12.0 - 0.24 * n;
    if (n < 15)
        return (c + (60.0 - n - c) * (15 - n) / 15.0) / divisor;
    return (a + (c - a) * (50 - n) / 35.0) / divisor;
}

double BubbleSystem::BurstInterval() const { return EmissionInterval(settings ? settings->burstAmount : 0, 4.8, 60.0); }

double BubbleSystem::SingleInterval() const
{
    return EmissionInterval(settings ? settings->singleAmount : 0, 4.85, 70.0);
}

void BubbleSystem::EmitBurst()
{
    // Later streams hold smaller bubbles and may emit more: stream 0 always asks for one, stream 4
    // for 1 to 4, or 5 at the very top draw of 32767. The product assumes the 15-bit rand of the
    // Microsoft runtime.
    for (int i = 0; i < streams.count; ++i)
        streams[uint32_t(i)]->Emit(1 + rand() * i / 32767);
    burstTimer += burstInterval;
}

void BubbleSystem::EmitSingle()
{
    const D3DXVECTOR3 size = boxMax - boxMin;
    // Starts in the lowest tenth of the box, leaving out the tenth of its depth nearest to
    // boxMin.z.
    const D3DXVECTOR3 position(boxMin.x + size.x * RandomRange(0.f, 1.f), boxMin.y + size.y * RandomRange(0.f, 0.1f),
                               boxMin.z + size.z * RandomRange(0.1f, 1.f));
    pool.Spawn(position, RandomRange(singleSizeMin, singleSizeMax), RandomRange(singleSpeedMin, singleSpeedMax));
    singleTimer += singleInterval;
}

void BubbleSystem::SpawnPosition(BubbleNode& node)
{
    const uint32_t flags = Flags();
    node.y = flags & BubbleFlag::FromSource ? sourceY : surfaceHeight - kSurfaceStart;
    node.x = flags & BubbleFlag::RandomX ? RandomRange(rangeLeft, rangeRight) : emitterX + RandomSpread() / 2.f;
    node.z = sourceZ + RandomSpread() / 2.f;
}

void BubbleSystem::SpawnVelocity(BubbleNode& node)
{
    node.time = 0.f;
    if (Flags() & BubbleFlag::FromSource) {
        node.vx = RandomRange(-0.4f, 0.4f);
        node.vy = RandomRange(1.5f, 2.5f);
        node.vz = RandomRange(-1.5f, 1.5f);
        return;
    }
    node.vx = node.vz = RandomRange(-1.5f, 1.5f);
    // Downward speeds of 13 to 15.5 make Update use the strong turning acceleration, so the bubble
    // dives about 5.3 to 7.5 units before it comes back up.
    node.vy = -(10.f + RandomRange(3.f, 5.5f));
}

// Sets the time between a jet's turns, not a size. The countdown starts at a full period, so the
// first turn comes as late as the following ones.
void BubbleSystem::SpawnSize(BubbleNode& node)
{
    node.period = node.time = Flags() & BubbleFlag::RandomX ? RandomRange(0.05f, 0.15f) : RandomRange(0.2f, 0.4f);
}

void BubbleSystem::SpawnJetVelocity(BubbleNode& node)
{
    SpawnSize(node);
    const bool random = Flags() & BubbleFlag::RandomX;
    auto sideways = [&] {
        const float speed = random ? RandomRange(0.5f, 1.f) : RandomRange(1.f, 2.f);
        return rand() < 16384 ? -speed : speed;
    };
    node.vx = sideways();
    node.vz = sideways();
    node.vy = random ? RandomRange(4.5f, 6.5f) : RandomRange(3.5f, 5.5f);
}

int BubbleSystem::InitBubble(BubbleNode& node)
{
    SpawnPosition(node);
    // A draw above jetChance makes a jet, so at 0.75 about one bubble in four is a jet and the
    // others are ballistic.
    if (float(rand()) / 32767.f > jetChance) {
        SpawnJetVelocity(node);
        return 0;
    }
    SpawnVelocity(node);
    return 1;
}

void BubbleSystem::SetBurstAmount(int amount)
{
    if (!settings)
        return;
    // The clamped amount is written back into the caller's settings, and the running timer is left
    // alone, so a new interval counts from the next emission.
    settings->burstAmount = std::clamp(amount, 0, 100);
    burstInterval = BurstInterval();
}

void BubbleSystem::SetSingleAmount(int amount)
{
    if (!settings)
        return;
    settings->singleAmount = std::clamp(amount, 0, 100);
    singleInterval = SingleInterval();
}

// The emitter's place is kept whether or not bubbles start at random places, so that turning that off
// finds the emitter where the setting says.
void BubbleSystem::SetEmitterPosition(int position)
{
    const int p = std::clamp(position, 0, 100);
    if (settings)
        settings->emitterPosition = p;
    emitterX = rangeLeft + (rangeRight - rangeLeft) * float(p) / 100.f;
}

void BubbleSystem::MoveEmitter(int delta)
{
    if (settings)
        SetEmitterPosition(settings->emitterPosition + delta);
}

void BubbleSystem::ApplySettings(BubbleSettings* bubbleSettings)
{
    // The pointer is kept and written through later, so the settings must outlive their use here.
    // Null stops emission, while bubbles already rising carry on.
    settings = bubbleSettings;
    // Zero timers make the first emission due on the next frame for each amount that is not 0.
    burstTimer = singleTimer = 0.0;
    lastLuminance = -1.f;
    if (!settings)
        return;
    SetSingleAmount(settings->singleAmount);
    SetEmitterPosition(settings->emitterPosition);
    SetBurstAmount(settings->burstAmount);
}

void BubbleSystem::SetTankBounds(const D3DXVECTOR3& low, const D3DXVECTOR3& high, const D3DXVECTOR3& source)
{
    pool.Reset();
    for (BubbleStream* stream : streams)
        stream->Reset();
    for (int axis = 0; axis < 3; ++axis) {
        const float a = FiniteOr(low[axis], 0.f), b = FiniteOr(high[axis], 0.f);
        boxMin[axis] = std::min(a, b);
        boxMax[axis] = std::max(a, b);
    }
    const D3DXVECTOR3 centre = (boxMin + boxMax) * 0.5f;
    emitterX = FiniteOr(source.x, centre.x);
    sourceY = FiniteOr(source.y, centre.y);
    sourceZ = FiniteOr(source.z, centre.z);

    surfaceHeight = boxMax.y;
    rangeLeft = boxMin.x;
    rangeRight = boxMax.x;
    // The view is measured only when the source lies in front of the camera at a finite depth. The
    // limits can only widen beyond the box, so bubbles leave at the top edge of the view when that
    // is higher than the tank.
    const float depth = g_Camera ? sourceZ - g_Camera->eye.z : 0.f;
    if (depth > 0.f && std::isfinite(depth)) {
        D3DXVECTOR3 bottomLeft, topRight;
        g_Camera->PointInView(bottomLeft, depth, -1.f, -1.f);
        g_Camera->PointInView(topRight, depth, 1.f, 1.f);
        surfaceHeight = std::max(surfaceHeight, FiniteOr(topRight.y, surfaceHeight));
        rangeRight = std::max(rangeRight, FiniteOr(topRight.x, rangeRight));
        rangeLeft = std::min(rangeLeft, FiniteOr(bottomLeft.x, rangeLeft));
    }
    // Has to follow the range calculation, since it places emitterX as a percentage between the
    // final limits; without settings that is the middle.
    SetEmitterPosition(settings ? settings->emitterPosition : 50);
}

void BubbleSystem::FrameMove(float dt, float luminance)
{
    // The comparison is false for NaN as well, which becomes a step of 0. Frames longer than
    // MaxStep slow the bubbles down.
    dt = dt > 0.f ? std::min(dt, MaxStep) : 0.f;
    if (luminance != lastLuminance)
        SetAlpha(luminance);
    pool.Update(dt);
    for (BubbleStream* stream : streams)
        stream->Update(dt);
    if (!settings)
        return;
    // At most one emission a frame, and the timer never owes more than one interval, so a busy frame
    // or a change of amount does not replay a backlog.
    if (settings->burstAmount != 0) {
        // With an interval of 0.013 s and a step of 0.03 s, the timer goes from 0 to -0.03, then
        // to -0.017 after the burst, and is raised to 0: one burst per frame.
        burstTimer -= dt;
        if (burstTimer <= 0.0) {
            EmitBurst();
            burstTimer = std::max(burstTimer, 0.0);
        }
    }
    if (settings->singleAmount != 0) {
        singleTimer -= dt;
        if (singleTimer <= 0.0) {
            EmitSingle();
            singleTimer = std::max(singleTimer, 0.0);
        }
    }
}

void BubbleSystem::SetAlpha(float luminance)
{
    lastLuminance = luminance;
    const D3DCOLOR colour = GreyForLuminance(luminance, alphaBase);
    pool.SetColor(colour);
    for (BubbleStream* stream : streams)
        stream->SetColor(colour);
}

void BubbleSystem::Draw(bool wireframe)
{
    if (!g_CurrentDevice)
        return;
    for (const BubbleStream* stream : streams)
        DrawParticleQuads(stream->buffers, stream->liveCount, streamTexture, wireframe);
    DrawParticleQuads(pool.buffers, pool.liveCount, poolTexture, wireframe);
}

void BubbleSystem::CreateBubbles()
{
    ReleaseBubbles();
    // Ordered from large to small, which EmitBurst relies on to send out more of the fine bubbles.
    constexpr float kStreamSizes[StreamCount] = {0.056f, 0.042f, 0.028f, 0.0175f, 0.0105f};
    for (float size : kStreamSizes) {
        auto* stream = new BubbleStream;
        streams.Add(stream);
        stream->Create(StreamCapacity, size);
    }
    pool.Create(PoolCapacity);
    // The new buffers take the colour on the next frame.
    lastLuminance = -1.f;
}

void BubbleSystem::ReleaseBubbles()
{
    pool.Clear();
    streams.DeleteAll();
}

// Called through states.Record, and needs a current device at that time.
void BubbleSystem::RecordStates(int)
{
    SetParticleQuadStates(g_CurrentDevice, D3DBLEND_ONE);
    g_CurrentDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

void BubbleSystem::RestoreDeviceObjects() { states.Record(RecordStates); }

void BubbleSystem::InvalidateDeviceObjects() { states.Release(); }
