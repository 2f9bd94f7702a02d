/*
 * Keeps squares in a vertex buffer as two triangles of six unshared vertices, and draws them.
 * Position, texture coordinates and colour are written by separate functions, so a caller can
 * renew one and leave the others in place. CreateQuadBuffer fills all three once.
 * DrawParticleQuads sets just texture and stream, so the vertex format, transform and blending
 * from SetParticleQuadStates must be in force when it runs.
 */
#include "aquarium/ParticleQuad.h"

#include <algorithm>

#include "platform/d3dx9/d3dx9math.h"
#include "render/DXDeviceList.h"

void WriteParticleQuad(ParticleVertex* quad, float x, float y, float z, float s)
{
    const float left = x - s, right = x + s, bottom = y - s, top = y + s;
    // The triangles share the diagonal from top left to bottom right. WriteQuadTexture lists its
    // corners in this same order, and the two must change together.
    const float corners[kQuadVertices][2] = {{left, bottom}, {left, top}, {right, bottom},
                                             {right, bottom}, {left, top}, {right, top}};
    for (int i = 0; i < kQuadVertices; ++i) {
        quad[i].x = corners[i][0];
        quad[i].y = corners[i][1];
        quad[i].z = z;
    }
}

void WriteQuadTexture(ParticleVertex* quad, float v0, float v1)
{
    // u runs from left to right, v from v0 at the bottom corners to v1 at the top ones.
    const float uv[kQuadVertices][2] = {{0.f, v0}, {0.f, v1}, {1.f, v0}, {1.f, v0}, {0.f, v1}, {1.f, v1}};
    for (int i = 0; i < kQuadVertices; ++i) {
        quad[i].u = uv[i][0];
        quad[i].v = uv[i][1];
    }
}

void WriteQuadColour(ParticleVertex* quad, D3DCOLOR colour)
{
    for (int i = 0; i < kQuadVertices; ++i)
        quad[i].colour = colour;
}

D3DCOLOR GreyForLuminance(float luminance, float base)
{
    // The cap keeps the value within one byte; anything larger would carry into the neighbouring
    // channel below.
    const float alpha = std::min(1.f, luminance + base);
    const DWORD c = alpha > 0.f ? DWORD(alpha * 255.f) : 0;
    // Repeats the byte in alpha, red, green and blue: luminance 0.4 with base 0.1 gives 127, so
    // 0x7F7F7F7F.
    return c * 0x01010101u;
}

bool CreateQuadBuffer(DXPerDeviceArray& buffers, int quads, int cells, D3DCOLOR colour)
{
    if (!g_CurrentDevice || quads <= 0 || cells <= 0)
        return false;
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (FAILED(g_CurrentDevice->CreateVertexBuffer(UINT(quads) * kQuadBytes, D3DUSAGE_WRITEONLY, kParticleFvf,
                                                   D3DPOOL_SYSTEMMEM, &buffer, nullptr)))
        return false;
    void* data = nullptr;
    if (SUCCEEDED(buffer->Lock(0, 0, &data, 0))) {
        auto* vertices = static_cast<ParticleVertex*>(data);
        for (int q = 0; q < quads; ++q) {
            ParticleVertex* quad = vertices + q * kQuadVertices;
            // The texture is a column of cells handed out in turn: with 4 cells, quad 5 takes cell
            // 1, v from 0.25 to 0.5. A single cell gives the whole texture.
            const float k = float(q % cells);
            // Size zero collapses the square to a point until a real position is written.
            WriteParticleQuad(quad, 0.f, 0.f, 0.f, 0.f);
            WriteQuadColour(quad, colour);
            WriteQuadTexture(quad, k / float(cells), (k + 1.f) / float(cells));
        }
        buffer->Unlock();
    }
    buffers.SetVertexBuffer(buffer);
    return true;
}

void SetQuadsColour(DXPerDeviceArray& buffers, int quads, D3DCOLOR colour)
{
    auto* vertices = static_cast<ParticleVertex*>(buffers.LockVertexBuffer(0));
    if (!vertices)
        return;
    for (int q = 0; q < quads; ++q)
        WriteQuadColour(vertices + q * kQuadVertices, colour);
    buffers.UnlockVertexBuffer(true);
}

void DrawParticleQuads(const DXPerDeviceArray& buffers, int quads, const DeviceTexture* texture, bool wireframe)
{
    IDirect3DVertexBuffer9* buffer = buffers.VertexBuffer(g_CurrentDeviceIndex);
    if (!buffer || !g_CurrentDevice || quads <= 0)
        return;
    g_CurrentDevice->SetTexture(0, wireframe ? nullptr : DeviceTexture::GetTexture(texture));
    g_CurrentDevice->SetStreamSource(0, buffer, 0, sizeof(ParticleVertex));
    // Starts at the first vertex, so the squares to draw must be packed at the front of the
    // buffer.
    g_CurrentDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(2 * quads));
}

// device must not be null, as it is used unchecked.
void SetParticleQuadStates(IDirect3DDevice9* device, D3DBLEND sourceBlend)
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetTexture(0, nullptr);
    // The vertices already hold world positions, so no further placement may apply.
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetFVF(kParticleFvf);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    // Costs nothing in looks, since the six vertices of a square share one colour.
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    // Blended squares test depth but leave it unwritten, so one does not cut out another drawn
    // behind it later.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, sourceBlend);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}
