/*
 * Tests how a large image is cut into tile textures, tracked for changes and loaded from files.
 * The layout and frame tests work on the set's numbers alone; the fixture tests create real
 * textures and put their pixels back together for comparison with the source. The update path runs
 * from MarkDirty, which records rectangles per tile, to UploadDirtyFromMemory, which copies them
 * and clears the flags. Load functions return 1 on success and 0 on failure.
 */
#include "RenderFixture.h"

#include "ImageWriters.h"
#include "render/SurfaceFunctions.h"
#include "render/TextureSet.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <png.h>

namespace {

using tw::test::RenderFixture;

TEST(TextureSetLayout, CutsTheImageIntoTilesWithPowerOfTwoEdges)
{
    TextureSet set;
    // 600 = 2 * 256 + 88 and 300 = 256 + 44. The leftovers get textures of the next power of two,
    // 128 and 64, and ULimit and VLimit tell what share of them the image fills.
    set.CreateTiles(RECT{0, 0, 600, 300}, 256, D3DFMT_UNKNOWN);
    EXPECT_EQ(set.columns, 3u);
    EXPECT_EQ(set.rows, 2u);
    EXPECT_EQ(set.tileCount, 6u);
    EXPECT_EQ(set.lastColumnWidth, 88u);
    EXPECT_EQ(set.lastColumnTextureWidth, 128u);
    EXPECT_EQ(set.lastRowHeight, 44u);
    EXPECT_EQ(set.lastRowTextureHeight, 64u);
    EXPECT_FLOAT_EQ(set.ULimit(2), 88.f / 128.f);
    EXPECT_FLOAT_EQ(set.ULimit(1), 1.f);
    EXPECT_FLOAT_EQ(set.VLimit(1), 44.f / 64.f);
    // Indexed by column first, then row, like sourceRects. The rectangles are in image pixels, and
    // right and bottom are exclusive.
    const RECT expected[3][2] = {{{0, 0, 256, 256}, {0, 256, 256, 300}},
                                 {{256, 0, 512, 256}, {256, 256, 512, 300}},
                                 {{512, 0, 600, 256}, {512, 256, 600, 300}}};
    for (UINT c = 0; c < 3; ++c)
        for (UINT r = 0; r < 2; ++r) {
            const RECT& got = set.sourceRects[c][r];
            EXPECT_EQ(got.left, expected[c][r].left);
            EXPECT_EQ(got.top, expected[c][r].top);
            EXPECT_EQ(got.right, expected[c][r].right);
            EXPECT_EQ(got.bottom, expected[c][r].bottom);
        }
    EXPECT_EQ(set.TileIndex(2, 1), 5u);

    // An exact multiple of the tile size must not add an empty column or row, and the last tile is
    // then filled to its edge. Calling CreateTiles again replaces the earlier layout.
    set.CreateTiles(RECT{0, 0, 512, 256}, 256, D3DFMT_UNKNOWN);
    EXPECT_EQ(set.columns, 2u);
    EXPECT_EQ(set.rows, 1u);
    EXPECT_FLOAT_EQ(set.ULimit(1), 1.f);
    EXPECT_FLOAT_EQ(set.VLimit(0), 1.f);
}

TEST(TextureSetLayout, DirtyRectanglesFlagTheTilesTheyTouch)
{
    TextureSet set;
    set.CreateTiles(RECT{0, 0, 600, 300}, 256, D3DFMT_UNKNOWN);
    // Clipped to the image, this leaves x 590 to 600 and y 290 to 300, which lies wholly in the
    // last tile. Dirty rectangles stay in image coordinates, hence the right edge of 600 below.
    RECT pastTheEdge{590, 290, 700, 400};
    set.MarkDirty(&pastTheEdge);
    int flagged = 0;
    for (UINT c = 0; c < 3; ++c)
        for (UINT r = 0; r < 2; ++r)
            flagged += set.dirtyFlags[c][r];
    EXPECT_EQ(flagged, 1);
    EXPECT_EQ(set.dirtyFlags[2][1], 1);
    EXPECT_EQ(set.dirtyRects[2][1].right, 600);
    // Two disjoint rectangles in one tile leave their bounding box.
    RECT a{10, 10, 20, 20}, b{100, 50, 120, 60};
    // Each tile keeps one rectangle, so the second mark widens the first, and a later upload also
    // covers the unchanged pixels between them.
    set.MarkDirty(&a);
    set.MarkDirty(&b);
    const RECT& box = set.dirtyRects[0][0];
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 120);
    EXPECT_EQ(box.bottom, 60);
}

TEST(TextureSetFrames, SetFrameWraps)
{
    TextureSet set;
    // The frame wraps at the tile count, which is set by hand because no textures are needed. With
    // 16 tiles, -1 becomes 15 and 16 becomes 0, while 3.6 keeps its fraction.
    set.tileCount = 16;
    const struct {
        float in, out;
    } cases[] = {{-1.f, 15.f}, {16.f, 0.f}, {3.6f, 3.6f}, {15.9f, 15.9f}, {0.f, 0.f}};
    for (const auto& c : cases) {
        set.SetFrame(c.in);
        EXPECT_FLOAT_EQ(set.currentFrame, c.out) << c.in;
    }
}

class TextureSetTest : public RenderFixture {
protected:
    void TearDown() override
    {
        // The tiles belong to the device, so they go before the base class tears it down.
        set_.ReleaseTiles();
        RenderFixture::TearDown();
    }

