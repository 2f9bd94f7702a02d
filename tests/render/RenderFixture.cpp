/*
 * Makes the test device the current one, at index 0, and reads texture levels back for comparison.
 * SetUp fills the device globals before the texture cache builds its tables, and TearDown empties
 * the cache and the list before the base class ends. ReadLevel creates its copy on
 * g_CurrentDevice, so it works only between the two.
 */
#include "RenderFixture.h"

#include <cstring>

namespace tw::test {

void RenderFixture::SetUp()
{
    DeviceFixture::SetUp();
    entry_.device = device_;
    g_DeviceList.Add(&entry_);
    g_CurrentDevice = device_;
    g_CurrentDeviceIndex = 0;
    g_TextureCache.SetCompanionSuffix("-b.dds");
    g_TextureCache.OnCreateDevice();
}

void RenderFixture::TearDown()
{
    g_TextureCache.OnDestroyDevice();
    g_DeviceList.RemoveAll();
    g_CurrentDevice = nullptr;
    DeviceFixture::TearDown();
}

std::vector<uint32_t> RenderFixture::ReadLevel(IDirect3DTexture9* texture, UINT level)
{
    D3DSURFACE_DESC desc;
    EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
    // Read through a copy in A8R8G8B8, so every format compares alike.
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(g_CurrentDevice->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8,
                                                           D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(copy, nullptr, nullptr, surface, nullptr, nullptr, D3DX_FILTER_NONE, 0),
              D3D_OK);
    D3DLOCKED_RECT locked;
    copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    std::vector<uint32_t> out((size_t)desc.Width * desc.Height);
    // Rows go one at a time because the locked pitch may exceed Width * 4, while the result is
    // packed without gaps.
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(&out[(size_t)y * desc.Width], static_cast<BYTE*>(locked.pBits) + y * locked.Pitch,
                    desc.Width * 4);
    copy->UnlockRect();
    copy->Release();
    surface->Release();
    return out;
}

}  // namespace tw::test
