// A headless device made current for the effect code, with a program folder holding the built
// shared and model effects, and the shared effect released after each test.
#pragma once

#include "core/PathString.h"
#include "platform/d3dx9/d3dx9math.h"
#include "render/DXDeviceList.h"
#include "tests/platform/d3d9/DeviceFixture.h"
#include "tests/support/TempFolder.h"

#include <vector>

namespace tw::test {

class EffectFixture : public DeviceFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the device current and takes its capabilities.
    static void UseDevice(IDirect3DDevice9* device);
    // A second device whose caps report the shader level (null on failure).
    IDirect3DDevice9* DeviceAtLevel(int level);
    bool LoadShared();
    // A device of that size for a picture, in place of the fixture's small one: current, the device of
    // entry, with the texture cache's tables moved onto it. Null when it cannot be made.
    IDirect3DDevice9* OpenPictureDevice(UINT width, UINT height, DXDeviceEntry& entry);
    // Lets it go once its owners released what they made on it (a reference left fails the test), and
    // puts the fixture's device back in its place.
    void ClosePictureDevice(IDirect3DDevice9*& picture, DXDeviceEntry& entry);
    // The shared effect's camera from eye towards at (y up) with the vertical field of view, the model
    // matrix world, and a warm directional light from above.
    static void SetScene(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, float fov, const D3DXMATRIX& world);
    // An 8 x 8 checker of warm orange and teal in squares of 2 x 2 texels.
    static std::vector<uint32_t> CheckerTexels();

    TempFolder folder_;
    PathString savedBase_;
};

}  // namespace tw::test
