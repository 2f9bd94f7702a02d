#include "platform/d3d9/adapter.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/effect_support.h"
#include "platform/d3d9/test_hooks.h"
#include "platform/d3d9/texture.h"

namespace tw::d3d9 {

void ForceDeviceLost(IDirect3DDevice9* device) { AsDevice(device)->ForceLost(); }

bool ReadBackBuffer(IDirect3DDevice9* device, std::vector<uint32_t>& pixels, UINT& width, UINT& height)
{
    return AsDevice(device)->ReadBack(pixels, width, height);
}

uint64_t DrawCallCount(IDirect3DDevice9* device) { return AsDevice(device)->DrawCalls(); }

uint32_t CurrentProgram(IDirect3DDevice9* device) { return AsDevice(device)->CurrentProgram(); }

uint32_t TextureName(IDirect3DBaseTexture9* texture) { return texture ? AsTexture(texture)->GlName() : 0; }

void MakeCurrent(IDirect3DDevice9* device) { AsDevice(device)->MakeCurrent(); }

}  // namespace tw::d3d9
