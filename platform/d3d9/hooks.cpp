/*
 * Free functions that take Direct3D interface pointers and reach the layer's own objects behind
 * them through AsDevice and AsTexture. They expose the GL context, object names, counters, pixels
 * and program client of a device, and can try out a shader pair. Those that call GL themselves
 * make the device's context current first.
 */
#include "platform/d3d9/adapter.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/layer_profile.h"
#include "platform/d3d9/shader_linker.h"
#include "platform/d3d9/effect_support.h"
#include "platform/d3d9/test_hooks.h"
#include "platform/d3d9/texture.h"

#include <epoxy/gl.h>

#include <cstring>

namespace tw::d3d9 {

void ForceDeviceLost(IDirect3DDevice9* device) { AsDevice(device)->ForceLost(); }

D3DPRESENT_PARAMETERS HeadlessParameters(UINT width, UINT height)
{
    // Fields not set below stay zero, including the window handle and multisampling.
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Presenting does not wait for the vertical refresh.
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

bool ReadBackBuffer(IDirect3DDevice9* device, std::vector<uint32_t>& pixels, UINT& width, UINT& height)
{
    return AsDevice(device)->ReadBack(pixels, width, height);
}

void FinishFrame(IDirect3DDevice9* device)
{
    AsDevice(device)->MakeCurrent();
    // Taken after MakeCurrent, so the profile counts only the wait in glFinish, which blocks until
    // the GPU has completed its work.
    const uint64_t start = g_layerProfile.on ? ProfileNowNs() : 0;
    glFinish();
    if (g_layerProfile.on)
        g_layerProfile.counters.finishNs += ProfileNowNs() - start;
}

uint64_t DrawCallCount(IDirect3DDevice9* device) { return AsDevice(device)->DrawCalls(); }

uint32_t CurrentProgram(IDirect3DDevice9* device) { return AsDevice(device)->CurrentProgram(); }

uint32_t TextureName(IDirect3DBaseTexture9* texture) { return texture ? AsTexture(texture)->GlName() : 0; }

void MakeCurrent(IDirect3DDevice9* device) { AsDevice(device)->MakeCurrent(); }

void SetProgramClient(IDirect3DDevice9* device, ProgramClient* client) { AsDevice(device)->Client() = client; }

void ClearProgramClient(IDirect3DDevice9* device, ProgramClient* client)
{
    // Clears only the client's own registration: after setting A and then B, clearing A leaves B
    // in place.
    if (AsDevice(device)->Client() == client)
        AsDevice(device)->Client() = nullptr;
}

bool ShadersLink(IDirect3DDevice9* device, const char* vertex, const char* pixel)
{
    AsDevice(device)->MakeCurrent();
    FfKey key;
    // FfKey has no default initialisers and its bytes shape the generated code, so the fields not
    // set below must be zero.
    std::memset(&key, 0, sizeof key);
    key.stages[0].colourOp = D3DTOP_MODULATE;
    key.stages[0].colourArg1 = D3DTA_TEXTURE;
    key.stages[0].colourArg2 = D3DTA_DIFFUSE;
    key.stages[0].alphaOp = D3DTOP_SELECTARG1;
    key.stages[0].alphaArg1 = D3DTA_TEXTURE;
    key.stages[1].colourOp = D3DTOP_DISABLE;
    key.stages[1].alphaOp = D3DTOP_DISABLE;
    // A null pixel shader is replaced by a generated fragment shader, with stage 0 modulating
    // texture and diffuse and stage 1 disabled.
    const uint32_t program = LinkProgram(WrapVertexShader(vertex), pixel ? WrapPixelShader(pixel) : FragmentSource(key));
    // Only the outcome matters, so the program is deleted at once; its name still tells success
    // from 0 afterwards.
    if (program)
        glDeleteProgram(program);
    return program != 0;
}

}  // namespace tw::d3d9
