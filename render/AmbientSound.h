// The looping ambient sound of the tank, as the saver layer calls it. The sound issue builds it (a wave
// file of "Sound\" played through DirectSound); until then this interface holds exactly what the saver
// layer calls, without behaviour.
#pragma once

#include "core/UserSettings.h"

class AmbientSound {
public:
    // At start-up: the window for the cooperative level, the sound folder, the settings' sound block.
    void Initialize(HWND, const char*, SoundSettings*) {}
    // When the content starts: loads the chosen sound and plays it as the settings say.
    void Reload() {}
    // At the final clean-up: every sound and DirectSound are released.
    void Release() {}
};
