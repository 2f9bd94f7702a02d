/*
 * Sets up and restores the global state that effect code reads: the current device and its
 * capabilities, the base folder and the shared effect. SetUp copies the built effects to a
 * temporary folder and points g_BaseFolder at it, so tests can add effects of their own there.
 * OpenPictureDevice and ClosePictureDevice work as a pair that swaps in another device, with the
 * texture cache emptied before each switch and rebuilt after it.
 */
#include "tests/render/EffectFixture.h"

#include "render/DXDeviceList.h"
#include "render/DeviceCaps.h"
#include "render/LightHelpers.h"
#include "render/SharedEffect.h"
#include "render/TextureCache.h"

namespace tw::test {

void EffectFixture::SetUp()
{
    DeviceFixture::SetUp();
    UseDevice(device_);
    const std::string shaders = std::string(TW_PROGRAM_DIR) + "/Shader/";
    for (const char* effect : {"ANModel.fxo", "ANModelBlend.fxo", "ANFish.fxo", "ANFishBump.fxo", "Shared.fxo"})
        folder_.Write(std::string("Shader/") + effect, TempFolder::Read(shaders + effect));
    // The old path has to be kept before the next line overwrites it; TearDown puts it back.
    savedBase_.Set(g_BaseFolder.path);
    g_BaseFolder.Set(folder_.Path().c_str());
}

void EffectFixture::TearDown()
{
    // GoogleTest runs TearDown even when SetUp failed, so the device may be null. Bound objects
    // are referenced by the device and are let go before the effects.
    if (device_) {
        device_->SetTexture(0, nullptr);
        device_->SetVertexShader(nullptr);
        device_->SetPixelShader(nullptr);
    }
    g_SharedEffect.Release();
    // The object is global and its water offsets add up from call to call, so the values are set
    // back for the next test.
    g_SharedEffect.lightLuminance = 1.f;
    g_SharedEffect.waterOffsetX = g_SharedEffect.waterOffsetY = g_SharedEffect.waterPhase = 0.f;
    g_SharedEffect.light = D3DLIGHT9{};
    g_BaseFolder.Set(savedBase_.path);
    g_CurrentDevice = nullptr;
    // DeviceAtLevel leaves its level in force, which would otherwise shape the next device made.
    tw::d3d9::SetReportedShaderLevel(3);
    DeviceFixture::TearDown();
}

void EffectFixture::UseDevice(IDirect3DDevice9* device)
{
    g_CurrentDevice = device;
    g_CurrentDeviceIndex = 0;
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    // Starts from a fresh record, so nothing of the previous device's capabilities remains. No
    // reference is taken on the device.
    g_DeviceCaps = DeviceCaps();
    g_DeviceCaps.Set(caps);
}

IDirect3DDevice9* EffectFixture::DeviceAtLevel(int level)
{
    // The caps of a device are fixed when it is made.
    tw::d3d9::SetReportedShaderLevel(level);
    D3DPRESENT_PARAMETERS p = Parameters();
    IDirect3DDevice9* device = nullptr;
    if (FAILED(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device)))
        return nullptr;
    return device;
}

IDirect3DDevice9* EffectFixture::OpenPictureDevice(UINT width, UINT height, DXDeviceEntry& entry)
{
    g_TextureCache.OnDestroyDevice();
    D3DPRESENT_PARAMETERS p = HeadlessParameters(width, height);
    IDirect3DDevice9* picture = nullptr;
    if (FAILED(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &picture))) {
        // The fixture's device is still current here and entry is untouched, so the cache just
        // goes back onto it.
        g_TextureCache.OnCreateDevice();
        return nullptr;
    }
    UseDevice(picture);
    entry.device = picture;
    // Must follow the two steps above, because the cache's tables are to be made on the new
    // device.
    g_TextureCache.OnCreateDevice();
    return picture;
}

void EffectFixture::ClosePictureDevice(IDirect3DDevice9*& picture, DXDeviceEntry& entry)
{
    g_TextureCache.OnDestroyDevice();
    if (picture) {
        // The device keeps references to whatever is bound to it, and those objects keep the
        // device alive. Without unbinding them the count below would not reach 0.
        for (DWORD stage = 0; stage < 8; ++stage)
            picture->SetTexture(stage, nullptr);
        picture->SetStreamSource(0, nullptr, 0, 0);
        picture->SetIndices(nullptr);
        picture->SetVertexDeclaration(nullptr);
        EXPECT_EQ(picture->Release(), 0u) << "a test leaked a device object";
        picture = nullptr;
    }
    // Runs even when picture is null, so closing also works after a failed open.
    entry.device = device_;
    UseDevice(device_);
    g_TextureCache.OnCreateDevice();
}

void EffectFixture::SetScene(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, float fov, const D3DXMATRIX& world)
{
    D3DXMATRIX view, inverse, projection, worldInverse;
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // The last row of the inverse view matrix is the eye position.
    D3DXMatrixInverse(&inverse, nullptr, &view);
    D3DXMatrixPerspectiveFovLH(&projection, fov, float(kWidth) / float(kHeight), 0.5f, 20.f);
    g_SharedEffect.SetCameraMatrices(view, inverse, projection);
    D3DXMatrixInverse(&worldInverse, nullptr, &world);
    g_SharedEffect.SetModelMatrix(world);
    g_SharedEffect.SetModelInverse(worldInverse);
    D3DLIGHT9 light{};
    InitLight(light, D3DLIGHT_DIRECTIONAL, -0.4f, -1.f, 0.6f);
    light.Diffuse = {1.f, 0.95f, 0.85f, 1.f};
    light.Ambient = {0.18f, 0.2f, 0.25f, 1.f};
    g_SharedEffect.SetLight(light);
}

std::vector<uint32_t> EffectFixture::CheckerTexels()
{
    std::vector<uint32_t> texels(64);
    // The parity of the halved coordinates picks the colour: (1, 1) gives 0 and orange, (2, 1)
    // gives 1 and teal, (2, 2) gives 2 and orange again.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texels[size_t(y * 8 + x)] = ((x / 2 + y / 2) & 1) ? 0xFF2AA198u : 0xFFE08040u;
    return texels;
}

// The file is Shared.fxo; the extension is left for Load to supply.
bool EffectFixture::LoadShared() { return g_SharedEffect.Load((folder_.Path() + "Shader\\Shared").c_str()); }

}  // namespace tw::test
