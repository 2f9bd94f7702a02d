/*
 * Moves pictures whose colours encode their position through GdiBitmap's create, copy, blit,
 * stretch and packed-DIB calls and reads the results back from a GdiCanvas. Since a colour tells
 * which source pixel it came from, a wrong offset, size or row order shows as a wrong number at a
 * checked position. RowNumbered prepares the packed DIB for the band test, and Paint prepares the
 * bitmaps for the copy and stretch tests.
 */
#include "render/GdiBitmap.h"
#include "render/PackedDib.h"

#include "tests/render/GdiCanvas.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using tw::test::GdiCanvas;

// A 24-bit bottom-up packed DIB whose row y (from the top) is the colour y + 1 in blue.
void RowNumbered(PackedDib& dib, int width, int height)
{
    ASSERT_TRUE(dib.Allocate(width, height, 24));
    BITMAPINFOHEADER* h = PackedDib::LockBlock(dib.memory);
    auto* pixels = reinterpret_cast<uint8_t*>(h + 1);
    const size_t rowBytes = size_t(PackedDib::RowBytes(width, 24));
    // Rows lie bottom-up, so row y is stored at height - 1 - y; at a width of 3 a row takes 12
    // bytes, 9 of pixels and 3 of padding. Just the blue byte is written, so comparing whole
    // colours relies on Allocate leaving the other bytes 0. The number y + 1 has to fit a byte,
    // which limits the height to 255.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[rowBytes * (height - 1 - y) + x * 3] = uint8_t(y + 1);
    GlobalUnlock(dib.memory);
}

// The column sits above the low four bits, so values stay distinct while y is below 16:
// Gradient(7, 3) is 0x400073. The fixed bit keeps even pixel (0, 0) different from a canvas
// cleared to 0.
uint32_t Gradient(int x, int y) { return uint32_t(x * 16 + y) | 0x00400000u; }

// A bitmap drawn with Gradient through a canvas.
void Paint(GdiBitmap& bitmap, int width, int height)
{
    ASSERT_TRUE(bitmap.Create(width, height));
    GdiCanvas canvas(width, height);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(Gradient(x, y));
    canvas.Set(pixels);
    ASSERT_TRUE(BitBlt(bitmap.dc, 0, 0, width, height, canvas.dc(), 0, 0, SRCCOPY));
}

TEST(GdiBitmap, CreatesReleasesAndReportsItsSize)
{
    GdiBitmap bitmap;
    EXPECT_EQ(bitmap.transparentColour, 0xFFFFFFFFu);
    EXPECT_FALSE(bitmap.IsValid());
    ASSERT_TRUE(bitmap.Create(30, 20));
    EXPECT_EQ(bitmap.width, 30);
    EXPECT_EQ(bitmap.height, 20);
    EXPECT_EQ(bitmap.bitsPerPixel, 32);
    // The old handle is kept because GetObjectA returns 0 once that bitmap has been deleted.
    HBITMAP first = bitmap.bitmap;
    ASSERT_TRUE(bitmap.Create(5, 6)) << "a second create releases the first bitmap";
    BITMAP bm;
    EXPECT_EQ(GetObjectA(first, sizeof bm, &bm), 0);
    bitmap.maskPart = new GdiBitmap;
    bitmap.Release();
    EXPECT_FALSE(bitmap.IsValid());
    EXPECT_EQ(bitmap.maskPart, nullptr);
    EXPECT_EQ(bitmap.width, 0);
    EXPECT_FALSE(bitmap.Create(0, 6));
    EXPECT_FALSE(bitmap.IsValid());
}

