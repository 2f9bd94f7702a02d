// The cost of the Direct3D layer itself: 10,000 small textured, alpha-blended quads per frame, drawn
// from one shared vertex buffer and, as the GUI's screen quads do, from a buffer per quad.
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/test_hooks.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kQuads = 10000;
constexpr UINT kWidth = 800, kHeight = 600;
constexpr double kSecondsPerRun = 2.0;

// The members follow the order kFvf fixes: position with rhw, diffuse colour, one texture
// coordinate pair. The size, 28 bytes, is also the stride given to the draws, so a change here
// needs the same change in kFvf.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
// XYZRHW marks positions as already in pixels, so no matrices need to be set.
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Writes the four corners of quad i as a triangle fan, clockwise from the top left, which the
// default culling keeps.
void FillQuad(Vertex* v, int i)
{
    // Steps of 37 and 53 scatter the quads, and the remainders keep all 8 pixels inside the back
    // buffer. Quad 100 lands at x = 3700 % 792 = 532 and y = 5300 % 592 = 564.
    float x = float((i * 37) % (kWidth - 8)), y = float((i * 53) % (kHeight - 8));
    D3DCOLOR colour = D3DCOLOR_ARGB(0x80, i & 0xFF, (i >> 3) & 0xFF, 0xFF);
    // Direct3D 9 puts pixel centres at whole coordinates, so the half pixel offset makes the quad
    // cover exactly 8 x 8 pixels, one texel of the 8 x 8 texture to each.
    v[0] = {x - 0.5f, y - 0.5f, 0.f, 1.f, colour, 0.f, 0.f};
    v[1] = {x + 7.5f, y - 0.5f, 0.f, 1.f, colour, 1.f, 0.f};
    v[2] = {x + 7.5f, y + 7.5f, 0.f, 1.f, colour, 1.f, 1.f};
    v[3] = {x - 0.5f, y + 7.5f, 0.f, 1.f, colour, 0.f, 1.f};
}

template <class DrawFrame>
void Measure(const char* name, IDirect3DDevice9* device, DrawFrame drawFrame)
{
    std::vector<uint32_t> pixels;
    UINT w, h;
    drawFrame();  // programs and samplers are made on the first frame
    // Finishes the warm-up frame's GL work before the clock starts; the call count is also read
    // after it, so that frame enters neither figure.
    tw::d3d9::ReadBackBuffer(device, pixels, w, h);
    const uint64_t callsBefore = tw::d3d9::DrawCallCount(device);
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    double seconds = 0.0;
    while (seconds < kSecondsPerRun) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 40), 1.f, 0);
        device->BeginScene();
        drawFrame();
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        ++frames;
        // Without a regular wait the loop would count frames that are only queued. Waiting every
        // eighth frame bounds the queue and keeps the cost of the read-back small.
        if (frames % 8 == 0)
            tw::d3d9::ReadBackBuffer(device, pixels, w, h);  // waits for the GL work queued so far
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Up to seven frames can still be queued here: after 45 frames the last wait was at 40. The
    // time is taken again after this wait, so that it covers every frame counted.
    tw::d3d9::ReadBackBuffer(device, pixels, w, h);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double calls = double(tw::d3d9::DrawCallCount(device) - callsBefore);
    std::printf("%-22s %8.1f frames/s %12.0f draw calls/s\n", name, frames / seconds, calls / seconds);
}

}  // namespace

int main()
{
    // Has to come before the device is made. A driver chosen in the environment is kept.
    if (!std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) {
        std::fprintf(stderr, "no Direct3D\n");
        return 1;
    }
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = kWidth;
    p.BackBufferHeight = kHeight;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    // Presents without waiting for the vertical refresh, which would otherwise cap the frame rate
    // being measured.
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* device = nullptr;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device))) {
        std::fprintf(stderr, "no device\n");
        return 1;
    }

    IDirect3DTexture9* texture = nullptr;
    device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    // Rows are stepped by the locked pitch, which may exceed 8 x 4 bytes. The checkerboard mixes
    // opaque and half transparent texels.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                ((x ^ y) & 1) ? 0xFFFFFFFFu : 0x80FF8000u;
    texture->UnlockRect(0);

    IDirect3DVertexBuffer9* shared = nullptr;
    device->CreateVertexBuffer(kQuads * 4 * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED, &shared, nullptr);
    void* data = nullptr;
    shared->Lock(0, 0, &data, 0);
    // Quad i occupies vertices 4i to 4i + 3, the start the shared run passes to DrawPrimitive.
    for (int i = 0; i < kQuads; ++i)
        FillQuad(static_cast<Vertex*>(data) + i * 4, i);
    shared->Unlock();
    // The same quads, each at vertex 0 of its own buffer, so the first two runs draw the same
    // picture and differ only in how the vertices are bound.
    std::vector<IDirect3DVertexBuffer9*> own(kQuads, nullptr);
    for (int i = 0; i < kQuads; ++i) {
        device->CreateVertexBuffer(4 * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED, &own[i], nullptr);
        own[i]->Lock(0, 0, &data, 0);
        FillQuad(static_cast<Vertex*>(data), i);
        own[i]->Unlock();
    }

    // The 2D state of the saver's GUI: blended, alpha-tested, textured, no depth.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // The reference value stays at its default of 0. Texture alpha times the vertex alpha of 0x80
    // gives about 0x80 or 0x40, so every pixel passes the test and is blended.
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // Stage 0 takes alpha from the texture alone by default; modulating brings in the vertex alpha
    // too.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTexture(0, texture);
    device->SetFVF(kFvf);

    std::printf("bench_d3d9_quads: %d quads of 8 x 8 pixels per frame, %u x %u back buffer\n", kQuads, kWidth, kHeight);
    // The stream is bound once a frame and only the start vertex changes, which makes this the
    // baseline for the other two runs.
    Measure("shared buffer", device, [&] {
        device->SetStreamSource(0, shared, 0, sizeof(Vertex));
        for (int i = 0; i < kQuads; ++i)
            device->DrawPrimitive(D3DPT_TRIANGLEFAN, UINT(i * 4), 2);
    });
    // Adds 10,000 stream changes a frame to the same number of draws.
    Measure("buffer per quad", device, [&] {
        for (int i = 0; i < kQuads; ++i) {
            device->SetStreamSource(0, own[i], 0, sizeof(Vertex));
            device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
        }
    });
    std::vector<Vertex> user(4);
    // One array serves all quads, since DrawPrimitiveUP is done with the memory when it returns.
    // The time includes FillQuad, which the other runs do beforehand.
    Measure("user memory", device, [&] {
        for (int i = 0; i < kQuads; ++i) {
            FillQuad(user.data(), i);
            device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, user.data(), sizeof(Vertex));
        }
    });

    // Unbinding first leaves the device no hold on the buffers and texture released below.
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetTexture(0, nullptr);
    for (IDirect3DVertexBuffer9* buffer : own)
        buffer->Release();
    shared->Release();
    texture->Release();
    // Release returns the references that remain, so an object still holding the device makes the
    // program exit with 1.
    ULONG left = device->Release();
    d3d->Release();
    return left == 0 ? 0 : 1;
}
