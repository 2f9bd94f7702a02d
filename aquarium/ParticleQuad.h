// The world-space quads of bubbles and floating particles: squares of constant z facing a camera that
// looks along +z, two triangles of six 24-byte vertices each.
#pragma once

#include <cstdint>

#include "aquarium/RandomValues.h"
#include "platform/d3d9/d3d9.h"
#include "render/DXPerDeviceArray.h"
#include "render/DeviceTexture.h"

struct ParticleVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(ParticleVertex) == 24);
constexpr DWORD kParticleFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr int kQuadVertices = 6;
constexpr UINT kQuadBytes = kQuadVertices * sizeof(ParticleVertex);

// Positions of the square of half size s at (x, y, z): (x - s, y - s), (x - s, y + s), (x + s, y - s),
// (x + s, y - s), (x - s, y + s), (x + s, y + s); colour and texture coordinates stay.
void WriteParticleQuad(ParticleVertex* quad, float x, float y, float z, float s);
// Texture coordinates of a quad showing rows v0..v1 of the whole width, v0 on the vertices at y - s.
void WriteQuadTexture(ParticleVertex* quad, float v0, float v1);
void WriteQuadColour(ParticleVertex* quad, D3DCOLOR colour);
// A system-memory buffer of quads on the current device, copied to every device: quad q shows cell
// q mod cells of a texture of cells stacked vertically, in the colour given. False without a device.
bool CreateQuadBuffer(DXPerDeviceArray& buffers, int quads, int cells, D3DCOLOR colour);
// The colour into the first quads of the buffer.
void SetQuadsColour(DXPerDeviceArray& buffers, int quads, D3DCOLOR colour);
// The first quads of the current device's buffer with the texture (none in wireframe) on stage 0.
void DrawParticleQuads(const DXPerDeviceArray& buffers, int quads, const DeviceTexture* texture, bool wireframe);

// The states the quads are drawn with on device (to be recorded in a state block): no shaders, no
// texture yet, identity world, the quad FVF, unlit, flat, no depth writes, blended from the source
// factor given over the inverse source alpha, the texture's alpha modulated.
void SetParticleQuadStates(IDirect3DDevice9* device, D3DBLEND sourceBlend);

// The colour of every byte trunc(alpha x 255), alpha = min(1, luminance + base): brighter and more
// opaque in bright light under ONE / INVSRCALPHA blending.
D3DCOLOR GreyForLuminance(float luminance, float base);
