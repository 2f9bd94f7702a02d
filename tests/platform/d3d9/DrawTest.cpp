/*
 * Draws small shapes and checks single pixels to pin down texturing, blending, alpha and depth
 * tests, culling, projection and buffer updates. The fixture starts from a black target and a
 * depth of 1, with lighting and depth testing off, and a test switches on what it examines. Most
 * shapes go through DrawQuad, which drops the cached pixels; where a test draws on the device
 * directly after a read, it empties pixels_ by hand.
 */
#include "tests/platform/d3d9/DeviceFixture.h"

#include <cstring>

namespace tw::test {
namespace {

class DrawTest : public DeviceFixture {
protected:
    void SetUp() override
    {
        // The base class creates device_, which the lines below use.
        DeviceFixture::SetUp();
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.f, 0), D3D_OK);
        // Direct3D starts with lighting on, under which the untransformed quad further down would
        // not simply show its vertex colours.
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        // Without a depth test the drawing order alone decides what shows.
        device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    }
};

TEST_F(DrawTest, CheckerTextureLandsTexelForTexel)
{
    // 2x2 checker stretched over 100 x 50 pixels with point sampling: edges stay sharp.
    IDirect3DTexture9* checker = MakeTexture(2, 2, D3DFMT_A8R8G8B8, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
    ASSERT_NE(checker, nullptr);
    device_->SetTexture(0, checker);
    // The quad covers columns 10 to 109 and rows 20 to 69, so a texel spans 50 by 25 pixels.
    // Column 59 samples u = 49.5 / 100, still the left texel, and column 60 samples 0.505, the
    // right one. Rows change between 44 and 45 in the same way. White vertices leave the texel
    // colours as they are.
    DrawQuad(10, 20, 100, 50, 0xFFFFFFFFu);
    struct Case {
        int x, y;
        D3DCOLOR colour;
    } cases[] = {
        {9, 20, 0xFF000000u},   {10, 19, 0xFF000000u},  {10, 20, 0xFFFF0000u},  {59, 44, 0xFFFF0000u},
        {60, 44, 0xFF00FF00u},  {109, 20, 0xFF00FF00u}, {110, 20, 0xFF000000u}, {10, 45, 0xFF0000FFu},
        {59, 69, 0xFF0000FFu},  {109, 69, 0xFFFFFFFFu}, {109, 70, 0xFF000000u}, {60, 45, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(ColourNear(Pixel(c.x, c.y) | 0xFF000000u, c.colour, 0)) << c.x << "," << c.y;
    // Unbinding ends the device's hold on the texture, so it goes with the Release below and not
    // later with the device.
    device_->SetTexture(0, nullptr);
    checker->Release();
}

TEST_F(DrawTest, VertexColourIsReadAsBgra)
{
    // D3DCOLOR 0x80112233 lies in memory as 33 22 11 80.
    DrawQuad(0, 0, 20, 20, 0x80112233u);
    // Taking the bytes as red, green, blue would give 0x332211 instead.
    EXPECT_TRUE(ColourNear(Pixel(5, 5) | 0xFF000000u, 0xFF112233u, 1));
}

TEST_F(DrawTest, ModulateWithAndWithoutTexture)
{
    // Unbound: the texture reads as white, so MODULATE gives the vertex colour.
    DrawQuad(0, 0, 20, 20, 0xFF804020u);
    EXPECT_TRUE(ColourNear(Pixel(5, 5) | 0xFF000000u, 0xFF804020u, 1));
    IDirect3DTexture9* grey = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {0xFF808080u});
    device_->SetTexture(0, grey);
    DrawQuad(30, 0, 20, 20, 0xFFFF8000u);
    // Channels multiply as fractions of 255: red is 255 * 128 / 255 = 128 (0x80), green is 128 *
    // 128 / 255, about 64 (0x40), and blue stays 0.
    EXPECT_TRUE(ColourNear(Pixel(35, 5) | 0xFF000000u, 0xFF804000u, 2));
    device_->SetTexture(0, nullptr);
    grey->Release();
}

TEST_F(DrawTest, StageOperationsSelectTheirArguments)
{
    IDirect3DTexture9* texture = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {0xFF00FF00u});
    device_->SetTexture(0, texture);
    // The texture is pure green and the vertices pure red, so the results are easy to tell apart:
    // the first argument gives green, the second red, the product black because no channel is
    // shared, and the sum yellow.
    struct Case {
        DWORD op;
        D3DCOLOR expected;
    } cases[] = {{D3DTOP_SELECTARG1, 0xFF00FF00u}, {D3DTOP_SELECTARG2, 0xFFFF0000u}, {D3DTOP_MODULATE, 0xFF000000u},
                 {D3DTOP_ADD, 0xFFFFFF00u}};
    int x = 0;
    for (const Case& c : cases) {
        device_->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        DrawQuad(float(x), 0, 10, 10, 0xFFFF0000u);
        EXPECT_TRUE(ColourNear(Pixel(x + 5, 5) | 0xFF000000u, c.expected, 1)) << "op " << c.op;
        // A fresh spot for the next case, with a gap of 10 pixels, so that no result covers
        // another.
        x += 20;
    }
    // A disabled first stage passes the diffuse colour.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    DrawQuad(100, 0, 10, 10, 0xFF0000FFu);
    EXPECT_TRUE(ColourNear(Pixel(105, 5) | 0xFF000000u, 0xFF0000FFu, 1));
    device_->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(DrawTest, AlphaBlendFactors)
{
    // Stage 0 starts out selecting one alpha argument; MODULATE multiplies in the vertex alpha,
    // which the blend factors need.
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // With source alpha 128 / 255, green in the first case is 255 * 128 / 255 + 0 = 0x80, while
    // red gets about half from each side and stays at 255. In the second case the source counts in
    // full: green is 255, and red would exceed 255 and is clamped, which gives white.
    struct Case {
        DWORD src, dst;
        D3DCOLOR expected;
    } cases[] = {
        // White at alpha 0x80 over red.
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFFFF8080u},
        {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, 0xFFFFFFFFu},
    };
    int x = 0;
    for (const Case& c : cases) {
        // An opaque red base is laid down before blending is switched on, so the white quad has a
        // known colour beneath it.
        DrawQuad(float(x), 0, 10, 10, 0xFFFF0000u);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device_->SetRenderState(D3DRS_SRCBLEND, c.src);
        device_->SetRenderState(D3DRS_DESTBLEND, c.dst);
        DrawQuad(float(x), 0, 10, 10, 0x80FFFFFFu);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        EXPECT_TRUE(ColourNear(Pixel(x + 5, 5) | 0xFF000000u, c.expected, 2)) << c.src << "/" << c.dst;
        x += 20;
    }
}

TEST_F(DrawTest, AlphaTestGreaterDiscards)
{
    // The alpha test looks at what the stages produce, so the vertex alpha must be multiplied in
    // here too.
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
    DrawQuad(0, 0, 10, 10, 0x80FF0000u);   // equal: discarded
    DrawQuad(20, 0, 10, 10, 0x81FF0000u);  // greater: drawn
    EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(25, 5) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(DrawTest, DepthTestAndDepthWrites)
{
    // Direct3D starts with depth writes on and a less-or-equal comparison. The red quad at 0.5
    // passes against the cleared 1 and is stored; 0.7 then fails against 0.5.
    device_->SetRenderState(D3DRS_ZENABLE, TRUE);
    DrawQuad(0, 0, 20, 20, 0xFFFF0000u, 0.5f);
    DrawQuad(0, 0, 20, 20, 0xFF00FF00u, 0.7f);  // behind: hidden
    EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    DrawQuad(0, 0, 20, 20, 0xFF0000FFu, 0.2f);  // in front, but leaves the depth alone
    DrawQuad(0, 0, 20, 20, 0xFFFFFFFFu, 0.4f);  // still in front of the stored 0.5
    // White at 0.4 passes because 0.5 is still stored. Had the blue quad written its 0.2, white
    // would have failed and the pixel would be blue.
    EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
}

// A triangle clockwise on screen (Direct3D's front face) and its counter-clockwise twin.
void DrawTriangles(IDirect3DDevice9* device)
{
    // Screen y grows downwards, so going right and then down to the left is clockwise; the second
    // triangle goes down first and is counter-clockwise. Pixels (4, 4) and (44, 4) lie well inside
    // them.
    const ScreenVertex triangles[6] = {
        {0, 0, 0, 1, 0xFFFF0000u, 0, 0}, {20, 0, 0, 1, 0xFFFF0000u, 0, 0}, {0, 20, 0, 1, 0xFFFF0000u, 0, 0},
        {40, 0, 0, 1, 0xFF00FF00u, 0, 0}, {40, 20, 0, 1, 0xFF00FF00u, 0, 0}, {60, 0, 0, 1, 0xFF00FF00u, 0, 0},
    };
    device->SetFVF(kScreenFvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, triangles, sizeof(ScreenVertex));
}

TEST_F(DrawTest, CullModesFollowDirect3DWinding)
{
    struct Case {
        DWORD cull;
        bool clockwiseShown, counterShown;
    } cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
    // The cull mode names the winding that is removed: D3DCULL_CCW keeps the clockwise triangle.
    for (const Case& c : cases) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
        device_->SetRenderState(D3DRS_CULLMODE, c.cull);
        DrawTriangles(device_);
        // The clear and the triangles bypass DrawQuad, so without this the next reads would return
        // the previous case's frame.
        pixels_.clear();
        EXPECT_EQ((Pixel(4, 4) & 0xFFFFFF) != 0, c.clockwiseShown) << "cull " << c.cull;
        EXPECT_EQ((Pixel(44, 4) & 0xFFFFFF) != 0, c.counterShown) << "cull " << c.cull;
    }
}

TEST_F(DrawTest, TransformedQuadUnderLeftHandedProjection)
{
    struct Vertex {
        float x, y, z;
        D3DCOLOR colour;
    };
    // A quad at z = 5, half the view high, seen through a 90-degree perspective (left-handed).
    const Vertex quad[4] = {{-1, 1, 5, 0xFF00FFFFu}, {1, 1, 5, 0xFF00FFFFu}, {1, -1, 5, 0xFF00FFFFu}, {-1, -1, 5, 0xFF00FFFFu}};
    const float zn = 1.f, zf = 100.f, aspect = float(kWidth) / float(kHeight);
    D3DMATRIX projection{};
    // The scale for 90 degrees is 1 / tan(45) = 1; dividing x by 160 / 120 keeps shapes square on
    // the wider screen.
    projection._11 = 1.f / aspect;
    projection._22 = 1.f;
    // Together with _43 this maps zn to depth 0 and zf to 1. At z = 1 the sum is 100/99 - 100/99 =
    // 0; at z = 100 it is 9900/99 = 100, and dividing by w = 100 gives 1.
    projection._33 = zf / (zf - zn);
    // Copies view z into w, so the divide shrinks distant points. The positive sign is what makes
    // it left-handed: visible points have z above 0.
    projection._34 = 1.f;
    projection._43 = -zn * zf / (zf - zn);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
    // y = +-1 at z = 5 is a fifth of the half-height (12 rows) from the centre; x = +-1 is 0.15 of
    // the half-width (12 columns).
    struct Case {
        // The quad spans rows 48 to 72 and columns 68 to 92. The probes stay one or two pixels off
        // those edges, so rounding at an edge does not decide the result.
        int x, y;
        bool covered;
    } cases[] = {{80, 60, true}, {80, 49, true}, {80, 46, false}, {80, 71, true}, {80, 74, false},
                 {69, 60, true}, {66, 60, false}, {91, 60, true}, {94, 60, false}};
    for (const Case& c : cases)
        EXPECT_EQ((Pixel(c.x, c.y) & 0xFFFFFF) == 0x00FFFFu, c.covered) << c.x << "," << c.y;
}

TEST_F(DrawTest, WireframeDrawsOnlyEdges)
{
    device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    DrawQuad(20, 20, 40, 40, 0xFFFFFFFFu);
    // Inside stays black (away from the fan's diagonal); the top edge lies on row 19.5.
    EXPECT_EQ(Pixel(30, 45) & 0xFFFFFF, 0u);
    // The edge lies midway between rows 19 and 20, so either may be lit; the OR accepts both.
    EXPECT_EQ((Pixel(40, 19) | Pixel(40, 20)) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(DrawTest, MissingStreamOrFailedBufferDrawsNothing)
{
    device_->SetFVF(kScreenFvf);
    // A vertex format is set but no stream is bound, so there is nothing to read.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(3 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY, kScreenFvf, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    device_->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
    // More vertices than the buffer holds.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    device_->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(buffer->Release(), 0u);
    // With the stream unbound again and no index buffer set, the indexed draw is refused as well.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);
}

TEST_F(DrawTest, BufferDrawsIndexedAndUpdatesLockedRange)
{
    // A system-memory buffer gets its GL store only when a draw first reads it: what was written
    // before that draw and what is written after must both show.
    for (D3DPOOL pool : {D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM}) {
        // Names the pool in a failure message, since both rounds run the same checks.
        SCOPED_TRACE(pool == D3DPOOL_MANAGED ? "managed" : "system memory");
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.f, 0), D3D_OK);
        // The first round leaves flat shading set, so the second has to go back.
        device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        // The clear above goes straight to the device, and pixels_ still holds the end of the
        // previous round.
        pixels_.clear();
        IDirect3DVertexBuffer9* vb = nullptr;
        IDirect3DIndexBuffer9* ib = nullptr;
        ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY, kScreenFvf, pool, &vb, nullptr), D3D_OK);
        ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, pool, &ib, nullptr), D3D_OK);
        // The corners carry the same half-pixel shift as in DrawQuad, so the quad covers pixels 0
        // to 19 both ways.
        const ScreenVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFF0000u, 0, 0}, {19.5f, -0.5f, 0, 1, 0xFFFF0000u, 0, 0},
                                      {19.5f, 19.5f, 0, 1, 0xFFFF0000u, 0, 0}, {-0.5f, 19.5f, 0, 1, 0xFFFF0000u, 0, 0}};
        void* data = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, quad, sizeof quad);
        vb->Unlock();
        // Two triangles share the diagonal from vertex 0 to vertex 2; the second one starts at
        // index 3.
        const WORD indices[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, indices, sizeof indices);
        ib->Unlock();
        device_->SetFVF(kScreenFvf);
        device_->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
        device_->SetIndices(ib);
        ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
        EXPECT_EQ(Pixel(10, 10) & 0xFFFFFF, 0xFF0000u);
        // Re-colour vertex 2 only through a partial lock; a plain lock shows the previous contents.
        ASSERT_EQ(vb->Lock(2 * sizeof(ScreenVertex), sizeof(ScreenVertex), &data, 0), D3D_OK);
        // The pointer is to the start of the locked range, so this is vertex 2, at byte 2 * 28 =
        // 56, and not vertex 0.
        ScreenVertex* v = static_cast<ScreenVertex*>(data);
        EXPECT_EQ(v->colour, 0xFFFF0000u);
        v->colour = 0xFF00FF00u;
        vb->Unlock();
        device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        // Start index 3 and one primitive draw the triangle 0, 2, 3, the half below the diagonal,
        // where (2, 15) lies.
        ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 1), D3D_OK);
        pixels_.clear();
        // Flat shading takes the first vertex of the second triangle (0, red); the first triangle
        // (0, 1, 2) is unchanged.
        EXPECT_EQ(Pixel(2, 15) & 0xFFFFFF, 0xFF0000u);
        // A later write reaches the GL store too: vertex 0 turns blue.
        ASSERT_EQ(vb->Lock(0, sizeof(ScreenVertex), &data, 0), D3D_OK);
        static_cast<ScreenVertex*>(data)->colour = 0xFF0000FFu;
        vb->Unlock();
        ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 1), D3D_OK);
        // The read before this draw left red in pixels_, which would come back here and hide the
        // new blue.
        pixels_.clear();
        EXPECT_EQ(Pixel(2, 15) & 0xFFFFFF, 0x0000FFu);
        // Both bindings go before the buffers are released, so the next pool starts with nothing
        // bound.
        device_->SetStreamSource(0, nullptr, 0, 0);
        device_->SetIndices(nullptr);
        EXPECT_EQ(vb->Release(), 0u);
        EXPECT_EQ(ib->Release(), 0u);
    }
}

}  // namespace
}  // namespace tw::test
