/*
 * Draws a tile set on the screen with one textured quad per tile, held in the same order as the
 * tiles. Build makes the quads and sets their texture limits, depth and colour; UpdateLayout then
 * places them by position, scale and pivot and uploads them. Changes to depth or colour go to the
 * quads without a call to UploadQuads. Draw only binds and draws what is already there.
 */
#include "render/TiledSprite.h"

#include "render/DXDeviceList.h"

#include <algorithm>

namespace {
constexpr DWORD kScreenFvf = 0x144;  // position with reciprocal w, colour, one texture coordinate
// Four position floats, a 32-bit colour and two texture floats: 16 + 4 + 8 bytes. It must match
// the vertex format above.
constexpr UINT kScreenStride = 28;
}  // namespace

TiledSprite::~TiledSprite() { DeleteQuads(); }

void TiledSprite::DeleteQuads()
{
    quads.DeleteAll();
    quadCount = 0;
}

int TiledSprite::Build()
{
    DeleteQuads();
    if (!tileCount)
        return 0;
    if (!quads.Reserve(tileCount))
        return 0;
    // Columns on the outside, rows inside: this is the order of TileIndex, which UpdateLayout and
    // Draw rely on to pair quads with tiles.
    for (UINT c = 0; c < columns; ++c)
        for (UINT r = 0; r < rows; ++r) {
            auto* quad = new ScreenQuad;
            quad->SetUV(0.f, 0.f, ULimit(c), VLimit(r), false);
            quad->SetDepth(depth, false);
            quad->SetColor(colour, false);
            quads.Add(quad);
        }
    quadCount = tileCount;
    UpdateLayout();
    return 1;
}

void TiledSprite::UpdateLayout()
{
    int32_t w = columns && rows ? (int32_t)((float)ContentWidth() * scale) : 0;
    int32_t h = columns && rows ? (int32_t)((float)ContentHeight() * scale) : 0;
    // The pivot is a share of the scaled size. A content width of 600 at scale 0.5 is 300; with
    // position 400 and pivot 0.5, left is 250 and right 550.
    left = (int32_t)((float)positionX - (float)w * pivotX);
    top = (int32_t)((float)positionY - (float)h * pivotY);
    right = left + w;
    bottom = top + h;
    int32_t x = left;
    // Without quads only the bounds are updated, so the call is harmless before Build.
    for (UINT c = 0; c < columns && quads.count; ++c) {
        int32_t quadWidth = (int32_t)(scale * (float)(c + 1 == columns ? lastColumnWidth : tileWidth));
        int32_t y = top;
        for (UINT r = 0; r < rows; ++r) {
            int32_t quadHeight = (int32_t)(scale * (float)(r + 1 == rows ? lastRowHeight : tileHeight));
            quads[TileIndex(c, r)]->SetRect(x, y, quadWidth, quadHeight, false);
            y += quadHeight;
        }
        // Advances by the truncated width that was just used, so neighbouring quads share an edge.
        x += quadWidth;
    }
    UploadQuads();
}

void TiledSprite::SetDepth(float z)
{
    depth = z;
    for (ScreenQuad* quad : quads)
        quad->SetDepth(z, false);
}

void TiledSprite::SetColor(D3DCOLOR newColour)
{
    colour = newColour;
    for (ScreenQuad* quad : quads)
        quad->SetColor(newColour, false);
}

void TiledSprite::SetAlpha(float alpha)
{
    alpha = std::clamp(alpha, 0.f, 1.f);
    // Replaces the top byte and keeps the colour below it: 0.5 gives 127. The clamp keeps the
    // value within a byte.
    SetColor(((D3DCOLOR)(alpha * 255.f) << 24) | (colour & 0x00FFFFFFu));
}

void TiledSprite::UploadQuads()
{
    for (ScreenQuad* quad : quads)
        quad->Upload();
}

void TiledSprite::Draw()
{
    if (!g_CurrentDevice)
        return;
    g_CurrentDevice->SetFVF(kScreenFvf);
    for (UINT i = 0; i < (UINT)quads.count; ++i) {
        // A null tile unbinds the texture, so the one from the previous quad is not used again.
        g_CurrentDevice->SetTexture(0, i < tiles.size() ? tiles[i] : nullptr);
        g_CurrentDevice->SetStreamSource(0, quads[i]->buffer, 0, kScreenStride);
        g_CurrentDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
    }
}

void TiledSprite::Release()
{
    DeleteQuads();
    ReleaseTiles();
}
