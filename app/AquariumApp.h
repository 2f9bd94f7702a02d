// The aquarium layer of the application object: the program's identity and the configuration start.
#pragma once

#include "app/SaverApp.h"

class AquariumApp : public SaverApp {
public:
    AquariumApp();

    // A configuration start runs as the Program window with the configuration flag set.
    void ParseCommandLine() override;
    HRESULT Render() override;
    // The configuration opens full screen.
    HRESULT Create(HINSTANCE instance) override;

    int ConfigureStart = 0;

protected:
    std::string RunModeText() const override;
};
