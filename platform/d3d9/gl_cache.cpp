/*
 * Filters GL state calls through a record of the last values sent. Each setter compares its
 * arguments with the record, returns when they match, and otherwise calls GL and then updates the
 * record. This holds only while the same context stays current and state changes go through here;
 * after GL is called directly, Invalidate must run, and a deleted texture or buffer must be
 * reported to the Forget methods.
 */
#include "platform/d3d9/gl_cache.h"

#include <epoxy/gl.h>

#include <cstring>

namespace tw::d3d9 {
namespace {

uint32_t CapabilityBit(uint32_t capability)
{
    switch (capability) {
    case GL_BLEND: return 1u << 0;
    case GL_DEPTH_TEST: return 1u << 1;
    case GL_CULL_FACE: return 1u << 2;
    case GL_STENCIL_TEST: return 1u << 3;
    case GL_SCISSOR_TEST: return 1u << 4;
    case GL_POLYGON_OFFSET_FILL: return 1u << 5;
    // A capability without a bit is never recorded as known, so Enable passes it to GL each time.
    default: return 0;
    }
}

}  // namespace

// Assigning a fresh object brings back the member initialisers in the header, so a new field is
// reset here without further code.
void GlCache::Invalidate() { *this = GlCache(); }

void GlCache::Enable(uint32_t capability, bool on)
{
    uint32_t bit = CapabilityBit(capability);
    // The known bit separates "disabled" from "not yet set". On a fresh cache Enable(GL_BLEND,
    // false) finds known 0 and calls glDisable; a second such call finds known 1 and enabled 0,
    // and returns.
    if ((known & bit) && ((enabled & bit) != 0) == on)
        return;
    on ? glEnable(capability) : glDisable(capability);
    known |= bit;
    enabled = on ? (enabled | bit) : (enabled & ~bit);
}

void GlCache::BlendFunc(uint32_t src, uint32_t dst, uint32_t srcAlpha, uint32_t dstAlpha)
{
    if (blend[0] == src && blend[1] == dst && blend[2] == srcAlpha && blend[3] == dstAlpha)
        return;
    glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
    blend[0] = src, blend[1] = dst, blend[2] = srcAlpha, blend[3] = dstAlpha;
}

void GlCache::BlendEquation(uint32_t rgb, uint32_t alpha)
{
    if (blendEquation[0] == rgb && blendEquation[1] == alpha)
        return;
    glBlendEquationSeparate(rgb, alpha);
    blendEquation[0] = rgb, blendEquation[1] = alpha;
}

void GlCache::DepthMask(bool on)
{
    // The field is an int so that its initial -1 matches neither 0 nor 1, and the first call goes
    // through.
    if (depthMask == int(on))
        return;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    depthMask = on;
}

void GlCache::DepthFunc(uint32_t func)
{
    if (depthFunc == func)
        return;
    glDepthFunc(func);
    depthFunc = func;
}

void GlCache::CullFace(uint32_t face)
{
    if (cullFace == face)
        return;
    glCullFace(face);
    cullFace = face;
}

void GlCache::PolygonMode(uint32_t mode)
{
    if (polygonMode == mode)
        return;
    // Both faces are set together; a core profile accepts no other face argument.
    glPolygonMode(GL_FRONT_AND_BACK, mode);
    polygonMode = mode;
}

void GlCache::ColorMask(uint32_t mask)
{
    if (colorMask == mask)
        return;
    // Mask 7 writes red, green and blue and leaves alpha alone. Higher bits do not reach GL but
    // still count in the comparison above.
    glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    colorMask = mask;
}

void GlCache::Viewport(int x, int y, int width, int height)
{
    // The initial width and height of -1 are sizes GL rejects, so no valid viewport matches a
    // fresh record.
    if (viewport[0] == x && viewport[1] == y && viewport[2] == width && viewport[3] == height)
        return;
    glViewport(x, y, width, height);
    viewport[0] = x, viewport[1] = y, viewport[2] = width, viewport[3] = height;
}

void GlCache::DepthRange(float nearZ, float farZ)
{
    if (depthRange[0] == nearZ && depthRange[1] == farZ)
        return;
    glDepthRange(nearZ, farZ);
    depthRange[0] = nearZ, depthRange[1] = farZ;
}

void GlCache::Scissor(int x, int y, int width, int height)
{
    if (scissor[0] == x && scissor[1] == y && scissor[2] == width && scissor[3] == height)
        return;
    glScissor(x, y, width, height);
    scissor[0] = x, scissor[1] = y, scissor[2] = width, scissor[3] = height;
}

void GlCache::UseProgram(uint32_t name)
{
    // The initial value is all ones rather than 0, because 0 is a real argument that unbinds; the
    // object bindings below start the same way.
    if (program == name)
        return;
    glUseProgram(name);
    program = name;
}

void GlCache::BindVertexArray(uint32_t name)
{
    if (vao == name)
        return;
    glBindVertexArray(name);
    vao = name;
}

void GlCache::BindArrayBuffer(uint32_t name)
{
    if (arrayBuffer == name)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    arrayBuffer = name;
}

void GlCache::BindElementBuffer(uint32_t name)
{
    if (elementBuffer == name)
        return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    elementBuffer = name;
}

void GlCache::BindTexture(uint32_t unit, uint32_t name)
{
    // The unit indexes a 16-entry array, so it must be below 16.
    if (textures[unit] == name)
        return;
    // glBindTexture acts on the active unit, so that has to be switched first. The unit stays
    // active afterwards, and binding again on it saves the switch.
    if (activeUnit != unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        activeUnit = unit;
    }
    glBindTexture(GL_TEXTURE_2D, name);
    textures[unit] = name;
}

void GlCache::BindSampler(uint32_t unit, uint32_t name)
{
    if (samplers[unit] == name)
        return;
    // glBindSampler takes the unit index itself, not GL_TEXTURE0 plus the index, and ignores the
    // active unit.
    glBindSampler(unit, name);
    samplers[unit] = name;
}

void GlCache::StencilFunc(uint32_t func, int ref, uint32_t mask)
{
    // The reference is kept as unsigned to share the array; -1 is stored as 0xFFFFFFFF and still
    // compares equal next time.
    if (stencilFunc[0] == func && stencilFunc[1] == uint32_t(ref) && stencilFunc[2] == mask)
        return;
    glStencilFunc(func, ref, mask);
    stencilFunc[0] = func, stencilFunc[1] = uint32_t(ref), stencilFunc[2] = mask;
}

void GlCache::StencilOp(uint32_t fail, uint32_t zfail, uint32_t pass)
{
    if (stencilOp[0] == fail && stencilOp[1] == zfail && stencilOp[2] == pass)
        return;
    glStencilOp(fail, zfail, pass);
    stencilOp[0] = fail, stencilOp[1] = zfail, stencilOp[2] = pass;
}

void GlCache::StencilMask(uint32_t mask)
{
    if (stencilMask == mask)
        return;
    glStencilMask(mask);
    stencilMask = mask;
}

void GlCache::PolygonOffset(float factor, float units)
{
    if (polygonOffset[0] == factor && polygonOffset[1] == units)
        return;
    glPolygonOffset(factor, units);
    polygonOffset[0] = factor, polygonOffset[1] = units;
}

void GlCache::ForgetTexture(uint32_t name)
{
    // GL may hand a deleted name out again. If texture 5 were deleted and a new texture became 5,
    // a stale record would skip its bind. One texture can sit on several units, so the whole array
    // is searched.
    for (uint32_t& bound : textures)
        if (bound == name)
            bound = 0xFFFFFFFFu;
}

void GlCache::ForgetBuffer(uint32_t name)
{
    // The two targets are checked separately, since one buffer may be bound to both.
    if (arrayBuffer == name)
        arrayBuffer = 0xFFFFFFFFu;
    if (elementBuffer == name)
        elementBuffer = 0xFFFFFFFFu;
}

}  // namespace tw::d3d9
