/*
 * Tests skin images from loading through to the pixels they leave on a GDI canvas. Image files are
 * built in memory, wrapped in a Blob and loaded. For most drawing tests each source pixel encodes
 * its own frame, row and column, so a pixel read back from the canvas tells where it was taken
 * from. Nine-slice output is compared with a separate model of the bands where the sizes suit it,
 * and otherwise checked for staying inside the chosen frame.
 */
#include "render/GUISkinImage.h"

#include "tests/render/GdiCanvas.h"
#include "tests/support/ImageFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using tw::test::GdiCanvas;

// The caller owns the blob and lends it to Load through get(). LoadCoded's blob is gone when it
// returns, while the image is drawn afterwards.
std::unique_ptr<Blob> BlobOf(const std::string& bytes)
{
    auto blob = std::make_unique<Blob>();
    blob->Assign(DWORD(bytes.size()), bytes.data());
    return blob;
}

// An opaque pixel that names its place: frame, row within the frame and column.
uint32_t Code(int frame, int y, int x) { return 0xFF000000u | uint32_t(frame) << 16 | uint32_t(y) << 8 | uint32_t(x); }

// A 32-bit skin of frames stacked vertically, each pixel its Code.
void LoadCoded(GUISkinImage& image, int width, int frameHeight, int frames)
{
    // Static so that the lambda can read it without a capture, which keeps the lambda convertible
    // to a plain function pointer. It is set again on each call, before the file is built. With a
    // frame height of 20, image row 25 becomes frame 1, row 5.
    static int s_frameHeight;
    s_frameHeight = frameHeight;
    TgaSpec spec;
    spec.width = width;
    spec.height = frameHeight * frames;
    spec.pixel = [](int x, int y) { return Code(y / s_frameHeight, y % s_frameHeight, x); };
    const auto file = BlobOf(TgaFile(spec));
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(image.Load(uint32_t(frames), "Button.tga", 1, file.get()));
}

TEST(GUISkinImage, AlphaBlendPixel)
{
    // First case by channel: alpha is 128, so red is 255 x 128 / 256 = 127 (7F) and blue is 255 x
    // 127 / 256 = 126 (7E), both rounded down. A partly transparent source gives a result alpha of
    // FF, even over a destination alpha of 0, as the last case shows.
    struct Case {
        uint32_t destination, source, result;
    } cases[] = {
        {0xFF0000FF, 0x80FF0000, 0xFF7F007E},
        {0x12345678, 0x00FFFFFF, 0x12345678},  // transparent: the destination stays, alpha and all
        {0x12345678, 0xFFABCDEF, 0xFFABCDEF},  // opaque: the source, alpha byte included
        {0x00FFFFFF, 0x01000000, 0xFFFDFDFD},  // (255 x 254) / 256 rounded down,
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlphaBlendPixel(c.destination, c.source), c.result) << std::hex << c.source;
}

TEST(GUISkinImage, LoadsByExtensionAndKeepsItsFramesWhenALoadFails)
{
    GUISkinImage image;
    EXPECT_EQ(image.FrameHeight(), 0);
    const auto tga = BlobOf(TgaFile({.width = 3, .height = 8}));
    const auto bmp = BlobOf(BmpFile({.width = 3, .height = 8}));
    EXPECT_FALSE(image.Load(4, "Check.bmp", 1, tga.get())) << "a TGA named .bmp is read as a BMP";
    // The upper-case extension must be recognised too. Eight rows in four frames give a frame
    // height of 2.
    ASSERT_TRUE(image.Load(4, "Check.TGA", 1, tga.get()));
    EXPECT_EQ(image.bitsPerPixel, 32);
    EXPECT_EQ(image.FrameHeight(), 2);
    // BMP data under a .tga name fails, and the four frames loaded before must survive it.
    EXPECT_FALSE(image.Load(1, "Check.tga", 1, bmp.get()));
    EXPECT_EQ(image.frameCount, 4u);
    ASSERT_TRUE(image.Load(2, "SBUp.bmp", 1, bmp.get()));
    EXPECT_EQ(image.bitsPerPixel, 24);
    EXPECT_EQ(image.FrameHeight(), 4);
    // Only the count changes, not the pixels: 8 rows / 9 frames is 0 in whole numbers.
    image.frameCount = 9;
    EXPECT_EQ(image.FrameHeight(), 0) << "more frames than rows";
}

