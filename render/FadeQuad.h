// The full-screen quad of the saver's fades: a screen quad whose buffer exists once per device.
#pragma once

#include "render/DXPerDeviceArray.h"
#include "render/ScreenQuad.h"

class FadeQuad : public ScreenQuad {
public:
    ~FadeQuad() override;
    // Forgets the buffer and releases every device's copy.
    void ReleaseBuffer() override;
    HRESULT Upload() override;
    HRESULT Draw() override;

    DXPerDeviceArray buffers;
};
