// The GL state the device last set, so that a draw only calls GL for what changed. Names are GL
// enums and object names.
#pragma once

#include <cstdint>

namespace tw::d3d9 {

struct GlCache {
    // Forgets everything, so that the next calls reach GL.
    void Invalidate();

    void Enable(uint32_t capability, bool on);
    void BlendFunc(uint32_t src, uint32_t dst, uint32_t srcAlpha, uint32_t dstAlpha);
    void BlendEquation(uint32_t rgb, uint32_t alpha);
    void DepthMask(bool on);
    void DepthFunc(uint32_t func);
    void CullFace(uint32_t face);
    void PolygonMode(uint32_t mode);
    void ColorMask(uint32_t mask);  // bit 0 red .. bit 3 alpha
    void Viewport(int x, int y, int width, int height);
    void DepthRange(float nearZ, float farZ);
    void Scissor(int x, int y, int width, int height);
    void UseProgram(uint32_t program);
    void BindVertexArray(uint32_t vao);
    void BindArrayBuffer(uint32_t buffer);
    void BindElementBuffer(uint32_t buffer);
    void BindTexture(uint32_t unit, uint32_t texture);
    void BindSampler(uint32_t unit, uint32_t sampler);
    void StencilFunc(uint32_t func, int ref, uint32_t mask);
    void StencilOp(uint32_t fail, uint32_t zfail, uint32_t pass);
    void StencilMask(uint32_t mask);
    void PolygonOffset(float factor, float units);
    // Forgets a deleted object wherever it was bound.
    void ForgetTexture(uint32_t texture);
    void ForgetBuffer(uint32_t buffer);

    // Capabilities tracked: blend, depth test, cull face, stencil test, scissor test, polygon offset.
    uint32_t enabled = 0;
    uint32_t known = 0;
    uint32_t blend[4] = {};
    uint32_t blendEquation[2] = {};
    int depthMask = -1;
    uint32_t depthFunc = 0;
    uint32_t cullFace = 0;
    uint32_t polygonMode = 0;
    uint32_t colorMask = 0xFFFFFFFFu;
    int viewport[4] = {-1, -1, -1, -1};
    float depthRange[2] = {-1.f, -1.f};
    int scissor[4] = {-1, -1, -1, -1};
    uint32_t program = 0xFFFFFFFFu;
    uint32_t vao = 0xFFFFFFFFu;
    uint32_t arrayBuffer = 0xFFFFFFFFu;
    uint32_t elementBuffer = 0xFFFFFFFFu;
    uint32_t activeUnit = 0xFFFFFFFFu;
    uint32_t textures[16] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                             0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                             0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t samplers[16] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                             0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                             0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t stencilFunc[3] = {};
    uint32_t stencilOp[3] = {};
    uint32_t stencilMask = 0x12345678u;
    float polygonOffset[2] = {};
};

}  // namespace tw::d3d9
