#include "tests/render/EffectFixture.h"

#include "render/DXDeviceList.h"
#include "render/DeviceCaps.h"
#include "render/SharedEffect.h"

namespace tw::test {

void EffectFixture::SetUp()
{
    DeviceFixture::SetUp();
    UseDevice(device_);
    const std::string shaders = std::string(TW_PROGRAM_DIR) + "/Shader/";
    for (const char* effect : {"ANModel.fxo", "ANModelBlend.fxo", "Shared.fxo"})
        folder_.Write(std::string("Shader/") + effect, TempFolder::Read(shaders + effect));
    savedBase_.Set(g_BaseFolder.path);
    g_BaseFolder.Set(folder_.Path().c_str());
}

void EffectFixture::TearDown()
{
    if (device_) {
        device_->SetTexture(0, nullptr);
        device_->SetVertexShader(nullptr);
        device_->SetPixelShader(nullptr);
    }
    g_SharedEffect.Release();
    g_SharedEffect.lightLuminance = 1.f;
    g_SharedEffect.waterOffsetX = g_SharedEffect.waterOffsetY = g_SharedEffect.waterPhase = 0.f;
    g_SharedEffect.light = D3DLIGHT9{};
    g_BaseFolder.Set(savedBase_.path);
    g_CurrentDevice = nullptr;
    tw::d3d9::SetReportedShaderLevel(3);
    DeviceFixture::TearDown();
}

void EffectFixture::UseDevice(IDirect3DDevice9* device)
{
    g_CurrentDevice = device;
    g_CurrentDeviceIndex = 0;
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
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

bool EffectFixture::LoadShared() { return g_SharedEffect.Load((folder_.Path() + "Shader\\Shared").c_str()); }

}  // namespace tw::test
