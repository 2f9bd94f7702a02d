/*
 * Creates a Direct3D 9 device and points the render layer's globals at it. Open saves the old base
 * folder, creates the device, registers it, and then loads the shared effect. The destructor
 * undoes this in an order that keeps the device alive until its users have let go, and its checks
 * let it clean up after an Open that stopped halfway.
 */
#include "content/common/HeadlessDevice.h"

#include "platform/d3d9/test_hooks.h"
#include "render/DeviceCaps.h"
#include "render/SharedEffect.h"
#include "render/TextureCache.h"

HeadlessDevice::~HeadlessDevice()
{
    if (m_sharedLoaded)
        g_SharedEffect.Release();
    if (m_device) {
        // Nothing the owner released may stay bound while the device goes.
        m_device->SetTexture(0, nullptr);
        m_device->SetTexture(1, nullptr);
        m_device->SetStreamSource(0, nullptr, 0, 0);
        m_device->SetIndices(nullptr);
        g_TextureCache.OnDestroyDevice();
        g_DeviceList.RemoveAll();
        g_CurrentDevice = nullptr;
        m_device->Release();
    }
    if (m_d3d) {
        m_d3d->Release();
        g_BaseFolder.Set(m_savedBase.path);
    }
}

bool HeadlessDevice::Open(const std::string& programFolder, int width, int height, std::string& error)
{
    // Saved before the first step that can fail, because the destructor restores it whenever m_d3d
    // exists, even without a device.
    m_savedBase.Set(g_BaseFolder.path);
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p = tw::d3d9::HeadlessParameters(UINT(width), UINT(height));
    if (!m_d3d || FAILED(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &m_device))) {
        error = "no headless device";
        return false;
    }
    m_entry.device = m_device;
    // The list receives the address of a member, so this object must stay in place until the
    // destructor empties the list.
    g_DeviceList.Add(&m_entry);
    g_CurrentDevice = m_device;
    g_CurrentDeviceIndex = 0;
    D3DCAPS9 caps{};
    m_device->GetDeviceCaps(&caps);
    g_DeviceCaps = DeviceCaps();
    g_DeviceCaps.Set(caps);
    g_TextureCache.OnCreateDevice();
    PathString base;
    base.Set(programFolder.c_str());
    // The separator lets the relative effect path be appended directly.
    base.AddBackslash();
    g_BaseFolder.Set(base.path);
    PathString shared;
    shared.Set(base.path);
    shared.Append("Shader\\Shared");
    if (!g_SharedEffect.Load(shared.path)) {
        error = "the effects in " + programFolder + "/Shader do not load";
        return false;
    }
    m_sharedLoaded = true;
    return true;
}
