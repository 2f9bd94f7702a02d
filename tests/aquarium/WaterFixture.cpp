/*
 * Registers the base fixture's device in the global device list and builds the texture cache's
 * tables before a test, and undoes both before the base fixture tears down. A helper copies a
 * buffer's vertices out for checking.
 */
#include "tests/aquarium/WaterFixture.h"

#include "render/TextureCache.h"

#include <cstring>

namespace tw::test {

void WaterFixture::SetUp()
{
    EffectFixture::SetUp();
    entry_.device = device_;
    g_DeviceList.Add(&entry_);
    g_TextureCache.OnCreateDevice();
    srand(7);
}

void WaterFixture::TearDown()
{
    g_TextureCache.OnDestroyDevice();
    g_DeviceList.RemoveAll();
    EffectFixture::TearDown();
}

std::vector<ParticleVertex> WaterFixture::Vertices(const DXPerDeviceArray& buffers, int quads)
{
    // Stays value-initialized at full size when there is no buffer or the lock fails.
    std::vector<ParticleVertex> out(size_t(quads) * kQuadVertices);
    IDirect3DVertexBuffer9* buffer = buffers.VertexBuffer(0);
    void* data = nullptr;
    if (buffer && quads > 0 && SUCCEEDED(buffer->Lock(0, 0, &data, D3DLOCK_READONLY))) {
        std::memcpy(out.data(), data, out.size() * sizeof(ParticleVertex));
        buffer->Unlock();
    }
    return out;
}

}  // namespace tw::test
