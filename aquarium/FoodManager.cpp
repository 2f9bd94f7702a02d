/*
 * Pellets sit in one fixed array and are threaded through it on two singly linked lists, free and
 * live, so dropping or freeing one relinks a slot and allocates nothing. Drop moves slots from the
 * free list to the live one, and FreeAfter moves them back for Release, Clear and Update. Update
 * moves the live pellets and packs their squares at the start of the vertex buffer; Draw then
 * draws as many squares as that update counted, so it belongs after it. Slots are reused, so a
 * reference kept across frames should be a handle, which Resolve checks against the slot's current
 * life.
 */
#include "aquarium/FoodManager.h"

#include "core/NoiseTable.h"
#include "render/DXDeviceList.h"
#include "render/FrameTimer.h"

#include <cmath>

FoodManager* g_FoodManager = nullptr;

FoodManager::FoodManager() { g_FoodManager = this; }

FoodManager::~FoodManager()
{
    ReleaseBuffers();
    states.Release();
    // A manager constructed later has taken the global over, and destroying an older one must not
    // clear it.
    if (g_FoodManager == this)
        g_FoodManager = nullptr;
}

bool FoodManager::Create(int poolCapacity, float minimum, float maximum)
{
    ReleaseBuffers();
    pool_.RemoveAll();
    // Both lists point into the pool, so they are emptied before the step that can fail; a failed
    // Create leaves a manager with nothing to drop, move or draw.
    freeList = liveList = nullptr;
    capacity = 0;
    drawnCount = 0;
    minSize = minimum;
    maxSize = maximum;
    if (poolCapacity <= 0 || !pool_.Reserve(uint32_t(poolCapacity)))
        return false;
    pool_.count = poolCapacity;
    for (int i = 0; i < poolCapacity; ++i) {
        // Resets the slot's generation to 0, while nextGeneration_ runs on across pools, so a
        // handle from the old pool does not match a pellet dropped from the new one.
        pool_[i] = FoodPellet{};
        pool_[i].next = i + 1 < poolCapacity ? &pool_[i + 1] : nullptr;
    }
    freeList = &pool_[0];
    capacity = poolCapacity;
    // Lies outside the 0..1 of real luminances, so the first Update colours the new buffer.
    lastLuminance = -1.f;
    CreateQuadBuffer(buffers, capacity, 1, colour);
    return true;
}

int FoodManager::Drop(const D3DXVECTOR3& point, int count, float spread, float sinkSpeed)
{
    int dropped = 0;
    while (freeList && dropped < count) {
        FoodPellet* pellet = freeList;
        // The slot has one link for both lists, so the free list must move on before the link is
        // overwritten.
        freeList = pellet->next;
        pellet->next = liveList;
        liveList = pellet;
        pellet->flags |= FoodPellet::kLive;
        pellet->generation = nextGeneration_++;
        pellet->approachCount = 0;
        // Three separate initialisers fix the order of the random draws; as arguments of one
        // constructor call their order would be unspecified.
        const float dx = RandomSpread(), dy = RandomSpread(), dz = RandomSpread();
        pellet->position = point + spread * D3DXVECTOR3(dx, dy, dz);
        pellet->size = minSize + RandomUnit() * (maxSize - minSize);
        pellet->driftIndex = int32_t(255.f * RandomUnit());
        pellet->sinkSpeed = pellet->initialSpeed = sinkSpeed;
        ++dropped;
    }
    return dropped;
}

FoodPellet* FoodManager::FindInCone(const D3DXMATRIX& mouth, float radius, float cosine) const
{
    const D3DXVECTOR3 p(mouth._41, mouth._42, mouth._43);
    D3DXVECTOR3 forward(mouth._31, mouth._32, mouth._33);
    // A scaled head must not widen or narrow the cone.
    const float length = D3DXVec3Length(&forward);
    // Written as a negation so that a NaN length is rejected along with a zero one.
    if (!(length > 0.f) || !std::isfinite(length))
        return nullptr;
    forward /= length;
    for (FoodPellet* pellet = liveList; pellet; pellet = pellet->next) {
        if (pellet->flags & FoodPellet::kTargeted)
            continue;
        const D3DXVECTOR3 d = pellet->position - p;
        const float d2 = D3DXVec3LengthSq(&d);
        // The dot product is the distance times the cosine of the angle off the axis, so no
        // division or arc cosine is needed. With cosine 0.8, a pellet 5 away must lie at least 4
        // along the forward axis. The first match in list order wins, which need not be the
        // nearest.
        if (d2 < radius * radius && std::sqrt(d2) * cosine <= D3DXVec3Dot(&d, &forward))
            return pellet;
    }
    return nullptr;
}

