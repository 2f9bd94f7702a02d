// Hooks for tests and measurements: what a real driver would do on its own (lose the device), and
// what only a test needs (the back buffer as pixels, the draw-call count, a lower shader level).
#pragma once

#include "platform/d3d9/interfaces.h"

#include <cstdint>
#include <vector>

namespace tw::d3d9 {

// The next TestCooperativeLevel answers D3DERR_DEVICELOST, later ones D3DERR_DEVICENOTRESET until a
// Reset succeeds.
void ForceDeviceLost(IDirect3DDevice9* device);
// The back buffer as A8R8G8B8 pixels, rows top-down.
bool ReadBackBuffer(IDirect3DDevice9* device, std::vector<uint32_t>& pixels, UINT& width, UINT& height);
uint64_t DrawCallCount(IDirect3DDevice9* device);
// The shader level that the caps report: 0 none, 1 pixel shader 1.1, 2 pixel shader 1.4, 3 (default) 3.0.
void SetReportedShaderLevel(int level);

}  // namespace tw::d3d9
