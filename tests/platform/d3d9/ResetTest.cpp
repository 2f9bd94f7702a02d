/*
 * Checks what a device keeps, refuses and reports around Reset. One test changes states and
 * resources, resets to another size and looks at what survived; others hold a blocking resource or
 * force a loss and follow the cooperative level until Reset succeeds. The last counts references
 * between a texture and its device. The order of calls matters, since a failed Reset or a query
 * can itself move the device to another state.
 */
#include "tests/platform/d3d9/DeviceFixture.h"

#include <cstring>

namespace tw::test {
namespace {

using ResetTest = DeviceFixture;

TEST_F(ResetTest, KeepsManagedAndSystemMemoryResourcesWithTheirContents)
{
    IDirect3DTexture9* managed = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {0xFF00FF00u});
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_SYSTEMMEM, &buffer, nullptr), D3D_OK);
    void* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    std::memset(data, 0x5A, 64);
    buffer->Unlock();
    // Cull mode and viewport are moved off their defaults so that their return after Reset can be
    // seen.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DVIEWPORT9 small{0, 0, 10, 10, 0.f, 1.f};
    device_->SetViewport(&small);

    D3DPRESENT_PARAMETERS p = Parameters();
    p.BackBufferWidth = 100;
    p.BackBufferHeight = 80;
    ASSERT_EQ(device_->Reset(&p), D3D_OK);

    DWORD cull = 0;
    device_->GetRenderState(D3DRS_CULLMODE, &cull);
    // Render states fall back to the Direct3D defaults, and the viewport grows to the whole new
    // back buffer.
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
    D3DVIEWPORT9 viewport;
    device_->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 100u);
    EXPECT_EQ(viewport.Height, 80u);
    buffer->Lock(0, 0, &data, D3DLOCK_READONLY);
    // Byte 63 is the last of the buffer, so the check reaches its full length.
    EXPECT_EQ(static_cast<uint8_t*>(data)[63], 0x5A);
    buffer->Unlock();
    // The texture still draws its pixel.
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetTexture(0, managed);
    DrawQuad(0, 0, 4, 4, 0xFFFFFFFFu);
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    ASSERT_TRUE(tw::d3d9::ReadBackBuffer(device_, pixels, w, h));
    EXPECT_EQ(w, 100u);
    // Rows are as long as the reported width, not the fixture's: pixel (1, 1) is element 101.
    EXPECT_EQ(pixels[1 * w + 1] & 0xFFFFFF, 0x00FF00u);
    device_->SetTexture(0, nullptr);
    EXPECT_EQ(managed->Release(), 0u);
    EXPECT_EQ(buffer->Release(), 0u);
}

TEST_F(ResetTest, FailsWhileADefaultPoolResourceOrStateBlockLives)
{
    D3DPRESENT_PARAMETERS p = Parameters();
    // A default-pool resource has to be gone before Reset, whoever holds it.
    IDirect3DVertexBuffer9* dynamic = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &dynamic, nullptr), D3D_OK);
    EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
    // The failed Reset leaves its mark: the device reports that it still needs one until a Reset
    // succeeds.
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    dynamic->Release();
    // A state block blocks Reset as well, although it is no pool resource.
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device_->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
    EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
    block->Release();
    EXPECT_EQ(device_->Reset(&p), D3D_OK);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
}

TEST_F(ResetTest, ForcedLostDeviceCycle)
{
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    tw::d3d9::ForceDeviceLost(device_);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // The first query after the loss answers lost, the second ready for Reset, so asking is what
    // moves the cycle on.
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Draws and clears of a lost device succeed and do nothing.
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.f, 0), D3D_OK);
    D3DPRESENT_PARAMETERS p = Parameters();
    ASSERT_EQ(device_->Reset(&p), D3D_OK);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(ResetTest, ReferenceCountsAreTrue)
{
    IDirect3DTexture9* texture = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {0});
    // One reference belongs to the fixture, one to the texture and one to this call.
    EXPECT_EQ(device_->AddRef(), 3u) << "the texture holds the device";
    EXPECT_EQ(device_->Release(), 2u);
    EXPECT_EQ(texture->AddRef(), 2u);
    EXPECT_EQ(texture->Release(), 1u);
    IDirect3DDevice9* owner = nullptr;
    texture->GetDevice(&owner);
    EXPECT_EQ(owner, device_);
    // GetDevice hands out a reference of its own, which has to be given back.
    owner->Release();
    EXPECT_EQ(texture->Release(), 0u);
    // The texture dropped its hold when it died, so this AddRef gives 2 where the earlier one gave
    // 3.
    EXPECT_EQ(device_->AddRef(), 2u);
    device_->Release();
}

}  // namespace
}  // namespace tw::test
