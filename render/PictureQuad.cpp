/*
 * Turns the tiles of a texture set into coloured quads in world space and draws them. Build fits
 * the picture inside the four corners, cuts that area into tiles and writes four vertices for
 * each; Draw then pairs each group of four with the texture of the same index. Corner changes
 * reach the vertices through Build, while colour changes are written into the existing buffer.
 * Build and Draw work on the current device.
 */
#include "render/PictureQuad.h"

#include "render/DXDeviceList.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr DWORD kWorldFvf = 0x142;  // position, colour, one texture coordinate
constexpr UINT kWorldStride = 24;

struct WorldVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};
// The stride is passed to Direct3D apart from the structure, so the two must agree.
static_assert(sizeof(WorldVertex) == kWorldStride);

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 d = b - a;
    return D3DXVec3Length(&d);
}

}  // namespace

D3DXVECTOR3 BilinearCornerPoint(const D3DXVECTOR3& topLeft, const D3DXVECTOR3& topRight,
                                const D3DXVECTOR3& bottomLeft, const D3DXVECTOR3& bottomRight, float s, float t)
{
    // Goes down both side edges by t, then across between those points by s; s = t = 0.5 gives the
    // average of the four corners.
    D3DXVECTOR3 left = topLeft + (bottomLeft - topLeft) * t;
    D3DXVECTOR3 right = topRight + (bottomRight - topRight) * t;
    return left + (right - left) * s;
}

PictureQuad::PictureQuad()
    : topLeft(-0.5f, 0.5f, 0.f), topRight(0.5f, 0.5f, 0.f), bottomLeft(-0.5f, -0.5f, 0.f),
      bottomRight(0.5f, -0.5f, 0.f)
{
    D3DXMatrixIdentity(&world);
}

PictureQuad::~PictureQuad() { ReleaseResources(); }

void PictureQuad::SetCorners(const D3DXVECTOR3& tl, const D3DXVECTOR3& tr, const D3DXVECTOR3& bl,
                             const D3DXVECTOR3& br, bool rebuild)
{
    topLeft = tl;
    topRight = tr;
    bottomLeft = bl;
    bottomRight = br;
    // Without a rebuild the new corners wait for the next Build, and the old vertices go on being
    // drawn.
    if (rebuild && tileCount)
        Build();
}

void PictureQuad::SetColor(D3DCOLOR newColour)
{
    // Stored first, so that a later Build uses it even when there are no vertices to change yet.
    colour = newColour;
    if (!tileCount)
        return;
    auto* vertices = static_cast<WorldVertex*>(vertexBuffers.LockVertexBuffer(0));
    if (!vertices)
        return;
    for (UINT i = 0; i < tileCount * 4; ++i)
        vertices[i].colour = newColour;
    vertexBuffers.UnlockVertexBuffer(true);
}

void PictureQuad::SetBrightness(float level)
{
    level = std::clamp(level, 0.f, 1.f);
    // The multiplication copies one grey byte into red, green and blue: level 0.5 gives 127, or
    // 0x7F, and so 0x7F7F7F.
    SetColor((colour & 0xFF000000u) | (D3DCOLOR)(level * 255.f) * 0x010101u);
}

void PictureQuad::SetAlpha(float alpha)
{
    alpha = std::clamp(alpha, 0.f, 1.f);
    // The fraction is cut off, so 0.5 becomes 127; the cast comes before the shift to keep the top
    // byte unsigned.
    SetColor(((D3DCOLOR)(alpha * 255.f) << 24) | (colour & 0x00FFFFFFu));
}

