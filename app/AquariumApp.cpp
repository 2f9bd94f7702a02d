#include "app/AquariumApp.h"

#include "core/UserSettings.h"
#include "render/DXDeviceList.h"

AquariumApp::AquariumApp()
{
    m_windowClassName = "Marelune Tidewren Class";
    m_windowTitle = "Marelune Tidewren Demo";
    m_saverFileName = "Tidewren.scr";
    m_iconId = 110;
    m_acceleratorId = 101;
    m_minTrackSize = {320, 200};
    m_resizeAspect = 0.5625f;
}

HRESULT AquariumApp::Create(HINSTANCE instance)
{
    g_Settings->Load(nullptr);
    // Extra monitors are never used.
    g_DeviceList.cap = 1;
    if (ConfigureStart)
        g_Settings->flags.low &= ~UserFlag::Windowed;
    m_topmost = (g_Settings->flags.low & UserFlag::Topmost) ? 1 : 0;
    return SaverApp::Create(instance);
}

void AquariumApp::FinalCleanup()
{
    if (m_savedOnce)
        return;
    m_savedOnce = 1;
    if (m_runMode != RunMode::Preview) {
        StoreWindowRect();
        g_Settings->Save(nullptr);
    }
    SaverApp::FinalCleanup();
}

HRESULT AquariumApp::Render()
{
    if (!m_device)
        return D3DERR_INVALIDCALL;
    HRESULT hr = m_device->BeginScene();
    if (FAILED(hr))
        return hr;
    Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    return m_device->EndScene();
}

void AquariumApp::ParseCommandLine()
{
    SaverApp::ParseCommandLine();
    if (m_runMode == RunMode::Configure) {
        m_runMode = RunMode::Program;
        ConfigureStart = 1;
    }
}

std::string AquariumApp::RunModeText() const
{
    return ConfigureStart ? SaverApp::RunModeText() + " (configuration)" : SaverApp::RunModeText();
}