TEST(GdiBitmap, CopiesOtherBitmapsWholeOrInPart)
{
    GdiBitmap source;
    Paint(source, 8, 4);
    GdiBitmap copy;
    // A size of 0 x 0 stands for the whole source.
    ASSERT_TRUE(copy.CopyFrom(source, 0, 0, 0, 0, SRCCOPY));
    EXPECT_EQ(copy.width, 8);
    EXPECT_EQ(copy.height, 4);
    GdiCanvas canvas(8, 4);
    copy.BlitTo(canvas.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.At(7, 3), Gradient(7, 3));

    // The size is 3 x 2 and the source offset (4, 1). BlitRectTo then puts the part's pixel (1,
    // 0), which is source pixel (5, 1), at canvas (1, 1); its 2 x 2 area ends before x = 3.
    ASSERT_TRUE(copy.CopyFrom(source, 3, 2, 4, 1, SRCCOPY));
    EXPECT_EQ(copy.width, 3);
    canvas.Clear(0);
    copy.BlitRectTo(canvas.dc(), 1, 1, 1, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(canvas.At(1, 1), Gradient(5, 1));
    EXPECT_EQ(canvas.At(2, 2), Gradient(6, 2));
    EXPECT_EQ(canvas.At(3, 1), 0u);
    EXPECT_TRUE(copy.CopyFrom(copy, 0, 0, 0, 0, SRCCOPY)) << "a copy of itself keeps the bitmap";
    EXPECT_EQ(copy.width, 3);

    // A bitmap that is not selected anywhere is selected into the source DC for the copy, then let go.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP loose = CreateCompatibleBitmap(nullptr, 2, 2);
    ASSERT_TRUE(copy.CreateCopyOf(dc, loose, 2, 2, 0, 0, SRCCOPY));
    // DeleteObject fails for a bitmap still selected into a DC, so its success shows that the
    // selection was undone.
    EXPECT_TRUE(DeleteObject(loose)) << "deselected after the copy";
    DeleteDC(dc);

    // Grabbing reads a DC at a position into the whole bitmap.
    GdiBitmap grab;
    ASSERT_TRUE(grab.Create(2, 2));
    GdiCanvas painted(8, 4);
    source.BlitTo(painted.dc(), 0, 0, SRCCOPY);
    grab.GrabFromDC(painted.dc(), 5, 2, SRCCOPY);
    canvas.Clear(0);
    grab.BlitTo(canvas.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.At(1, 1), Gradient(6, 3));
}

TEST(GdiBitmap, TakesBandsOfPackedDibs)
{
    PackedDib dib;
    RowNumbered(dib, 3, 100);
    struct Case {
        int first, count;
        int rows, firstRow;
    } cases[] = {
        {90, 20, 10, 90},   // the count is cut to the rows that remain
        {0, 0, 100, 0},     // 0 means to the end
        {150, 5, 1, 99},    // the first line is clamped to the last row
        {10, 3, 3, 10},
        {-4, 2, 2, 0},
    };
    // Row r of a band has the colour firstRow + r + 1, so {10, 3} shows 11 at the top and 13 at
    // the bottom. A negative first line becomes 0 without shortening the count: {-4, 2} still
    // gives 2 rows.
    for (const Case& c : cases) {
        GdiBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateFromPackedDib(dib.memory, c.first, c.count)) << c.first;
        EXPECT_EQ(bitmap.height, c.rows) << c.first;
        GdiCanvas canvas(3, c.rows);
        bitmap.BlitTo(canvas.dc(), 0, 0, SRCCOPY);
        EXPECT_EQ(canvas.At(2, 0), uint32_t(c.firstRow + 1)) << c.first;
        EXPECT_EQ(canvas.At(0, c.rows - 1), uint32_t(c.firstRow + c.rows)) << c.first;
    }
    GdiBitmap bitmap;
    EXPECT_FALSE(bitmap.CreateFromPackedDib(nullptr, 0, 0));
}

