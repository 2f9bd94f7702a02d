// The device's drawing half: Clear, the draw calls, and the lazy translation of the stored state
// into GL state, program, textures and vertex input.
#include "platform/d3d9/back_buffer.h"
#include "platform/d3d9/buffer.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/effect_support.h"
#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/layer_profile.h"
#include "platform/d3d9/shader_linker.h"
#include "platform/d3d9/texture.h"
#include "platform/d3d9/vertex_declaration.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace tw::d3d9 {
namespace {

// Turns the device's stored Direct3D state into GL calls at draw time and issues the clears and
// draws themselves. The small functions at the top map Direct3D enum values to GL ones. Each draw
// call checks its arguments, gathers its vertex streams and hands them to PrepareDraw, which makes
// the context current and then flushes fixed state, program, textures and vertex input, in that
// order. The dirty bits decide which stored groups are sent again, and Clear sets some of them
// because it changes write masks behind the stored state. Draws from user memory first copy their
// data into shared streaming buffers and then take the same path.
GLenum BlendFactor(DWORD blend)
{
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// D3DBLENDOP_ADD and unlisted values take the default, so an unset or odd operation still blends
// by addition.
GLenum BlendEquation(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// D3DCMP_ALWAYS has no case of its own; it and any unlisted value let everything pass.
GLenum CompareFunc(DWORD func)
{
    switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// The names cross over here: Direct3D's INCRSAT and DECRSAT stop at the limits, which is GL's
// plain INCR and DECR, while Direct3D's INCR and DECR wrap round and need the _WRAP forms.
// Swapping them would only show once a stencil value reaches 0 or its maximum.
GLenum StencilOperation(DWORD op)
{
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// Wrapping is the default, so D3DTADDRESS_WRAP and unlisted modes repeat the texture.
GLenum AddressMode(DWORD mode)
{
    switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// Gives the GL mode and the number of vertices, or of indices for indexed draws, that a primitive
// count needs: 10 triangles take 30 as a list but 12 as a strip or a fan. For an unknown type the
// outputs are left unwritten, so callers must test the result before using them.
bool Primitive(D3DPRIMITIVETYPE type, UINT primitives, GLenum& mode, UINT& vertices)
{
    switch (type) {
    case D3DPT_POINTLIST: mode = GL_POINTS, vertices = primitives; break;
    case D3DPT_LINELIST: mode = GL_LINES, vertices = primitives * 2; break;
    case D3DPT_LINESTRIP: mode = GL_LINE_STRIP, vertices = primitives + 1; break;
    case D3DPT_TRIANGLELIST: mode = GL_TRIANGLES, vertices = primitives * 3; break;
    case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP, vertices = primitives + 2; break;
    case D3DPT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN, vertices = primitives + 2; break;
    default: return false;
    }
    // A draw of zero primitives counts as an error, and the draw calls answer it with
    // D3DERR_INVALIDCALL.
    return primitives > 0;
}

// Some states carry a float's bits inside a DWORD. Copying the bytes keeps the value, so
// 0x3F800000 reads as 1.0; a numeric cast would give 1065353216.
float AsFloat(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    const LayerCall call;
    // Rejects a rectangle count without rectangles and any flag beyond the three known ones,
    // before GL is touched.
    if ((count > 0 && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !parameters_.EnableAutoDepthStencil)
        return D3DERR_INVALIDCALL;
    // While the device is lost a clear succeeds and does nothing, as the draws do, so a caller
    // learns of the loss elsewhere. Argument errors are still reported because they are tested
    // first.
    if (lostPhase_ != LostPhase::Ok || flags == 0)
        return D3D_OK;
    MakeCurrent();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        // glClear obeys the write masks, so a mask left by an earlier draw would hold back
        // channels. The depth and stencil branches open their masks for the same reason.
        gl_.ColorMask(0xF);
        // D3DCOLOR packs alpha, red, green and blue from the top byte down: 0x80FF0000 becomes red
        // 1, green 0, blue 0 and alpha 128/255, about 0.5.
        glClearColor(float((color >> 16) & 0xFF) / 255.f, float((color >> 8) & 0xFF) / 255.f,
                     float(color & 0xFF) / 255.f, float(color >> 24) / 255.f);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        gl_.DepthMask(true);
        glClearDepth(std::clamp(z, 0.f, 1.f));
    }
    if (flags & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        gl_.StencilMask(0xFF);
        glClearStencil(GLint(stencil & 0xFF));
    }
    // Only the viewport is cleared, and of it only the rectangles given.
    const D3DVIEWPORT9& vp = state_.viewport;
    const LONG vx1 = LONG(vp.X), vy1 = LONG(vp.Y), vx2 = LONG(vp.X + vp.Width), vy2 = LONG(vp.Y + vp.Height);
    // glClear ignores the GL viewport but obeys the scissor box, so the scissor is what confines
    // the clear.
    gl_.Enable(GL_SCISSOR_TEST, true);
    if (count == 0) {
        gl_.Scissor(vx1, vy1, vx2 - vx1, vy2 - vy1);
        glClear(mask);
    }
    for (DWORD i = 0; i < count; ++i) {
        LONG x1 = std::max(rects[i].x1, vx1), y1 = std::max(rects[i].y1, vy1);
        LONG x2 = std::min(rects[i].x2, vx2), y2 = std::min(rects[i].y2, vy2);
        // A rectangle wholly outside the viewport leaves an empty or negative box, and GL rejects
        // a negative scissor size. One that overlaps is trimmed: x from 600 to 700 in a viewport
        // 640 wide clears 600 to 640.
        if (x1 >= x2 || y1 >= y2)
            continue;
        gl_.Scissor(x1, y1, x2 - x1, y2 - y1);
        glClear(mask);
    }
    // Left on, the test would clip later draws to the last rectangle cleared.
    gl_.Enable(GL_SCISSOR_TEST, false);
    // The masks opened above no longer match the stored render states. Marking these groups makes
    // the next draw put back the colour, depth and stencil masks.
    Dirty(kDirtyBlend | kDirtyDepth | kDirtyStencil);
    return D3D_OK;
}

// Sends each fixed-function group whose dirty bit is set, then clears those bits. It needs a
// current context. The program, texture and sampler bits are left for their own flushes.
void Device::FlushFixedState()
{
    const DWORD* rs = state_.renderStates;
    if (dirty_ & kDirtyBlend) {
        gl_.Enable(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
        DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
        // The two BOTH values set source and destination together, so the stored destination is
        // ignored. They are resolved here because BlendFactor maps one factor at a time.
        if (src == D3DBLEND_BOTHSRCALPHA)
            src = D3DBLEND_SRCALPHA, dst = D3DBLEND_INVSRCALPHA;
        else if (src == D3DBLEND_BOTHINVSRCALPHA)
            src = D3DBLEND_INVSRCALPHA, dst = D3DBLEND_SRCALPHA;
        // Without separate alpha blending, alpha uses the colour factors and equation, including a
        // pair resolved from a BOTH value.
        const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
        gl_.BlendFunc(BlendFactor(src), BlendFactor(dst), BlendFactor(separate ? rs[D3DRS_SRCBLENDALPHA] : src),
                      BlendFactor(separate ? rs[D3DRS_DESTBLENDALPHA] : dst));
        gl_.BlendEquation(BlendEquation(rs[D3DRS_BLENDOP]),
                          BlendEquation(separate ? rs[D3DRS_BLENDOPALPHA] : rs[D3DRS_BLENDOP]));
        gl_.ColorMask(rs[D3DRS_COLORWRITEENABLE] & 0xF);
    }
    if (dirty_ & kDirtyDepth) {
        gl_.Enable(GL_DEPTH_TEST, rs[D3DRS_ZENABLE] != D3DZB_FALSE);
        gl_.DepthMask(rs[D3DRS_ZWRITEENABLE] != 0);
        gl_.DepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    }
    if (dirty_ & kDirtyRaster) {
        // Rows are stored top-down, so Direct3D's clockwise front faces are GL's counter-clockwise.
        const DWORD cull = rs[D3DRS_CULLMODE];
        gl_.Enable(GL_CULL_FACE, cull == D3DCULL_CW || cull == D3DCULL_CCW);
        // D3DCULL_CW removes clockwise triangles, which are the front faces under this row order,
        // hence GL_FRONT. With culling off the face chosen has no effect.
        gl_.CullFace(cull == D3DCULL_CW ? GL_FRONT : GL_BACK);
        const DWORD fill = rs[D3DRS_FILLMODE];
        gl_.PolygonMode(fill == D3DFILL_WIREFRAME ? GL_LINE : fill == D3DFILL_POINT ? GL_POINT : GL_FILL);
        const float bias = AsFloat(rs[D3DRS_DEPTHBIAS]), slope = AsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
        gl_.Enable(GL_POLYGON_OFFSET_FILL, bias != 0.f || slope != 0.f);
        // Direct3D gives the bias as a depth value, while GL multiplies its units by the smallest
        // depth step it can resolve, so the bias is scaled up by 2 to the power 24, the number of
        // steps in a 24-bit depth range. A bias of 0.0001 becomes about 1678 units.
        gl_.PolygonOffset(slope, bias * 16777216.f);
    }
    if (dirty_ & kDirtyStencil) {
        // The stencil test stays off when the device was set up without an automatic depth-stencil
        // buffer, whatever the render state says.
        gl_.Enable(GL_STENCIL_TEST, rs[D3DRS_STENCILENABLE] != 0 && parameters_.EnableAutoDepthStencil);
        gl_.StencilFunc(CompareFunc(rs[D3DRS_STENCILFUNC]), int(rs[D3DRS_STENCILREF] & 0xFF),
                        rs[D3DRS_STENCILMASK] & 0xFF);
        gl_.StencilOp(StencilOperation(rs[D3DRS_STENCILFAIL]), StencilOperation(rs[D3DRS_STENCILZFAIL]),
                      StencilOperation(rs[D3DRS_STENCILPASS]));
        gl_.StencilMask(rs[D3DRS_STENCILWRITEMASK] & 0xFF);
    }
    if (dirty_ & kDirtyViewport) {
        const D3DVIEWPORT9& vp = state_.viewport;
        gl_.Viewport(int(vp.X), int(vp.Y), int(vp.Width), int(vp.Height));
        gl_.DepthRange(vp.MinZ, vp.MaxZ);
    }
    dirty_ &= ~(kDirtyBlend | kDirtyDepth | kDirtyRaster | kDirtyStencil | kDirtyViewport);
}

// Picks the program for the current shaders and state, makes it current and brings its uniforms up
// to date. The vertex declaration must not be null, since the key is built from it; PrepareDraw
// and CurrentProgram both test that first.
Program* Device::FlushProgram()
{
    if (dirty_ & kDirtyProgram) {
        FfKey key = MakeKey(state_, *state_.declaration);
        // One shader is enough to go through the linker; the key goes along too, so that it can
        // describe the half without a shader. With neither shader set, the whole program comes
        // from the fixed-function generator.
        program_ = state_.vertexShader || state_.pixelShader
                       ? shaderLinker_->Get(state_.vertexShader, state_.pixelShader, key)
                       : fixedFunction_->Get(key);
        // Cleared even when the lookup gave null, so a failing combination is not tried again on
        // each draw but only after the program state changes.
        dirty_ &= ~kDirtyProgram;
    }
    if (!program_)
        return nullptr;
    gl_.UseProgram(program_->name);
    // Runs on each call, not just when the program changes: uniform values can move on while the
    // program stays, and the version numbers let it tell which groups are stale.
    FixedFunction::Upload(*program_, *this, uniformVersion_);
    if (programClient_)
        programClient_->BeforeDraw(program_->name);
    return program_;
}

// Returns a GL sampler object for a unit's sampler states, made on first use and kept in
// samplers_. Units whose keys are equal share one object, so its parameters must not be changed
// after creation.
uint32_t Device::SamplerFor(DWORD sampler)
{
    const DWORD* ss = state_.samplerStates[sampler];
    // Each state sits in its own bit range so that fields cannot run into each other: address
    // modes U = 1 and V = 3 give 1 | 3 << 3 = 25 in the low six bits.
    uint64_t key = uint64_t(ss[D3DSAMP_ADDRESSU] & 7) | (uint64_t(ss[D3DSAMP_ADDRESSV] & 7) << 3) |
                   (uint64_t(ss[D3DSAMP_MAGFILTER] & 3) << 6) | (uint64_t(ss[D3DSAMP_MINFILTER] & 3) << 8) |
                   (uint64_t(ss[D3DSAMP_MIPFILTER] & 3) << 10) | (uint64_t(ss[D3DSAMP_MAXMIPLEVEL] & 15) << 12) |
                   (uint64_t(ss[D3DSAMP_BORDERCOLOR]) << 16) | (uint64_t(ss[D3DSAMP_MIPMAPLODBIAS] & 0xFFFF) << 48);
    auto found = samplers_.find(key);
    if (found != samplers_.end())
        return found->second;
    GLuint name = 0;
    glGenSamplers(1, &name);
    // GL folds the minify and mip filters into one enum, so the two Direct3D states are combined.
    // With no mip filter the plain form stays and only the base level is sampled. Filters above
    // linear, such as anisotropic, are treated as linear.
    const bool linearMin = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    if (ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
        minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (ss[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR)
        minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GLint(AddressMode(ss[D3DSAMP_ADDRESSU])));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GLint(AddressMode(ss[D3DSAMP_ADDRESSV])));
    const D3DCOLOR border = ss[D3DSAMP_BORDERCOLOR];
    const float colour[4] = {float((border >> 16) & 0xFF) / 255.f, float((border >> 8) & 0xFF) / 255.f,
                             float(border & 0xFF) / 255.f, float(border >> 24) / 255.f};
    glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, colour);
    // Direct3D's maximum mip level names the most detailed level allowed, which is GL's minimum
    // LOD: a value of 2 keeps levels 0 and 1 from being used.
    glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, float(ss[D3DSAMP_MAXMIPLEVEL]));
    glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, AsFloat(ss[D3DSAMP_MIPMAPLODBIAS]));
    samplers_.emplace(key, name);
    return name;
}

// A change to any texture or sampler state walks all units, as the dirty bits do not say which one
// changed. Units without a texture are passed over.
void Device::FlushTextures()
{
    if (!(dirty_ & (kDirtyTextures | kDirtySamplers)))
        return;
    for (DWORD unit = 0; unit < kSamplerCount; ++unit) {
        Texture* texture = state_.textures[unit];
        if (!texture)
            continue;
        gl_.BindTexture(unit, texture->GlName());
        gl_.BindSampler(unit, SamplerFor(unit));
    }
    dirty_ &= ~(kDirtyTextures | kDirtySamplers);
}

void Device::FlushVertexInput(const GlStream* streams)
{
    VertexDeclaration* declaration = state_.declaration;
    // Only streams the declaration reads are compared, so changing an unused stream does not cost
    // a new setup.
    bool same = boundDeclaration_ == declaration;
    for (UINT i = 0; same && i < kStreamCount; ++i)
        if ((declaration->StreamMask() & (1u << i)) && !(boundStreams_[i] == streams[i]))
            same = false;
    if (same)
        return;
    uint32_t enabled = 0;
    for (const GlAttribute& a : declaration->Attributes()) {
        const GlStream& stream = streams[a.stream];
        // glVertexAttribPointer records the array buffer bound at that moment, so the bind has to
        // come before it for each attribute.
        gl_.BindArrayBuffer(stream.buffer);
        // With a buffer bound, the pointer argument is a byte offset into it: a stream offset of
        // 256 and an attribute at 12 give 268.
        glVertexAttribPointer(GLuint(a.location), a.components, a.type, a.normalised ? GL_TRUE : GL_FALSE,
                              GLsizei(stream.stride), reinterpret_cast<const void*>(uintptr_t(stream.offset + a.offset)));
        enabled |= 1u << a.location;
    }
    // Only the differences from the last layout are switched. Going from locations 0 and 1 to 0
    // and 2 enables 2, disables 1 and leaves 0 alone.
    for (int location = 0; location < kAttribCount; ++location) {
        const uint32_t bit = 1u << location;
        if ((enabled & bit) && !(enabledAttributes_ & bit))
            glEnableVertexAttribArray(GLuint(location));
        else if (!(enabled & bit) && (enabledAttributes_ & bit))
            glDisableVertexAttribArray(GLuint(location));
    }
    enabledAttributes_ = enabled;
    boundDeclaration_ = declaration;
    std::copy(streams, streams + kStreamCount, boundStreams_);
}

// The checks on the declaration and streams come before any GL work, so a draw refused by them
// leaves GL and the dirty bits as they were. A stream the declaration reads must have a buffer and
// a stride; the others may be empty.
HRESULT Device::PrepareDraw(const GlStream* streams)
{
    VertexDeclaration* declaration = state_.declaration;
    if (!declaration || !declaration->HasPosition())
        return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < kStreamCount; ++i)
        if ((declaration->StreamMask() & (1u << i)) && (streams[i].buffer == 0 || streams[i].stride == 0))
            return D3DERR_INVALIDCALL;
    MakeCurrent();
    FlushFixedState();
    // The fixed state is already applied by now. That does no harm if the draw stops here, because
    // GL then matches the stored state and its bits are rightly clear.
    if (!FlushProgram())
        return D3DERR_INVALIDCALL;
    FlushTextures();
    FlushVertexInput(streams);
    return D3D_OK;
}

// Runs the same program flush as a draw, so a draw that follows without a change of program state
// uses this very program.
uint32_t Device::CurrentProgram()
{
    if (!state_.declaration)
        return 0;
    MakeCurrent();
    Program* program = FlushProgram();
    return program ? program->name : 0;
}

// Drops what the linker holds for a shader. With no linker there is nothing to drop.
void Device::ForgetShader(const void* shader)
{
    if (!shaderLinker_)
        return;
    MakeCurrent();
    shaderLinker_->Forget(shader);
    Dirty(kDirtyProgram);
    // The current program may be one built from this shader, so the pointer is dropped and the
    // dirty bit makes the next flush look one up afresh.
    program_ = nullptr;
}

UINT Device::StreamUpload(const void* data, UINT bytes, UINT alignment, bool indices)
{
    uint32_t buffer = indices ? streamIndices_ : streamVertices_;
    UINT& offset = indices ? streamIndexOffset_ : streamVertexOffset_;
    UINT& capacity = indices ? streamIndexBytes_ : streamVertexBytes_;
    // Index data also goes through the array buffer target, because the element buffer binding
    // belongs to the vertex array object and would be changed by binding there.
    gl_.BindArrayBuffer(buffer);
    // Rounds up to the next multiple by division, since a vertex stride need not be a power of
    // two: offset 50 with stride 20 starts at 60, which is vertex 3.
    UINT start = (offset + alignment - 1) / alignment * alignment;
    // Data larger than the whole buffer gets a store of twice its size, leaving room for later
    // uploads: 300000 bytes against 262144 makes 600000.
    if (bytes > capacity) {
        capacity = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, capacity, nullptr, GL_STREAM_DRAW);
        start = 0;
    } else if (start + bytes > capacity) {
        // A fresh store: draws still reading the old one keep it.
        glBufferData(GL_ARRAY_BUFFER, capacity, nullptr, GL_STREAM_DRAW);
        start = 0;
    }
    glBufferSubData(GL_ARRAY_BUFFER, start, bytes, data);
    offset = start + bytes;
    return start;
}

// Slots without a usable buffer are not written, so the caller must pass a zeroed array;
// PrepareDraw takes buffer 0 as missing.
void Device::CollectStreams(GlStream* streams) const
{
    for (UINT i = 0; i < kStreamCount; ++i) {
        const StreamSource& s = state_.streams[i];
        if (s.buffer && s.buffer->Store().Valid())
            streams[i] = {s.buffer->Store().GlName(), s.offset, s.stride};
    }
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    const LayerCall call;
    GLenum mode;
    UINT vertices;
    if (!Primitive(type, primitiveCount, mode, vertices))
        return D3DERR_INVALIDCALL;
    if (lostPhase_ != LostPhase::Ok)
        return D3D_OK;
    GlStream streams[kStreamCount]{};
    CollectStreams(streams);
    for (UINT i = 0; i < kStreamCount; ++i) {
        const StreamSource& s = state_.streams[i];
        // The end of the last vertex must lie inside the buffer, for each stream the declaration
        // reads: starting at vertex 4 with 6 vertices of 20 bytes and no offset needs 200 bytes.
        if (streams[i].buffer && state_.declaration && (state_.declaration->StreamMask() & (1u << i)) &&
            uint64_t(startVertex + vertices) * s.stride + s.offset > s.buffer->Store().Size())
            return D3DERR_INVALIDCALL;
    }
    HRESULT hr = PrepareDraw(streams);
    if (FAILED(hr))
        return hr;
    glDrawArrays(mode, GLint(startVertex), GLsizei(vertices));
    ++drawCalls_;
    return D3D_OK;
}

// The two unnamed parameters, the vertex range the caller expects to touch, are not used. The
// index range is checked even while the device is lost.
HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT, UINT, UINT startIndex,
                                     UINT primitiveCount)
{
    const LayerCall call;
    GLenum mode;
    UINT count;
    if (!Primitive(type, primitiveCount, mode, count))
        return D3DERR_INVALIDCALL;
    IndexBuffer* indices = state_.indices;
    if (!indices || !indices->Store().Valid() ||
        uint64_t(startIndex + count) * indices->IndexSize() > indices->Store().Size())
        return D3DERR_INVALIDCALL;
    if (lostPhase_ != LostPhase::Ok)
        return D3D_OK;
    GlStream streams[kStreamCount]{};
    CollectStreams(streams);
    HRESULT hr = PrepareDraw(streams);
    if (FAILED(hr))
        return hr;
    gl_.BindElementBuffer(indices->Store().GlName());
    const UINT size = indices->IndexSize();
    // The start is passed in bytes, so index 30 of 16-bit indices is offset 60. GL adds
    // baseVertexIndex to each index after reading it.
    glDrawElementsBaseVertex(mode, GLsizei(count), size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(startIndex) * size), baseVertexIndex);
    ++drawCalls_;
    return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride)
{
    const LayerCall call;
    GLenum mode;
    UINT count;
    if (!vertices || stride == 0 || !Primitive(type, primitiveCount, mode, count))
        return D3DERR_INVALIDCALL;
    // Drawing from user memory leaves stream 0 unset, as Direct3D does.
    SetStreamSource(0, nullptr, 0, 0);
    if (lostPhase_ != LostPhase::Ok)
        return D3D_OK;
    MakeCurrent();
    // The stride serves as alignment so that the data starts on a whole vertex and can be
    // addressed by a first-vertex number.
    UINT offset = StreamUpload(vertices, count * stride, stride, false);
    GlStream streams[kStreamCount]{};
    // The stream offset stays 0 and the position goes into the draw call. Successive draws with
    // the same declaration and stride then look identical to FlushVertexInput, which skips the
    // setup. The other slots are empty, so a declaration that reads them is refused.
    streams[0] = {streamVertices_, 0, stride};
    HRESULT hr = PrepareDraw(streams);
    if (FAILED(hr))
        return hr;
    glDrawArrays(mode, GLint(offset / stride), GLsizei(count));
    ++drawCalls_;
    return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                       UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                       const void* vertices, UINT stride)
{
    const LayerCall call;
    GLenum mode;
    UINT count;
    if (!indices || !vertices || stride == 0 || numVertices == 0 ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) ||
        !Primitive(type, primitiveCount, mode, count))
        return D3DERR_INVALIDCALL;
    // The bindings are dropped before the lost check, so the stored state changes in the same way
    // whether or not anything is drawn.
    SetStreamSource(0, nullptr, 0, 0);
    SetIndices(nullptr);
    if (lostPhase_ != LostPhase::Ok)
        return D3D_OK;
    MakeCurrent();
    const UINT size = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    // Only the stated vertex range is copied, beginning at minVertexIndex, not the caller's whole
    // array.
    UINT vertexOffset = StreamUpload(static_cast<const uint8_t*>(vertices) + size_t(minVertexIndex) * stride,
                                     numVertices * stride, stride, false);
    UINT indexOffset = StreamUpload(indices, count * size, size, true);
    GlStream streams[kStreamCount]{};
    streams[0] = {streamVertices_, 0, stride};
    HRESULT hr = PrepareDraw(streams);
    if (FAILED(hr))
        return hr;
    gl_.BindElementBuffer(streamIndices_);
    // The indices still count from the start of the caller's array, so the base vertex makes up
    // for the skipped ones. With minVertexIndex 10 and the copy starting at vertex 50 the base is
    // 40, and index 10 reads vertex 50. The base may be negative.
    glDrawElementsBaseVertex(mode, GLsizei(count), size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(indexOffset)),
                             GLint(vertexOffset / stride) - GLint(minVertexIndex));
    ++drawCalls_;
    return D3D_OK;
}

}  // namespace tw::d3d9
