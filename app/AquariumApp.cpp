#include "app/AquariumApp.h"

AquariumApp::AquariumApp()
{
    m_windowClassName = "Marelune Tidewren Class";
    m_windowTitle = "Marelune Tidewren Demo";
    m_saverFileName = "Tidewren.scr";
    m_iconId = 110;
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