TEST(GdiBitmap, DibSectionsAndPackedDibReadsInBothOrders)
{
    GdiBitmap section;
    // The pointer leads into the section's own pixels and is good only while the section exists.
    // Four 32-bit pixels need no padding, so index 3 * 4 - 1 = 11 is the right end of the last
    // stored row, the top one.
    auto* pixels = static_cast<uint32_t*>(section.CreateDibSection(4, 3, 32));
    ASSERT_NE(pixels, nullptr);
    // Bottom-up: the first row in memory is the bottom one.
    pixels[0] = 0x00112233;
    pixels[3 * 4 - 1] = 0x00445566;
    GdiCanvas canvas(4, 3);
    section.BlitTo(canvas.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.At(0, 2), 0x112233u);
    EXPECT_EQ(canvas.At(3, 0), 0x445566u);

    PackedDib dib(4, 3, 24);
    EXPECT_EQ(section.ReadIntoPackedDib(dib.memory, true), 3);
    const BITMAPINFOHEADER* h = PackedDib::LockBlock(dib.memory);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->biHeight, 3) << "the header says bottom-up again";
    const auto* rows = reinterpret_cast<const uint8_t*>(h + 1);
    uint32_t first = 0;
    // Offset 9 is pixel x = 3 of the first stored row. In bottom-up order that would be the bottom
    // row, where x = 3 was not written.
    std::memcpy(&first, rows + 3 * 3, 3);
    EXPECT_EQ(first, 0x445566u) << "but the rows were read top-down";
    GlobalUnlock(dib.memory);

    HGLOBAL packed = section.ToPackedDib(8);
    ASSERT_NE(packed, nullptr);
    PackedDib owned;
    owned.Attach(packed);
    EXPECT_EQ(owned.bitsPerPixel, 24) << "at least 24 bits";
    EXPECT_EQ(owned.height, 3);
    GdiBitmap back;
    ASSERT_TRUE(back.CreateFromPackedDib(owned.memory, 0, 0));
    canvas.Clear(0);
    back.BlitTo(canvas.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.At(0, 2), 0x112233u);
    EXPECT_EQ(canvas.At(3, 0), 0x445566u);

    GdiBitmap empty;
    EXPECT_EQ(empty.ToPackedDib(24), nullptr);
    EXPECT_EQ(empty.ReadIntoPackedDib(dib.memory, false), 0);
    EXPECT_EQ(empty.CreateDibSection(4, 3, 16), nullptr);
}

TEST(GdiBitmap, StretchedDrawsUseTheirModeAndRestoreTheDcs)
{
    GdiBitmap source;
    Paint(source, 4, 4);
    GdiCanvas canvas(8, 8);
    // This mode differs from the two requested below, so one left behind would be noticed.
    SetStretchBltMode(canvas.dc(), BLACKONWHITE);
    const RECT destination{0, 0, 8, 8};
    ASSERT_TRUE(source.DrawStretched(canvas.dc(), &destination, nullptr, SRCCOPY, COLORONCOLOR));
    // Doubling maps canvas (x, y) to source (x / 2, y / 2), so (2, 5) comes from (1, 2).
    // COLORONCOLOR does not blend, which keeps the colours exact.
    EXPECT_EQ(canvas.At(7, 7), Gradient(3, 3));
    EXPECT_EQ(canvas.At(2, 5), Gradient(1, 2));
    EXPECT_EQ(GetStretchBltMode(canvas.dc()), BLACKONWHITE);

    // Equal sizes are a plain blit from the source rectangle.
    canvas.Clear(0);
    const RECT part{1, 1, 3, 3};
    ASSERT_TRUE(source.DrawStretched(canvas.dc(), &part, &part, SRCCOPY, HALFTONE));
    EXPECT_EQ(canvas.At(1, 1), Gradient(1, 1));
    EXPECT_EQ(canvas.At(3, 3), 0u);
    // Without rectangles the bitmap lands at the origin in its own size; stretched over the 8 x 8
    // canvas, (3, 3) would show source pixel (1, 1).
    ASSERT_TRUE(source.DrawStretched(canvas.dc(), nullptr, nullptr, SRCCOPY, HALFTONE));
    EXPECT_EQ(canvas.At(3, 3), Gradient(3, 3));

    GdiBitmap empty;
    EXPECT_FALSE(empty.DrawStretched(canvas.dc(), nullptr, nullptr, SRCCOPY, HALFTONE));
    EXPECT_FALSE(source.DrawStretched(nullptr, nullptr, nullptr, SRCCOPY, HALFTONE));
}

}  // namespace
