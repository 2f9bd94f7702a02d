/*
 * Draws coloured lines straight from memory through the current device, without vertex or index
 * buffers. Begin sets the fixed-function state the line vertices need, the draw calls follow, and
 * End puts part of that state back. Without a device each of them does nothing.
 */
#include "models/DebugLines.h"

#include "render/DXDeviceList.h"

namespace {

struct LineVertex {
    D3DXVECTOR3 position;
    D3DCOLOR colour;
};
// The stride has to match the XYZ|DIFFUSE format Begin sets: 12 bytes of position and 4 of colour.
static_assert(sizeof(LineVertex) == 16);

void DrawLines(const LineVertex* vertices, UINT vertexCount, const WORD* indices, UINT lineCount)
{
    // The call consumes the arrays before it returns, so callers may pass locals.
    if (g_CurrentDevice)
        g_CurrentDevice->DrawIndexedPrimitiveUP(D3DPT_LINELIST, 0, vertexCount, lineCount, indices, D3DFMT_INDEX16,
                                                vertices, sizeof(LineVertex));
}

}  // namespace

void DebugLines::Begin()
{
    IDirect3DDevice9* device = g_CurrentDevice;
    if (!device)
        return;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // With stage 0 off the diffuse colour reaches the screen untextured.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

void DebugLines::End()
{
    if (!g_CurrentDevice)
        return;
    // World matrix, vertex format, shaders, fog and blending stay as Begin set them.
    g_CurrentDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    g_CurrentDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
}

void DebugLines::DrawLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, D3DCOLOR colour)
{
    const LineVertex vertices[2] = {{from, colour}, {to, colour}};
    const WORD indices[2] = {0, 1};
    DrawLines(vertices, 2, indices, 1);
}

void DebugLines::DrawBox(const D3DXVECTOR3 corners[8], D3DCOLOR colour)
{
    LineVertex vertices[8];
    for (int i = 0; i < 8; ++i)
        vertices[i] = {corners[i], colour};
    // Corners whose numbers differ in one bit share an edge.
    WORD indices[24];
    int n = 0;
    // Taking only corners where the bit is clear yields each edge once: 8 x 3 / 2 = 12 edges, 24
    // indices. Corner 5 (binary 101) gives just the edge 5-7.
    for (WORD i = 0; i < 8; ++i)
        for (WORD bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) {
                indices[n++] = i;
                indices[n++] = WORD(i | bit);
            }
    DrawLines(vertices, 8, indices, 12);
}
