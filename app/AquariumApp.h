// The aquarium layer of the application object: the program's identity and the configuration start.
#pragma once

#include "app/SaverApp.h"

class AquariumApp : public SaverApp {
public:
    AquariumApp();

    // A configuration start runs as the Program window with the configuration flag set.
    void ParseCommandLine() override;
    HRESULT Render() override;
    // Loads the user settings first; the configuration opens full screen.
    HRESULT Create(HINSTANCE instance) override;
    // Runs once: outside Preview the settings are stored and saved first.
    void FinalCleanup() override;

    int ConfigureStart = 0;

protected:
    std::string RunModeText() const override;

    int m_savedOnce = 0;  // the first FinalCleanup ran
};
