/*
 * Moves a set of particles on the CPU and writes them as quads into a vertex buffer, particle i
 * into quad i. Create comes first, as it sets the capacity that amounts are a percentage of;
 * SetBounds then spawns the particles in the box. FrameMove rewrites positions and sizes, while
 * colours are written only when the luminance changes or particles are added.
 */
#include "aquarium/FloatingParticles.h"

#include <algorithm>

#include "aquarium/ParticleQuad.h"
#include "aquarium/TankParams.h"

namespace {

constexpr float kSideLifeFactor = 0.95f;  // a particle outside the box changes course sooner
constexpr float kOldDriftShare = 0.8f;

}  // namespace

FloatingParticles::~FloatingParticles() { ReleaseBuffers(); }

D3DXVECTOR3 FloatingParticles::RandomDrift() const
{
    return {RandomSpread() * driftRange.x, RandomSpread() * driftRange.y, RandomSpread() * driftRange.z};
}

float FloatingParticles::RandomHalfSize() const
{
    const float share = settings ? float(settings->size) / 100.f : 1.f;
    // At size 50 the range 0.01 to 0.08 is cut to 0.01 to 0.045; at size 0 every particle gets
    // sizeMin.
    return sizeMin + float(rand()) * (share * (sizeMax - sizeMin)) / 32767.f;
}

float FloatingParticles::RandomLife() const { return RandomRange(lifeMin, lifeMax); }

bool FloatingParticles::Create(int particles)
{
    ReleaseBuffers();
    RemoveAll();
    lastLuminance = -1.f;
    if (particles <= 0 || !Reserve(uint32_t(particles)))
        return false;
    return CreateQuadBuffer(buffers, capacity, atlasFrames, colour);
}

void FloatingParticles::ReleaseBuffers() { buffers.ReleaseAll(); }

void FloatingParticles::ApplySettings(ParticleSettings* particleSettings)
{
    settings = particleSettings;
    colour = 0;
    // No longer matches the last luminance, so the next FrameMove works the colour out again.
    lastLuminance = -1.f;
    if (!settings)
        return;
    SetAmount(settings->amount);
    SetSize(settings->size);
}

void FloatingParticles::SetBounds(const D3DXVECTOR3& low, const D3DXVECTOR3& high)
{
    // With none in use, SetAmount spawns them all anew in the new box. Without settings the amount
    // is 0 and the tank stays empty.
    count = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const float a = FiniteOr(low[axis], 0.f), b = FiniteOr(high[axis], 0.f);
        boxMin[axis] = std::min(a, b);
        boxMax[axis] = std::max(a, b);
    }
    SetAmount(settings ? settings->amount : 0);
}

void FloatingParticles::SetAmount(int amount)
{
    amount = std::clamp(amount, 0, 100);
    if (settings)
        settings->amount = amount;
    // Rounds down: a capacity of 3 at 50 percent gives 1.
    const int wanted = capacity * amount / 100;
    if (wanted <= count) {
        count = wanted;
        return;
    }
    auto* vertices = static_cast<ParticleVertex*>(buffers.LockVertexBuffer(0));
    const D3DXVECTOR3 size = boxMax - boxMin;
    for (int i = count; i < wanted; ++i) {
        FloatingParticle& p = items[i];
        p.life = RandomLife();
        p.halfSize = RandomHalfSize();
        p.drift = RandomDrift();
        p.position = D3DXVECTOR3(boxMin.x + size.x * RandomRange(0.f, 1.f), boxMin.y + size.y * RandomRange(0.f, 1.f),
                                 boxMin.z + size.z * RandomRange(0.f, 1.f));
        // SetAlpha colours only the quads in use, so a new one needs the current colour here.
        if (vertices)
            WriteQuadColour(vertices + i * kQuadVertices, colour);
    }
    if (vertices)
        buffers.UnlockVertexBuffer(true);
    count = wanted;
}

void FloatingParticles::SetSize(int size)
{
    size = std::clamp(size, 0, 100);
    if (settings)
        settings->size = size;
    for (FloatingParticle& p : *this)
        p.halfSize = RandomHalfSize();
}

void FloatingParticles::SetAlpha(float luminance)
{
    lastLuminance = luminance;
    colour = GreyForLuminance(luminance, alphaBase);
    SetQuadsColour(buffers, count, colour);
}

void FloatingParticles::FrameMove(float dt, float luminance)
{
    // Done before the lock below, because it writes to the same buffer.
    if (luminance != lastLuminance)
        SetAlpha(luminance);
    // A negative or NaN dt becomes 0. If the lock fails, the particles still move and only the
    // writing is skipped.
    dt = dt > 0.f ? dt : 0.f;
    auto* vertices = static_cast<ParticleVertex*>(buffers.LockVertexBuffer(0));
    for (int i = 0; i < count; ++i) {
        FloatingParticle& p = items[i];
        p.life -= dt;
        if (p.life < 0.f) {
            p.life = RandomLife();
            // Blends so that the course bends rather than jumps: a drift of 1 with a new draw of 2
            // becomes 1.2.
            p.drift = p.drift * kOldDriftShare + RandomDrift() * (1.f - kOldDriftShare);
        } else {
            p.position += p.drift * dt;
            if (p.position.y >= boxMax.y) {
                // Out through the top: back in at the top face, heading down.
                p.position.y = boxMax.y;
                p.life = RandomLife();
                p.drift = RandomDrift();
                // An upward drift would carry it straight out again.
                p.drift.y = -std::fabs(p.drift.y);
            } else if (p.position.x < boxMin.x || p.position.x > boxMax.x || p.position.y < boxMin.y ||
                       p.position.z < boxMin.z || p.position.z > boxMax.z) {
                // The drift is kept, so the particle goes on pressing against the wall and loses 5
                // percent of its life each step. After 60 such steps under 5 percent is left, and
                // a new drift can lead it away.
                p.life *= kSideLifeFactor;
                p.position.x = std::clamp(p.position.x, boxMin.x, boxMax.x);
                p.position.y = std::max(p.position.y, boxMin.y);
                p.position.z = std::clamp(p.position.z, boxMin.z, boxMax.z);
            }
        }
        if (vertices)
            WriteParticleQuad(vertices + i * kQuadVertices, p.position.x, p.position.y, p.position.z, p.halfSize);
    }
    if (vertices)
        buffers.UnlockVertexBuffer(true);
}

void FloatingParticles::Draw(bool wireframe) { DrawParticleQuads(buffers, count, texture, wireframe); }