int PictureQuad::Build()
{
    // The old buffers go first, so after any failure below Draw finds no buffer and draws nothing.
    vertexBuffers.ReleaseAll();
    if (!tileCount || !g_CurrentDevice)
        return 0;
    // The drawn corners, as (s, t) points of the quad: the whole quad, or the part that keeps the image's aspect.
    float s0 = 0.f, s1 = 1.f, t0 = 0.f, t1 = 1.f;
    float contentWidth = (float)ContentWidth(), contentHeight = (float)ContentHeight();
    if (keepAspect && contentWidth > 0.f && contentHeight > 0.f) {
        // The corners need not form a rectangle, so the longer of each pair of opposite edges
        // stands for the size.
        float across = std::max(Distance(topLeft, topRight), Distance(bottomLeft, bottomRight));
        float down = std::max(Distance(topLeft, bottomLeft), Distance(topRight, bottomRight));
        if (across > 0.f && down > 0.f) {
            float quadAspect = across / down, imageAspect = contentWidth / contentHeight;
            if (quadAspect > imageAspect) {
                // The quad is too wide, so equal margins are left at the sides. A quad of aspect 2
                // with a square image gives m = 0.25 and draws s from 0.25 to 0.75.
                float m = (1.f - imageAspect / quadAspect) * 0.5f;
                s0 = m;
                s1 = 1.f - m;
            } else if (quadAspect < imageAspect) {
                // The quad is too tall, so the margins go above and below: a square quad with an
                // image of aspect 2 draws t from 0.25 to 0.75.
                float m = (1.f - quadAspect / imageAspect) * 0.5f;
                t0 = m;
                t1 = 1.f - m;
            }
        }
    }
    D3DXVECTOR3 corners[4] = {BilinearCornerPoint(topLeft, topRight, bottomLeft, bottomRight, s0, t0),
                              BilinearCornerPoint(topLeft, topRight, bottomLeft, bottomRight, s1, t0),
                              BilinearCornerPoint(topLeft, topRight, bottomLeft, bottomRight, s0, t1),
                              BilinearCornerPoint(topLeft, topRight, bottomLeft, bottomRight, s1, t1)};
    IDirect3DVertexBuffer9* buffer = nullptr;
    // Managed buffers survive a device reset without being filled again.
    if (FAILED(g_CurrentDevice->CreateVertexBuffer(tileCount * 4 * kWorldStride, D3DUSAGE_WRITEONLY, kWorldFvf,
                                                   D3DPOOL_MANAGED, &buffer, nullptr)))
        return 0;
    void* locked = nullptr;
    if (FAILED(buffer->Lock(0, 0, &locked, 0))) {
        buffer->Release();
        return 0;
    }
    auto* out = static_cast<WorldVertex*>(locked);
    auto point = [&](float s, float t, float u, float v) {
        // Here s and t run over the fitted area, not over the full quad.
        D3DXVECTOR3 p = BilinearCornerPoint(corners[0], corners[1], corners[2], corners[3], s, t);
        *out++ = WorldVertex{p.x, p.y, p.z, colour, u, v};
    };
    float sAt = 0.f;
    for (UINT c = 0; c < columns; ++c) {
        // Steps are fractions of the picture's width, with the last column using its own. A
        // picture 300 wide cut into 256 and 44 has edges at 0, about 0.853 and 1.
        float sNext = sAt + (float)(c + 1 == columns ? lastColumnWidth : tileWidth) / contentWidth;
        float tAt = 0.f;
        // Tiles are written column by column, top to bottom. Draw matches them to textures by
        // index alone, so this order must be that of the tile list.
        for (UINT r = 0; r < rows; ++r) {
            float tNext = tAt + (float)(r + 1 == rows ? lastRowHeight : tileHeight) / contentHeight;
            float um = ULimit(c), vm = VLimit(r);
            // The four points go round the tile from its top left corner, as the triangle fan in
            // Draw needs.
            point(sAt, tAt, 0.f, 0.f);
            point(sNext, tAt, um, 0.f);
            point(sNext, tNext, um, vm);
            point(sAt, tNext, 0.f, vm);
            tAt = tNext;
        }
        sAt = sNext;
    }
    buffer->Unlock();
    vertexBuffers.SetVertexBuffer(buffer);
    return 1;
}

void PictureQuad::Draw()
{
    int i = g_CurrentDeviceIndex;
    if (!g_CurrentDevice || !vertexBuffers.VertexBuffer(i))
        return;
    g_CurrentDevice->SetTransform(D3DTS_WORLD, &world);
    g_CurrentDevice->SetStreamSource(0, vertexBuffers.VertexBuffer(i), 0,
                                     kWorldStride);
    g_CurrentDevice->SetFVF(kWorldFvf);
    for (UINT t = 0; t < tileCount; ++t) {
        // A tile without a texture is drawn with none, rather than with the one left from the tile
        // before.
        g_CurrentDevice->SetTexture(0, t < tiles.size() ? tiles[t] : nullptr);
        g_CurrentDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, 4 * t, 2);
    }
}

void PictureQuad::ReleaseResources()
{
    vertexBuffers.ReleaseAll();
    ReleaseTiles();
}
