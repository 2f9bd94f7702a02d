/*
 * Keeps the frame in renderbuffers and copies it out to the window or to memory. Create builds the
 * draw framebuffer and, for more than one sample, a second single-sampled one; Show and Read both
 * go through Resolved, which picks the framebuffer that can be copied from. Create, Show and Read
 * finish with the draw framebuffer bound, so drawing can go on. All calls that touch GL, the
 * destructor included, need the owning context to be current.
 */
#include "platform/d3d9/back_buffer.h"

#include <epoxy/gl.h>

namespace tw::d3d9 {

BackBuffer::~BackBuffer() { Destroy(); }

// GL ignores the name 0 when deleting, so this works on an empty or half-built buffer; zeroing the
// names makes a second call harmless.
void BackBuffer::Destroy()
{
    glDeleteFramebuffers(1, &drawFramebuffer_);
    glDeleteFramebuffers(1, &resolveFramebuffer_);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteRenderbuffers(1, &resolveColour_);
    drawFramebuffer_ = resolveFramebuffer_ = colour_ = depth_ = resolveColour_ = 0;
}

bool BackBuffer::Create(UINT width, UINT height, int samples, bool depth)
{
    Destroy();
    width_ = width;
    height_ = height;
    // Leaves the renderbuffer in name, for the caller to attach to the framebuffer then bound. A
    // count of 0 or 1 gives ordinary single-sampled storage.
    auto storage = [&](uint32_t& name, GLenum format, int count) {
        glGenRenderbuffers(1, &name);
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        if (count > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, count, format, GLsizei(width), GLsizei(height));
        else
            glRenderbufferStorage(GL_RENDERBUFFER, format, GLsizei(width), GLsizei(height));
    };
    glGenFramebuffers(1, &drawFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
    storage(colour_, GL_RGBA8, samples);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    if (depth) {
        // Uses the same sample count as the colour buffer; with differing counts the framebuffer
        // would be incomplete.
        storage(depth_, GL_DEPTH24_STENCIL8, samples);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Multisampled contents cannot be stretched or read directly, so a colour-only twin of the
    // same size receives the resolved frame.
    if (ok && samples > 1) {
        glGenFramebuffers(1, &resolveFramebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
        storage(resolveColour_, GL_RGBA8, 1);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColour_);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
    // Deleting the bound framebuffer makes GL fall back to framebuffer 0, and no partial buffer is
    // left behind.
    if (!ok)
        Destroy();
    return ok;
}

uint32_t BackBuffer::Resolved()
{
    if (!resolveFramebuffer_)
        return drawFramebuffer_;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
    // Source and destination rectangles are equal because GL does not allow a multisample resolve
    // to scale.
    glBlitFramebuffer(0, 0, GLint(width_), GLint(height_), 0, 0, GLint(width_), GLint(height_), GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    return resolveFramebuffer_;
}

void BackBuffer::Show(const RECT* source, const RECT* destination, int windowWidth, int windowHeight)
{
    RECT src = source ? *source : RECT{0, 0, LONG(width_), LONG(height_)};
    RECT dst = destination ? *destination : RECT{0, 0, windowWidth, windowHeight};
    // Has to come before the two binds below, since resolving changes both bindings.
    uint32_t from = Resolved();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor would clip both the clear and the blit. It is left off on return.
    glDisable(GL_SCISSOR_TEST);
    // What the frame does not cover is black.
    if (dst.left > 0 || dst.top > 0 || dst.right < windowWidth || dst.bottom < windowHeight) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Rows of the back buffer run top-down; the window's run bottom-up.
    const bool exact = src.right - src.left == dst.right - dst.left && src.bottom - src.top == dst.bottom - dst.top;
    // Flipping the destination puts source row 0 at the top: in a window 600 high, a full
    // destination runs from y 600 down to 0. Equal sizes are copied pixel for pixel, others are
    // smoothed.
    glBlitFramebuffer(src.left, src.top, src.right, src.bottom, dst.left, windowHeight - dst.top, dst.right,
                      windowHeight - dst.bottom, GL_COLOR_BUFFER_BIT, exact ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
}

bool BackBuffer::Read(std::vector<uint32_t>& pixels)
{
    if (!drawFramebuffer_)
        return false;
    pixels.assign(size_t(width_) * height_, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Resolved());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // This format and type pack each pixel as 0xAARRGGBB. Row 0 is already the top row, so nothing
    // is flipped.
    glReadPixels(0, 0, GLsizei(width_), GLsizei(height_), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
    return glGetError() == GL_NO_ERROR;
}

}  // namespace tw::d3d9
