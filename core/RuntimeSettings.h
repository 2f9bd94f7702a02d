// The running program's timing constants and display toggles; never stored.
#pragma once

#include <cstdint>

#include "core/FlagSet64.h"

// Bits of the low runtime word.
namespace RuntimeFlag {
constexpr uint32_t Statistics = 0x1;
constexpr uint32_t Wireframe = 0x2;
constexpr uint32_t InfoBoxes = 0x4;
constexpr uint32_t DialogOpen = 0x4000000;          // skips the once-a-second tick and the tank load after a fade
constexpr uint32_t KeyboardWithoutWinKeys = 0x8000000;  // how the keyboard device was last created
}  // namespace RuntimeFlag

class RuntimeSettings {
public:
    // Shortest intervals of the interval sliders, in seconds.
    static constexpr int LightHoldMinimum = 5;
    static constexpr int TankCycleMinimum = 30;
    static constexpr int FishChangeMinimum = 30;
    static constexpr int CameraFollowMinimum = 10;
    static constexpr int FeedingMinimum = 30;
    static constexpr int PhotoMinimum = 10;

    FlagSet64 flags;
    // Seconds, fixed at construction.
    float cursorIdleTime = 5;
    float lightHoldMinimum = LightHoldMinimum;
    float lightBlendTime = 5;
    float fadeTime = 3;
    float tankCycleMinimum = TankCycleMinimum;
    float fishChangeMinimum = FishChangeMinimum;
    float cameraFollowMinimum = CameraFollowMinimum;
    float feedingMinimum = FeedingMinimum;
    float photoMinimum = PhotoMinimum;

    // The address goes to g_Runtime.
    RuntimeSettings();
    RuntimeSettings(const RuntimeSettings&) = default;
    RuntimeSettings& operator=(const RuntimeSettings&) = default;
};

extern RuntimeSettings g_RuntimeSettings;
extern RuntimeSettings* g_Runtime;