// previous must be the live pellet directly before this one, or null for the head. Zeroing the
// flags also drops the targeted and in-mouth marks, so the next life starts without them.
void FoodManager::FreeAfter(FoodPellet* previous, FoodPellet* pellet)
{
    (previous ? previous->next : liveList) = pellet->next;
    pellet->flags = 0;
    pellet->next = freeList;
    freeList = pellet;
}

void FoodManager::Release(FoodPellet* pellet)
{
    FoodPellet* previous = nullptr;
    // The links run one way, so the predecessor has to be found by walking. A pointer that is not
    // on the live list, such as null or a pellet already freed, changes nothing.
    for (FoodPellet* p = liveList; p; previous = p, p = p->next) {
        if (p == pellet) {
            FreeAfter(previous, p);
            return;
        }
    }
}

void FoodManager::Clear()
{
    while (liveList)
        FreeAfter(nullptr, liveList);
    drawnCount = 0;
}

void FoodManager::Update(float dt, float luminance)
{
    // Must come before the lock below, as SetAlpha locks and unlocks the same buffer itself.
    if (luminance != lastLuminance)
        SetAlpha(luminance);
    if (!std::isfinite(dt) || dt < 0.f)
        dt = 0.f;
    auto* vertices = static_cast<ParticleVertex*>(buffers.LockVertexBuffer(0));
    drawnCount = 0;
    FoodPellet* previous = nullptr;
    for (FoodPellet* pellet = liveList; pellet;) {
        // Read first, because FreeAfter redirects the pellet's link into the free list.
        FoodPellet* const next = pellet->next;
        // A pellet in a mouth is neither moved, drawn nor given up here, but it stays on the live
        // list and so becomes the predecessor of the next one.
        if (pellet->flags & FoodPellet::kInMouth) {
            previous = pellet;
            pellet = next;
            continue;
        }
        if (pellet->approachCount >= kApproachLimit) {
            FreeAfter(previous, pellet);
            pellet = next;
            continue;
        }
        if (pellet->sinkSpeed != 0.f) {
            D3DXVECTOR3 drift;
            g_NoiseTables.Sample(drift, pellet->driftIndex, g_FrameTimer.runTime);
            // Speeds are per sixtieth of a second: a dt of 1/60 moves by sinkSpeed times the
            // drift, 1/30 by twice that.
            const float m = pellet->sinkSpeed * dt * 60.f;
            pellet->position.y += drift.y * m;
            if (pellet->position.y < floorHeight) {
                FreeAfter(previous, pellet);
                pellet = next;
                continue;
            }
            pellet->position.x += drift.x * m;
            pellet->position.z += drift.z * m;
        }
        // Indexed by the squares written so far, not by pool slot, so skipped pellets leave no
        // gaps. Only positions are written; colour and texture coordinates stay from earlier.
        if (vertices)
            WriteParticleQuad(vertices + drawnCount * kQuadVertices, pellet->position.x, pellet->position.y,
                              pellet->position.z, pellet->size);
        ++drawnCount;
        previous = pellet;
        pellet = next;
    }
    if (vertices)
        buffers.UnlockVertexBuffer(true);
}

void FoodManager::SetAlpha(float luminance)
{
    lastLuminance = luminance;
    colour = GreyForLuminance(luminance, luminanceBase);
    // Covers the whole capacity, since a later frame may draw more squares without a change of
    // light.
    SetQuadsColour(buffers, capacity, colour);
}

void FoodManager::Draw(bool untextured)
{
    if (drawnCount <= 0 || !g_CurrentDevice || !buffers.VertexBuffer(g_CurrentDeviceIndex))
        return;
    states.Begin();
    DrawParticleQuads(buffers, drawnCount, texture, untextured);
    states.End();
}

void FoodManager::RecordStates(int) { SetParticleQuadStates(g_CurrentDevice, D3DBLEND_SRCALPHA); }

void FoodManager::RestoreDeviceObjects() { states.Record(RecordStates); }

void FoodManager::InvalidateDeviceObjects() { states.Release(); }

void FoodManager::ReleaseBuffers() { buffers.ReleaseAll(); }

PelletHandle FoodManager::HandleOf(const FoodPellet* pellet) const
{
    if (!pellet || pool_.count == 0 || pellet < pool_.begin() || pellet >= pool_.end())
        return {};
    return {int32_t(pellet - pool_.begin()), pellet->generation};
}

FoodPellet* FoodManager::Resolve(PelletHandle handle) const
{
    if (handle.index < 0 || handle.index >= pool_.count)
        return nullptr;
    FoodPellet* pellet = &pool_.items[handle.index];
    // Both tests are needed. A freed pellet keeps its generation until the next drop, so the
    // number alone would still match; a reused slot is live again, but a handle of generation 7
    // fails once the slot holds 8.
    return pellet->IsLive() && pellet->generation == handle.generation ? pellet : nullptr;
}
