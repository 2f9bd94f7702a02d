// The back buffer: an offscreen framebuffer (multisampled when asked) whose rows run top-down as
// Direct3D's do. Present blits it to the window, stretching; reading it back gives A8R8G8B8 pixels.
#pragma once

#include "platform/win/types.h"

#include <cstdint>
#include <vector>

namespace tw::d3d9 {

class BackBuffer {
public:
    BackBuffer() = default;
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;
    ~BackBuffer();

    bool Create(UINT width, UINT height, int samples, bool depth);
    // The framebuffer that draws go to.
    uint32_t Framebuffer() const { return drawFramebuffer_; }
    void Show(const RECT* source, const RECT* destination, int windowWidth, int windowHeight);
    bool Read(std::vector<uint32_t>& pixels);

private:
    void Destroy();
    // Resolves a multisampled buffer; returns the framebuffer holding single-sampled pixels.
    uint32_t Resolved();

    UINT width_ = 0, height_ = 0;
    uint32_t drawFramebuffer_ = 0, colour_ = 0, depth_ = 0;
    uint32_t resolveFramebuffer_ = 0, resolveColour_ = 0;
};

}  // namespace tw::d3d9
