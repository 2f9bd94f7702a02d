/*
 * Draws a rectangle given directly in screen pixels. The setters edit four vertices in memory and
 * hand their upload flag to Finish; Upload copies all four into a vertex buffer, which it creates
 * on first use. Draw reads that buffer, so edits show only once uploaded, and it leaves textures
 * and render states to the caller.
 */
#include "render/ScreenQuad.h"

#include "render/DXDeviceList.h"

#include <algorithm>
#include <cstring>

ScreenQuad::ScreenQuad()
{
    // Clockwise from the top left, the order that the fan in Draw and the index pairs in the
    // setters rely on.
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The 0.1 is what SetDepth computes for a depth of 0.
    for (int i = 0; i < 4; ++i)
        vertices[i] = {0.f, 0.f, 0.f, 0.1f, 0xFFFFFFFFu, uv[i][0], uv[i][1]};
}

ScreenQuad::~ScreenQuad() { ScreenQuad::ReleaseBuffer(); }

void ScreenQuad::ReleaseBuffer()
{
    if (buffer) {
        buffer->Release();
        buffer = nullptr;
    }
}

HRESULT ScreenQuad::Upload()
{
    if (!buffer) {
        if (!g_CurrentDevice)
            return D3DERR_INVALIDCALL;
        HRESULT hr = g_CurrentDevice->CreateVertexBuffer(sizeof vertices, D3DUSAGE_WRITEONLY, kScreenQuadFvf,
                                                         D3DPOOL_MANAGED, &buffer, nullptr);
        if (FAILED(hr)) {
            buffer = nullptr;
            return hr;
        }
    }
    void* data = nullptr;
    HRESULT hr = buffer->Lock(0, 0, &data, 0);
    if (FAILED(hr))
        return hr;
    std::memcpy(data, vertices, sizeof vertices);
    return buffer->Unlock();
}

HRESULT ScreenQuad::Draw()
{
    if (!g_CurrentDevice)
        return D3DERR_INVALIDCALL;
    g_CurrentDevice->SetFVF(kScreenQuadFvf);
    g_CurrentDevice->SetStreamSource(0, buffer, 0, sizeof(ScreenQuadVertex));
    return g_CurrentDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
}

HRESULT ScreenQuad::SetRect(int x, int y, int width, int height, bool upload)
{
    rect = {x, y, x + width, y + height};
    // Direct3D 9 puts pixel centres at whole coordinates, so the edges move half a pixel to line
    // texels up with pixels: x = 0 and width 640 give -0.5 to 639.5.
    const float left = float(x) - 0.5f, right = float(x + width) - 0.5f;
    const float top = float(y) - 0.5f, bottom = float(y + height) - 0.5f;
    vertices[0].x = vertices[3].x = left;
    vertices[1].x = vertices[2].x = right;
    vertices[0].y = vertices[1].y = top;
    vertices[2].y = vertices[3].y = bottom;
    return Finish(upload);
}

HRESULT ScreenQuad::SetUV(float left, float top, float right, float bottom, bool upload)
{
    // Passes false so that both changes share the one upload requested through SetV.
    SetU(left, right, false);
    return SetV(top, bottom, upload);
}

HRESULT ScreenQuad::SetU(float left, float right, bool upload)
{
    vertices[0].u = vertices[3].u = left;
    vertices[1].u = vertices[2].u = right;
    return Finish(upload);
}

HRESULT ScreenQuad::SetV(float top, float bottom, bool upload)
{
    vertices[0].v = vertices[1].v = top;
    vertices[2].v = vertices[3].v = bottom;
    return Finish(upload);
}

HRESULT ScreenQuad::SetDepth(float z, bool upload)
{
    // The depth runs linearly from 10 at z = 0 to 1000 at z = 1, so rhw goes from 0.1 to 0.001.
    const float rhw = 1.f / (z * 990.f + 10.f);
    for (ScreenQuadVertex& v : vertices) {
        v.z = z;
        v.rhw = rhw;
    }
    return Finish(upload);
}

HRESULT ScreenQuad::SetColor(D3DCOLOR colour, bool upload)
{
    for (ScreenQuadVertex& v : vertices)
        v.colour = colour;
    return Finish(upload);
}

HRESULT ScreenQuad::SetAlpha(float alpha, bool upload)
{
    const DWORD a = DWORD(std::clamp(alpha, 0.f, 1.f) * 255.f);
    // Each vertex keeps its own red, green and blue.
    for (ScreenQuadVertex& v : vertices)
        v.colour = (v.colour & 0x00FFFFFFu) | (a << 24);
    return Finish(upload);
}
