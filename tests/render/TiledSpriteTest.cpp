/*
 * Checks TiledSprite, which cuts an image into tiles and lays them out as screen quads. One test
 * works on geometry alone, comparing bounds, tile rectangles and texture coordinates after
 * UpdateLayout. The other loads real pixels, draws them through the fixture's device and reads the
 * target back pixel by pixel. Both use the sprite held by the fixture class.
 */
#include "RenderFixture.h"

#include "ImageWriters.h"
#include "render/TiledSprite.h"

#include <gtest/gtest.h>

namespace {

class TiledSpriteTest : public tw::test::RenderFixture {
protected:
    void TearDown() override
    {
        // The sprite lets go of what it holds before the base class takes the fixture down.
        sprite_.Release();
        RenderFixture::TearDown();
    }

    TiledSprite sprite_;
};

TEST_F(TiledSpriteTest, LayoutFollowsPivotScaleAndEdgeTiles)
{
    // Only geometry is checked here, so no pixels are given. With tiles of 256, 600 splits into
    // 256 + 256 + 88 and 300 into 256 + 44, which makes 3 x 2 = 6 quads.
    sprite_.LoadFromMemory(nullptr, 600, 300, D3DFMT_UNKNOWN, nullptr, 0, 256);
    sprite_.positionX = 400;
    sprite_.positionY = 300;
    sprite_.UpdateLayout();
    // The position marks the middle of the sprite here: 400 - 600 / 2 = 100 and 300 - 300 / 2 =
    // 150.
    EXPECT_EQ(sprite_.left, 100);
    EXPECT_EQ(sprite_.top, 150);
    EXPECT_EQ(sprite_.right, 700);
    EXPECT_EQ(sprite_.bottom, 450);
    ASSERT_EQ(sprite_.quadCount, 6u);
    const ScreenQuad* corner = sprite_.quads[5];
    // The last tile starts after two full columns and one full row: 100 + 512 = 612 and 150 + 256
    // = 406.
    EXPECT_EQ(corner->rect.left, 612);
    EXPECT_EQ(corner->rect.top, 406);
    EXPECT_EQ(corner->rect.right, 700);
    EXPECT_EQ(corner->rect.bottom, 450);
    // The 88 x 44 remainder is expected in a 128 x 64 texture, so its far corner stops short of 1,
    // while a full tile reaches it.
    EXPECT_FLOAT_EQ(corner->vertices[2].u, 88.f / 128.f);
    EXPECT_FLOAT_EQ(corner->vertices[2].v, 44.f / 64.f);
    EXPECT_FLOAT_EQ(sprite_.quads[0]->vertices[2].u, 1.f);
    sprite_.scale = 0.5f;
    sprite_.UpdateLayout();
    EXPECT_EQ(sprite_.right - sprite_.left, 300);
}

TEST_F(TiledSpriteTest, DrawnOneToOneItIsPixelIdenticalToItsSource)
{
    const UINT width = 150, height = 100;
    Pixels image = PatternPixels(width, height, 97, false);
    // 24-bit top-down rows, as the GUI canvas hands them over.
    std::vector<BYTE> rgb(((width * 3 + 3) & ~3u) * height);
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            for (UINT c = 0; c < 3; ++c)
                rgb[y * ((width * 3 + 3) & ~3u) + x * 3 + c] = (BYTE)(image[y * width + x] >> (8 * c));
    // With a zero pivot the position is the top left corner, so source pixel (x, y) lands on (x +
    // 5, y + 7).
    sprite_.pivotX = sprite_.pivotY = 0.f;
    sprite_.positionX = 5;
    sprite_.positionY = 7;
    ASSERT_EQ(sprite_.LoadFromMemory(rgb.data(), width, height, D3DFMT_R8G8B8, nullptr, 0, 64), 1);
    // Tiles of 64 give 64 + 64 + 22 across and 64 + 36 down, so the comparison below also crosses
    // tile seams.
    EXPECT_EQ(sprite_.tileCount, 6u);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040u, 1.f, 0), D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    sprite_.Draw();
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    // Every mismatch is counted, but only the first five are printed.
    int wrong = 0;
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            if (Pixel((int)x + 5, (int)y + 7) != (image[y * width + x] | 0xFF000000u) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " is " << Pixel((int)x + 5, (int)y + 7)
                              << " not " << image[y * width + x];
    EXPECT_EQ(wrong, 0);
    // One pixel to the left and one diagonally past the far corner must still show the clear
    // colour.
    EXPECT_EQ(Pixel(4, 7), 0xFF203040u);
    EXPECT_EQ(Pixel(5 + width, 7 + height), 0xFF203040u);
}

}  // namespace
