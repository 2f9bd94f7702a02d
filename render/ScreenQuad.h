// One textured, pre-transformed rectangle on the screen with its own vertex buffer.
#pragma once

#include "platform/d3d9/d3d9.h"

struct ScreenQuadVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(ScreenQuadVertex) == 28);

constexpr DWORD kScreenQuadFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x144

class ScreenQuad {
public:
    ScreenQuad();
    virtual ~ScreenQuad();
    virtual void ReleaseBuffer();
    // Creates the buffer on g_CurrentDevice when there is none, then copies the vertices into it.
    virtual HRESULT Upload();
    // A fan of two triangles on g_CurrentDevice; textures and states are the caller's.
    virtual HRESULT Draw();

    // Corners half a pixel up and left, so that texel centres lie on pixel centres.
    HRESULT SetRect(int x, int y, int width, int height, bool upload);
    HRESULT SetUV(float left, float top, float right, float bottom, bool upload);
    HRESULT SetU(float left, float right, bool upload);
    HRESULT SetV(float top, float bottom, bool upload);
    // z of all corners, and rhw = 1 / (z x 990 + 10).
    HRESULT SetDepth(float z, bool upload);
    HRESULT SetColor(D3DCOLOR colour, bool upload);
    // Alpha clamped to 0..1; the colour bits are kept.
    HRESULT SetAlpha(float alpha, bool upload);

    RECT rect{};
    ScreenQuadVertex vertices[4];  // top-left, top-right, bottom-right, bottom-left
    IDirect3DVertexBuffer9* buffer = nullptr;

private:
    HRESULT Finish(bool upload) { return upload ? Upload() : D3D_OK; }
};
