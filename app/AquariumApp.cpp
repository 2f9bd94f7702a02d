#include "app/AquariumApp.h"

AquariumApp::AquariumApp()
{
    m_windowClassName = "Marelune Tidewren Class";
    m_windowTitle = "Marelune Tidewren Demo";
    m_saverFileName = "Tidewren.scr";
    m_iconId = 110;
    m_acceleratorId = 101;
    m_minTrackSize = {320, 200};
}

HRESULT AquariumApp::Create(HINSTANCE instance)
{
    if (ConfigureStart)
        m_windowed = 0;
    return SaverApp::Create(instance);
}

HRESULT AquariumApp::Render()
{
    if (!m_device)
        return D3DERR_INVALIDCALL;
    HRESULT hr = m_device->BeginScene();
    if (FAILED(hr))
        return hr;
    Clear();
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