TEST(GUISkinImage, DrawsOneFrameClampedToTheLast)
{
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        GUISkinImage image;
        if (bits == 32) {
            LoadCoded(image, 2, 4, 4);
        } else {
            const auto file = BlobOf(BmpFile({.width = 2, .height = 16}));
            ASSERT_TRUE(image.Load(4, "SBDw.bmp", 1, file.get()));
        }
        // Frame 7 is past the last of four, so it must draw the same pixels as frame 3.
        for (int frame : {3, 7}) {
            // The 2 x 4 frame is drawn at (1, 1), which leaves a border one pixel wide to reveal
            // any write outside it.
            GdiCanvas canvas(4, 6);
            canvas.Clear(0x00777777);
            image.DrawFrame(canvas.dc(), 1, 1, frame);
            // Frame 3 covers image rows 12 to 15.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 2; ++x) {
                    // Code takes the row within the frame, while PixelValue takes the row in the
                    // whole image, hence 12 + y.
                    const uint32_t expected = bits == 32 ? Code(3, y, x) & 0xFFFFFF : PixelValue(x, 12 + y);
                    EXPECT_EQ(canvas.At(1 + x, 1 + y), expected) << frame << ": " << x << "," << y;
                }
            EXPECT_EQ(canvas.At(0, 0), 0x777777u);
            EXPECT_EQ(canvas.At(3, 5), 0x777777u);
        }
    }
    // An image that was never loaded must draw nothing and leave the canvas as it was.
    GUISkinImage empty;
    GdiCanvas canvas(2, 2);
    canvas.Clear(0x00777777);
    empty.DrawFrame(canvas.dc(), 0, 0, 0);
    empty.DrawNineSlice(canvas.dc(), 0, 0, 2, 2, 0);
    EXPECT_EQ(canvas.At(1, 1), 0x777777u);
}

TEST(GUISkinImage, ThirtyTwoBitFramesBlendOverTheDc)
{
    TgaSpec spec;
    spec.width = 3;
    spec.height = 1;
    spec.pixel = [](int x, int) {
        const uint32_t pixels[3] = {0x00FFFFFF, 0xFFFF0000, 0x80FF0000};
        return pixels[x];
    };
    const auto file = BlobOf(TgaFile(spec));
    GUISkinImage image;
    ASSERT_TRUE(image.Load(1, "Radio.tga", 1, file.get()));
    GdiCanvas canvas(3, 1);
    // The 0x12 alpha bytes tell a pixel left alone from one rewritten with the same colour.
    canvas.Set({0x120000FF, 0x120000FF, 0xFF0000FF});
    image.DrawFrame(canvas.dc(), 0, 0, 0);
    EXPECT_EQ(canvas.Pixel(0, 0), 0x120000FFu) << "alpha 0 leaves the pixel";
    EXPECT_EQ(canvas.Pixel(1, 0), 0xFFFF0000u) << "alpha 255 replaces it";
    EXPECT_EQ(canvas.Pixel(2, 0), 0xFF7F007Eu);
    // The blending surface is kept for draws of the same size.
    const HBITMAP surface = image.surface.bitmap;
    image.DrawFrame(canvas.dc(), 0, 0, 0);
    EXPECT_EQ(image.surface.bitmap, surface);
}

// Which pixel (column, row from the frame's top) each surface pixel (row from the top) draws under the
// sequential reading of the bands: from the frame's bottom row up, left to right, without a row stride.
std::vector<std::pair<int, int>> SequentialNineSlice(int W, int F, int w, int h)
{
    // n is the width of the left and right parts and m the repeats of the centre pixel; k and l
    // are the same for rows. Width 21 into 100 gives n = 10 and m = 80; height 20 into 60 gives k
    // = 10 and l = 40. At equal size nothing repeats, so an odd width of 21 yields just 20 pixels
    // a row.
    int n = W / 2, m = 0, k = F / 2, l = 0;
    if (w != W) {
        n = std::min(n, w / 2);
        m = std::max(0, w - 2 * n);
    }
    if (h != F) {
        k = std::min(k, h / 2);
        l = std::max(0, h - 2 * k);
    }
    std::vector<std::pair<int, int>> from(size_t(w) * h);
    // Runs on through the whole frame and is not reset at a row's start. Reading stays aligned
    // only if each drawn row uses up exactly W pixels.
    int q = 0;
    // Index 0 is the bottom left pixel. With W = 21 and F = 20, index 25 is column 4, row 18.
    auto source = [&](int index) { return std::make_pair(index % W, F - 1 - index / W); };
    for (int r = 0; r < h; ++r) {
        auto* row = &from[size_t(h - 1 - r) * w];
        // A middle row copies the row just below it, already filled because r climbs from the
        // bottom, so all l rows repeat the lower band's last one. This needs k to be at least 1,
        // as r = 0 has no row below it.
        if (r >= k && r < k + l) {
            for (int x = 0; x < w; ++x)
                row[x] = from[size_t(h - r) * w + x];
            continue;
        }
        int x = 0;
        for (int i = 0; i < n; ++i)
            row[x++] = source(q++);
        // The centre pixel is drawn m times but passed only once, so a row uses 2n + 1 source
        // pixels, or 2n when m is 0.
        if (m) {
            for (int i = 0; i < m; ++i)
                row[x++] = source(q);
            ++q;
        }
        for (int i = 0; i < n; ++i)
            row[x++] = source(q++);
    }
    return from;
}

