// The headless device as device 0 of the device list, with the texture cache's tables built for it.
#pragma once

#include "platform/d3dx9/d3dx9.h"
#include "render/DXDeviceList.h"
#include "render/TextureCache.h"
#include "tests/platform/d3d9/DeviceFixture.h"

#include <vector>

namespace tw::test {

class RenderFixture : public DeviceFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Level pixels of a texture as A8R8G8B8.
    static std::vector<uint32_t> ReadLevel(IDirect3DTexture9* texture, UINT level);

    DXDeviceEntry entry_{};
};

}  // namespace tw::test
