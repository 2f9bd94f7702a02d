/*
 * Tests the screen-space quads at two levels: first the vertex fields their setters compute, then
 * the pixels they leave in the render target. The setters' last argument decides whether the
 * change is also uploaded; with false, just the vertices in memory change, and Draw() needs an
 * earlier upload. The fixture makes its device current, clears the target to black and turns off
 * lighting and depth testing.
 */
#include "render/DXDeviceList.h"
#include "render/FadeQuad.h"
#include "render/ScreenQuad.h"
#include "tests/platform/d3d9/DeviceFixture.h"

namespace tw::test {
namespace {

class ScreenQuadTest : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        g_CurrentDevice = device_;
        g_CurrentDeviceIndex = 0;
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    }
    void TearDown() override
    {
        // A bound buffer or texture is still referenced by the device, so the Release calls in the
        // tests free it only after it is unbound here.
        device_->SetStreamSource(0, nullptr, 0, 0);
        device_->SetTexture(0, nullptr);
        g_CurrentDevice = nullptr;
        DeviceFixture::TearDown();
    }
};

TEST_F(ScreenQuadTest, CornersAndDepth)
{
    ScreenQuad quad;
    EXPECT_EQ(quad.vertices[0].rhw, 0.1f);
    EXPECT_EQ(quad.vertices[2].colour, 0xFFFFFFFFu);
    quad.SetRect(10, 20, 100, 50, false);
    // Direct3D 9 puts pixel centres at whole coordinates, so the corners lie half a pixel up and
    // left: 10 becomes 9.5 and 10 + 100 becomes 109.5. The rect checked below keeps the whole
    // numbers.
    const float corners[4][2] = {{9.5f, 19.5f}, {109.5f, 19.5f}, {109.5f, 69.5f}, {9.5f, 69.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad.vertices[i].x, corners[i][0]);
        EXPECT_EQ(quad.vertices[i].y, corners[i][1]);
    }
    EXPECT_EQ(quad.rect.right, 110);
    EXPECT_EQ(quad.rect.bottom, 70);
    // The cases all fit rhw = 1 / (10 + 990 * z): 1/10 at 0, 1/1000 at 1 and 1/505 at 0.5.
    struct Case {
        float z, rhw;
    } depths[] = {{0.f, 0.1f}, {1.f, 0.001f}, {0.5f, 1.f / 505.f}};
    for (const Case& c : depths) {
        quad.SetDepth(c.z, false);
        EXPECT_FLOAT_EQ(quad.vertices[3].rhw, c.rhw);
        EXPECT_EQ(quad.vertices[1].z, c.z);
    }
    quad.SetColor(0x00123456u, false);
    // Alpha is clamped to 1 and replaces only the top byte, so the 00 given to SetColor becomes FF
    // and the colour stays.
    quad.SetAlpha(2.f, false);
    EXPECT_EQ(quad.vertices[0].colour, 0xFF123456u);
    quad.SetAlpha(0.5f, false);
    EXPECT_EQ(quad.vertices[0].colour, 0x7F123456u);
    quad.SetUV(0.25f, 0.5f, 0.75f, 1.f, false);
    EXPECT_EQ(quad.vertices[1].u, 0.75f);
    EXPECT_EQ(quad.vertices[3].v, 1.f);
    EXPECT_EQ(quad.buffer, nullptr) << "nothing uploaded yet";
}

TEST_F(ScreenQuadTest, CheckerLandsTexelForTexel)
{
    IDirect3DTexture9* checker = MakeTexture(2, 2, D3DFMT_X8R8G8B8, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
    device_->SetTexture(0, checker);
    // Linear filtering as the GUI uses it: 2 texels over 100 pixels still have sharp quadrant edges
    // at the texel centres only with point sampling, so the test samples as the 2D pass would.
    ScreenQuad quad;
    ASSERT_EQ(quad.SetRect(10, 20, 100, 50, true), D3D_OK);
    ASSERT_EQ(quad.Draw(), D3D_OK);
    // The quad covers x 10 to 109 and y 20 to 69. Pixel 59 samples u = (59 - 9.5) / 100 = 0.495,
    // the left texel, and pixel 60 samples 0.505, the right one. The last four points lie one
    // pixel outside and keep the clear colour.
    struct Case {
        int x, y;
        D3DCOLOR colour;
    } cases[] = {{10, 20, 0xFF0000u}, {59, 44, 0xFF0000u}, {60, 44, 0x00FF00u}, {109, 20, 0x00FF00u},
                 {10, 69, 0x0000FFu}, {109, 69, 0xFFFFFFu}, {9, 20, 0u},       {110, 69, 0u},
                 {50, 19, 0u},        {50, 70, 0u}};
    for (const Case& c : cases)
        EXPECT_EQ(Pixel(c.x, c.y) & 0xFFFFFF, c.colour) << c.x << "," << c.y;
    quad.ReleaseBuffer();
    checker->Release();
}

TEST_F(ScreenQuadTest, FadeQuadCoversTheViewportAtHalfAlpha)
{
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(200, 100, 50), 1.f, 0);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    FadeQuad fade;
    fade.SetColor(0xFF000000u, false);
    fade.SetRect(0, 0, kWidth, kHeight, false);
    ASSERT_EQ(fade.SetAlpha(0.5f, true), D3D_OK);
    EXPECT_EQ(fade.buffers.count, 1);
    ASSERT_EQ(fade.Draw(), D3D_OK);
    // Black at half alpha halves the background. The tolerance of 2 is needed because 0.5 becomes
    // 127 of 255, not an exact half.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{int(kWidth) - 1, int(kHeight) - 1}, std::pair{80, 60}})
        EXPECT_TRUE(ColourNear(Pixel(x, y) | 0xFF000000u, D3DCOLOR_XRGB(100, 50, 25), 2)) << x << "," << y;
    // A second upload refreshes the same buffer.
    ASSERT_EQ(fade.SetAlpha(1.f, true), D3D_OK);
    EXPECT_EQ(fade.buffers.count, 1);
    fade.Draw();
    pixels_.clear();
    EXPECT_EQ(Pixel(80, 60) & 0xFFFFFF, 0u);
    fade.ReleaseBuffer();
    EXPECT_EQ(fade.buffers.count, 0);
}

TEST_F(ScreenQuadTest, DrawingWithoutABufferBindsNothingAndFails)
{
    ScreenQuad quad;
    EXPECT_EQ(quad.Draw(), D3DERR_INVALIDCALL);
    g_CurrentDevice = nullptr;
    EXPECT_EQ(quad.Upload(), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace tw::test