TEST(GUISkinImage, NineSlicesMapEveryPixelInsideTheFrame)
{
    struct Case {
        int W, F, w, h;
        // True where 2n, plus 1 if a centre repeats, equals W and 2k equals F. For 20 into 50
        // wide, a row would read 21 pixels from a frame 20 wide, so that case gets only the range
        // checks.
        bool sequential;  // sizes for which the bands read the frame row by row
    } cases[] = {
        {21, 20, 100, 60, true},  {21, 20, 21, 20, false}, {20, 20, 20, 20, true},  {21, 20, 23, 20, true},
        {21, 20, 21, 44, false},  {21, 20, 11, 7, false},  {20, 20, 50, 30, false}, {21, 21, 40, 40, false},
        {21, 20, 1, 1, false},    {1, 2, 10, 10, true},    {3, 2, 2, 1, false},     {2, 4, 7, 3, false},
        {5, 1, 9, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.F << " into " << c.w << "x" << c.h);
        GUISkinImage image;
        // Two frames are loaded and the second is drawn, so a read that strays into the first
        // shows up as frame 0.
        LoadCoded(image, c.W, c.F, 2);
        // Leaves margins of 3 pixels on the left, 2 at the top and 1 on the right and bottom, to
        // catch writes outside the rectangle.
        GdiCanvas canvas(c.w + 4, c.h + 3);
        canvas.Clear(0x00010203);
        // The right and bottom edges are exclusive, which is why the rectangle ends at 3 + w and 2
        // + h.
        image.DrawNineSlice(canvas.dc(), 3, 2, 3 + c.w, 2 + c.h, 1);
        const std::vector<uint32_t> pixels = canvas.Pixels();
        const auto expected = c.sequential ? SequentialNineSlice(c.W, c.F, c.w, c.h) : decltype(SequentialNineSlice(0, 0, 0, 0)){};
        for (int y = 0; y < c.h + 3; ++y)
            for (int x = 0; x < c.w + 4; ++x) {
                const uint32_t p = pixels[size_t(y) * (c.w + 4) + x];
                const bool inside = x >= 3 && y >= 2 && x < 3 + c.w && y < 2 + c.h;
                if (!inside) {
                    ASSERT_EQ(p, 0x00010203u) << x << "," << y;
                    continue;
                }
                // Undoes Code: column in the low byte, then row, then frame. Each must stay below
                // 256 to fit.
                const int column = int(p & 0xFF), row = int((p >> 8) & 0xFF), frame = int((p >> 16) & 0xFF);
                ASSERT_EQ(frame, 1) << x << "," << y;
                ASSERT_LT(column, c.W) << x << "," << y;
                ASSERT_LT(row, c.F) << x << "," << y;
                if (c.sequential) {
                    const auto [ex, ey] = expected[size_t(y - 2) * c.w + (x - 3)];
                    ASSERT_EQ(column, ex) << x << "," << y;
                    ASSERT_EQ(row, ey) << x << "," << y;
                }
            }
        // Corners are the frame's corners whenever the frame fits.
        if (c.w >= c.W && c.h >= c.F) {
            EXPECT_EQ(pixels[size_t(2) * (c.w + 4) + 3], Code(1, 0, 0));
            EXPECT_EQ(pixels[size_t(1 + c.h) * (c.w + 4) + 2 + c.w], Code(1, c.F - 1, c.W - 1));
        }
    }
}

TEST(GUISkinImage, NineSliceOfTheSkinsOwnMakeKeepsItsBands)
{
    // A 21 x 20 frame drawn into 100 x 60: 10-pixel left and right parts, 10-row bands at the top and
    // bottom, the centre column 80 times and the last row of the lower band 40 times.
    GUISkinImage image;
    LoadCoded(image, 21, 20, 1);
    GdiCanvas canvas(100, 60);
    image.DrawNineSlice(canvas.dc(), 0, 0, 100, 60, 0);
    const std::vector<uint32_t> p = canvas.Pixels();
    auto at = [&](int x, int y) { return p[size_t(y) * 100 + x]; };
    EXPECT_EQ(at(9, 0), Code(0, 0, 9));
    EXPECT_EQ(at(10, 0), Code(0, 0, 10));
    // Columns 10 to 89 all repeat source column 10; column 90 resumes at 11, so column 99 reaches
    // 20.
    EXPECT_EQ(at(89, 0), Code(0, 0, 10));
    EXPECT_EQ(at(90, 0), Code(0, 0, 11));
    EXPECT_EQ(at(99, 9), Code(0, 9, 20));
    // The lower band puts source rows 10 to 19 at 50 to 59. Its topmost row, 10, is repeated
    // upwards over rows 10 to 49.
    EXPECT_EQ(at(0, 10), Code(0, 10, 0));
    EXPECT_EQ(at(0, 49), Code(0, 10, 0));
    EXPECT_EQ(at(0, 50), Code(0, 10, 0));
    EXPECT_EQ(at(0, 59), Code(0, 19, 0));
    // Not for images of fewer than 32 bits.
    GUISkinImage flat;
    const auto bmp = BlobOf(BmpFile({.width = 3, .height = 4}));
    ASSERT_TRUE(flat.Load(1, "SBLeft.bmp", 1, bmp.get()));
    // Wipes the earlier drawing, so that a pixel still 0 shows nothing was drawn.
    canvas.Clear(0);
    flat.DrawNineSlice(canvas.dc(), 0, 0, 10, 10, 0);
    EXPECT_EQ(canvas.At(1, 1), 0u);
}

}  // namespace
