/*
 * Checks which pixels Clear reaches: the whole back buffer at first, then the viewport, then the
 * overlap of a rectangle and the viewport. It also covers a viewport that does not fit and a frame
 * presented twice. The tests finish their clears before the first Pixel call, because that call
 * takes the copy which later calls read.
 */
#include "tests/platform/d3d9/DeviceFixture.h"

namespace tw::test {
namespace {

using ClearTest = DeviceFixture;

TEST_F(ClearTest, FillsTheWholeBackBufferByDefault)
{
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(10, 20, 30), 1.f, 0), D3D_OK);
    // Setting the alpha byte leaves red, green and blue to compare, as D3DCOLOR_XRGB has alpha
    // 0xFF.
    EXPECT_TRUE(ColourNear(Pixel(0, 0) | 0xFF000000u, D3DCOLOR_XRGB(10, 20, 30), 0));
    EXPECT_TRUE(ColourNear(Pixel(kWidth - 1, kHeight - 1) | 0xFF000000u, D3DCOLOR_XRGB(10, 20, 30), 0));
}

TEST_F(ClearTest, LetterboxedViewportLeavesTheBarsAlone)
{
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.f, 0), D3D_OK);
    // The viewport is 120 - 40 = 80 rows high and covers rows 20 to 99. The cases probe both sides
    // of its two edges.
    D3DVIEWPORT9 letterbox{0, 20, kWidth, kHeight - 40, 0.f, 1.f};
    ASSERT_EQ(device_->SetViewport(&letterbox), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.f, 0), D3D_OK);
    struct Case {
        int y;
        D3DCOLOR colour;
    } cases[] = {{0, 0xFFFF0000u}, {19, 0xFFFF0000u}, {20, 0xFF0000FFu}, {99, 0xFF0000FFu}, {100, 0xFFFF0000u},
                 {int(kHeight) - 1, 0xFFFF0000u}};
    for (const Case& c : cases)
        EXPECT_TRUE(ColourNear(Pixel(kWidth / 2, c.y) | 0xFF000000u, c.colour, 0)) << "row " << c.y;
}

TEST_F(ClearTest, RectanglesAreCutToTheViewport)
{
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0), D3D_OK);
    D3DVIEWPORT9 viewport{10, 10, 50, 50, 0.f, 1.f};
    ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK);
    // D3DRECT holds two corners, the viewport a corner and a size. Columns 0 to 29 meet columns 10
    // to 59 in 10 to 29, and rows likewise, so 29 is green and 30 is not.
    D3DRECT rect{0, 0, 30, 30};
    ASSERT_EQ(device_->Clear(1, &rect, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.f, 0), D3D_OK);
    EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(10, 10) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(Pixel(29, 29) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(Pixel(30, 30) & 0xFFFFFF, 0u);
}

TEST_F(ClearTest, ViewportOutsideTheBackBufferIsRefused)
{
    // The right edge would be at 100 + 160 = 260, beyond the width of 160.
    D3DVIEWPORT9 viewport{100, 0, kWidth, kHeight, 0.f, 1.f};
    EXPECT_EQ(device_->SetViewport(&viewport), D3DERR_INVALIDCALL);
}

TEST_F(ClearTest, PresentShowsTheSameFrameAgain)
{
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(1, 2, 3), 1.f, 0), D3D_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(Pixel(3, 3) & 0xFFFFFF, 0x010203u);
}

}  // namespace
}  // namespace tw::test
