// Hooks for tests and measurements: what a real driver would do on its own (lose the device), what
// only a test needs (the back buffer as pixels, the draw-call count, a lower shader level), and what a
// benchmark measures (the layer's own cost, a frame's end).
#pragma once

#include "platform/d3d9/interfaces.h"

#include <cstdint>
#include <vector>

namespace tw::d3d9 {

// The next TestCooperativeLevel answers D3DERR_DEVICELOST, later ones D3DERR_DEVICENOTRESET until a
// Reset succeeds.
void ForceDeviceLost(IDirect3DDevice9* device);
// For a device that draws off screen: a windowed X8R8G8B8 back buffer of that size with a D24S8 depth
// buffer, presented at once.
D3DPRESENT_PARAMETERS HeadlessParameters(UINT width, UINT height);
// The back buffer as A8R8G8B8 pixels, rows top-down.
bool ReadBackBuffer(IDirect3DDevice9* device, std::vector<uint32_t>& pixels, UINT& width, UINT& height);
uint64_t DrawCallCount(IDirect3DDevice9* device);
// The shader level that the caps report: 0 none, 1 pixel shader 1.1, 2 pixel shader 1.4, 3 (default) 3.0.
void SetReportedShaderLevel(int level);

// Waits until every command given so far has been drawn, as a present to a window on the screen must.
void FinishFrame(IDirect3DDevice9* device);

// The layer's own cost while its timing is on: each call into the layer from above (the device, its
// resources and state blocks, the effects) adds its time, of the outermost call only; each GL call of
// the layer, and each call into Mesa through the window system, adds its time and its kind.
struct LayerCounters {
    uint64_t layerNs;  // in calls into the layer, the GL calls they make included
    uint64_t glNs;     // in Mesa, FinishFrame's wait included
    uint64_t finishNs;  // in FinishFrame
    uint64_t layerCalls;
    uint64_t drawCalls;
    uint64_t glStateChanges;    // state set, objects bound
    uint64_t glUniformUploads;
    uint64_t glDataUploads;     // buffer and texture contents
};
// Timing on wraps every GL entry point the layer calls; off (the default) takes the wrappers away.
void SetLayerTiming(bool on);
void ResetLayerCounters();
LayerCounters ReadLayerCounters();

}  // namespace tw::d3d9
