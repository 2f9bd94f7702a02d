// What the main device can do, as the effects and the fixed-function paths choose by it.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>

class DeviceCaps {
public:
    // Multitexturing without pixel shaders: two stages and the modulate operation.
    static constexpr uint32_t kFixedMultitexture = 0x1;
    // The device was made with software vertex processing (set by the saver layer).
    static constexpr uint32_t kSoftwareVertexProcessing = 0x2;

    void Set(const D3DCAPS9& deviceCaps);

    uint32_t flags = 0;
    D3DCAPS9 caps{};
    // 3 for pixel shader 2.0 or higher, 2 for 1.4, 1 for 1.1, else 0.
    int shaderLevel = 0;
};

extern DeviceCaps g_DeviceCaps;