    int LoadSquare(const Pixels& image, UINT side)
    {
        return set_.LoadFromMemory(image.data(), side, side, D3DFMT_A8R8G8B8, nullptr, 0, 256);
    }

    // The tile pixels placed back into an image of the set's content size.
    Pixels Assemble(TextureSet& set)
    {
        UINT width = set.ContentWidth(), height = set.ContentHeight();
        Pixels out((size_t)width * height);
        for (UINT c = 0; c < set.columns; ++c)
            for (UINT r = 0; r < set.rows; ++r) {
                IDirect3DTexture9* tile = set.tiles[set.TileIndex(c, r)];
                EXPECT_NE(tile, nullptr);
                // EXPECT_NE does not stop the test, so a missing tile has to be skipped before it
                // is used; its area stays 0.
                if (!tile)
                    continue;
                D3DSURFACE_DESC desc;
                tile->GetLevelDesc(0, &desc);
                std::vector<uint32_t> pixels = ReadLevel(tile, 0);
                // Just the part that holds image pixels is copied. For a 300-pixel side the last
                // tile uses 44 texels of a 64-texel row, so the row step is the texture's width
                // and not the rectangle's.
                const RECT& source = set.sourceRects[c][r];
                for (LONG y = source.top; y < source.bottom; ++y)
                    for (LONG x = source.left; x < source.right; ++x)
                        out[(size_t)y * width + x] = pixels[(size_t)(y - source.top) * desc.Width + (x - source.left)];
            }
        return out;
    }

    TextureSet set_;
};

TEST_F(TextureSetTest, PartialUpdatesAcrossFourTilesMatchTheSource)
{
    // One full tile plus 44 pixels each way gives 2 x 2 tiles that meet at (256, 256).
    const UINT side = 300;
    Pixels image = PatternPixels(side, side, 50, false);
    ASSERT_EQ(LoadSquare(image, side), 1);
    EXPECT_EQ(Assemble(set_), image);
    // Change a block around the meeting point of the four tiles and upload only that rectangle.
    for (UINT y = 200; y < 280; ++y)
        for (UINT x = 230; x < 290; ++x)
            image[y * side + x] = 0xFF000000u | (x * 977 + y * 131);
    RECT changed{230, 200, 290, 280};
    set_.MarkDirty(&changed);
    // The pointer and pitch describe the whole image, and the dirty rectangles pick the pixels
    // from it.
    set_.UploadDirtyFromMemory(image.data(), D3DFMT_A8R8G8B8, side * 4, 0);
    EXPECT_EQ(Assemble(set_), image);
    for (UINT c = 0; c < 2; ++c)
        for (UINT r = 0; r < 2; ++r)
            EXPECT_EQ(set_.dirtyFlags[c][r], 0);
}

TEST_F(TextureSetTest, LargeJpegIsDecodedReducedToFitItsFrame)
{
    TempFolder folder;
    std::string photo = folder.Write("big.jpg", WriteJpeg(GradientPixels(4000, 3000), 4000, 3000, 50, JpegColour::Rgb));
    TextureSet set;
    // The width sets the scale, 4000 / 500 = 8, so the height becomes 3000 / 8 = 375 and the frame
    // is not filled.
    ASSERT_EQ(set.LoadImageFile(photo.c_str(), 500, 500, 0), 1);
    EXPECT_EQ(set.ContentWidth(), 500u);
    EXPECT_EQ(set.ContentHeight(), 375u);
}

TEST_F(TextureSetTest, ScaledSurfacesFitTheFrameAndBadPhotosFail)
{
    TempFolder folder;
    std::string wide = folder.Write("wide.png", WritePng(GradientPixels(3000, 1000), 3000, 1000, PNG_COLOR_TYPE_RGB, 8));
    std::string small = folder.Write("small.bmp", WriteBmp(GradientPixels(200, 100), 200, 100, 24, false));
    Bytes jpeg = WriteJpeg(GradientPixels(64, 64), 64, 64, 80, JpegColour::Rgb);
    // Half a JPEG still begins like a valid file, so the failure comes from data running out.
    std::string broken = folder.Write("broken.jpg", jpeg.substr(0, jpeg.size() / 2));
    struct Case {
        std::string path;
        UINT width, height;
    };
    // 3000 x 1000 shrinks to width 400 and height 133.3, cut to 133. The 200 x 100 image already
    // fits and is not enlarged.
    for (const Case& c : {Case{wide, 400, 133}, Case{small, 200, 100}}) {
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(LoadScaledImageSurface(&surface, 400, 300, c.path.c_str(), 0), D3D_OK) << c.path;
        D3DSURFACE_DESC desc;
        surface->GetDesc(&desc);
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Height, c.height);
        surface->Release();
    }
    IDirect3DSurface9* surface = nullptr;
    EXPECT_NE(LoadScaledImageSurface(&surface, 400, 300, broken.c_str(), 0), D3D_OK);
    // A failed load hands out no surface, so there is nothing for the caller to release. The set
    // likewise ends with no tiles.
    EXPECT_EQ(surface, nullptr);
    TextureSet set;
    EXPECT_EQ(set.LoadImageFile(broken.c_str(), 400, 300, 0), 0);
    EXPECT_EQ(set.tileCount, 0u);
}

}  // namespace
