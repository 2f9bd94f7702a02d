/*
 * Checks the memory layout that Allocate produces, which BMP and TGA files the loaders accept, and
 * how a block is drawn onto a GdiCanvas. Files are mostly built in memory from a spec and wrapped
 * in a Blob, and loaded pixels are compared with PixelValue at the same position. BlockPixel hides
 * the stored row order, so the same loops serve bottom-up and top-down blocks. Refused loads run
 * on an object that already holds an image, which has to survive them.
 */
#include "render/GdiBitmap.h"
#include "render/PackedDib.h"

#include "tests/render/GdiCanvas.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Callers pass a temporary string that is gone before the blob is read, so this depends on Assign
// taking a copy of the bytes.
std::unique_ptr<Blob> BlobOf(const std::string& bytes)
{
    auto blob = std::make_unique<Blob>();
    blob->Assign(DWORD(bytes.size()), bytes.data());
    return blob;
}

// Pixel (x, y from the top) of a 24- or 32-bit block as 0x00RRGGBB.
uint32_t BlockPixel(const PackedDib& dib, int x, int y)
{
    const BITMAPINFOHEADER* header = PackedDib::LockBlock(dib.memory);
    EXPECT_NE(header, nullptr);
    // The expectation above records a failure without leaving the function, so the return keeps a
    // null header from being used. 0xDEADBEEF has its top byte set and cannot equal a 24-bit
    // colour.
    if (!header)
        return 0xDEADBEEF;
    const int rows = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // With 4 rows stored bottom-up, y = 0 is stored row 3; with a negative height it is row 0.
    const int stored = header->biHeight < 0 ? y : rows - 1 - y;
    const auto* row = reinterpret_cast<const uint8_t*>(header) + PackedDib::PixelOffset(header->biBitCount) +
                      PackedDib::RowBytes(header->biWidth, header->biBitCount) * stored;
    uint32_t value = 0;
    // Three bytes are copied at both depths, which leaves the top byte 0 and drops the fourth byte
    // of a 32-bit pixel.
    std::memcpy(&value, row + x * (header->biBitCount / 8), 3);
    GlobalUnlock(dib.memory);
    return value;
}

TEST(PackedDib, AllocateLaysOutHeaderPaletteAndRows)
{
    // The palette field counts colours, and imageBytes includes the padding of rows to 4 bytes.
    // Three pixels at 24 bits are 9 bytes, stored as 12, so 2 rows take 24; nine pixels at 1 bit
    // need 2 bytes, stored as 4. A negative height counts by its magnitude.
    struct Case {
        int width, height, bits;
        size_t palette, imageBytes;
    } cases[] = {{3, 2, 24, 0, 24}, {3, -2, 32, 0, 24}, {5, 3, 8, 256, 24}, {9, 1, 1, 2, 4}, {7, 2, 4, 16, 8}};
    for (const Case& c : cases) {
        PackedDib dib(c.width, c.height, c.bits);
        ASSERT_NE(dib.memory, nullptr) << c.bits;
        // For 5 x 3 at 8 bits this is 40 + 1024 + 24 = 1088 bytes.
        EXPECT_EQ(GlobalSize(dib.memory), 40 + 4 * c.palette + c.imageBytes);
        const BITMAPINFOHEADER* h = PackedDib::LockBlock(dib.memory);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biWidth, c.width);
        EXPECT_EQ(h->biHeight, c.height);
        EXPECT_EQ(h->biPlanes, 1);
        EXPECT_EQ(h->biBitCount, c.bits);
        EXPECT_EQ(h->biCompression, DWORD(BI_RGB));
        EXPECT_EQ(h->biSizeImage, c.imageBytes);
        EXPECT_EQ(h->biXPelsPerMeter, 72);
        EXPECT_EQ(h->biYPelsPerMeter, 72);
        EXPECT_EQ(h->biClrUsed, c.palette);
        EXPECT_EQ(h->biClrImportant, 0u);
        GlobalUnlock(dib.memory);
        EXPECT_EQ(dib.width, c.width);
        EXPECT_EQ(dib.height, c.height);
        EXPECT_EQ(dib.bitsPerPixel, c.bits);
    }
    PackedDib dib(2, 2, 24);
    HGLOBAL kept = dib.memory;
    EXPECT_FALSE(dib.Allocate(2, 2, 16));
    EXPECT_FALSE(dib.Allocate(0, 2, 24));
    // This size would need 1.6 billion bytes.
    EXPECT_FALSE(dib.Allocate(20000, 20000, 32));
    EXPECT_EQ(dib.memory, kept) << "a refused size keeps the block";
    // Detach hands the block to the caller and clears the object, so the test has to free it;
    // GlobalFree returns null on success.
    HGLOBAL taken = dib.Detach();
    EXPECT_EQ(dib.memory, nullptr);
    EXPECT_EQ(dib.width, 0);
    EXPECT_EQ(GlobalFree(taken), nullptr);
}

TEST(PackedDib, LoadBmpTakesGoodFilesAndRejectsBadOnes)
{
    struct Case {
        const char* what;
        BmpSpec spec;
        bool good;
    };
    // Starts from a 3 x 2 image and applies the change of the case. Good cases keep that size,
    // apart from the sign of the height, because the loops below read 2 rows of 3 pixels.
    auto spec = [](auto change) {
        BmpSpec s;
        s.width = 3;
        s.height = 2;
        change(s);
        return s;
    };
    // Entry i has the value i in its three channels, so a colour gives away its palette index.
    std::vector<uint32_t> grey(256);
    for (uint32_t i = 0; i < 256; ++i)
        grey[i] = i * 0x010101;
    const Case cases[] = {
        {"24 bits, padded rows", spec([](BmpSpec&) {}), true},
        {"24 bits, top-down", spec([](BmpSpec& s) { s.height = -2; }), true},
        {"32 bits", spec([](BmpSpec& s) { s.bits = 32; }), true},
        {"8 bits, full palette", spec([&](BmpSpec& s) { s.bits = 8, s.palette = grey; }), true},
        {"8 bits, short palette",
         spec([&](BmpSpec& s) { s.bits = 8, s.coloursUsed = 5, s.palette.assign(grey.begin(), grey.begin() + 5); }),
         true},
        {"a 124-byte header", spec([](BmpSpec& s) { s.headerSize = 124; }), true},
        {"rows after a gap", spec([](BmpSpec& s) { s.gap = 6; }), true},
        {"offset field 0: rows after the palette", spec([](BmpSpec& s) { s.pixelOffset = 0; }), true},
        {"a colour table before 24-bit rows",
         spec([&](BmpSpec& s) { s.coloursUsed = 3, s.palette.assign(grey.begin(), grey.begin() + 3); }), true},
        {"not BM", spec([](BmpSpec& s) { s.type = "MB"; }), false},
        {"run-length 8", spec([](BmpSpec& s) { s.bits = 8, s.compression = 1; }), false},
        {"bit fields", spec([](BmpSpec& s) { s.bits = 32, s.compression = 3; }), false},
        {"16 bits", spec([](BmpSpec& s) { s.bits = 16, s.rows = std::string(16, '\0'); }), false},
        {"0 bits", spec([](BmpSpec& s) { s.bits = 0, s.rows = std::string(16, '\0'); }), false},
        {"no width", spec([](BmpSpec& s) { s.width = 0; }), false},
        {"negative width", spec([](BmpSpec& s) { s.width = -3, s.rows = std::string(24, '\0'); }), false},
        {"no height", spec([](BmpSpec& s) { s.height = 0; }), false},
        {"lowest height", spec([](BmpSpec& s) { s.height = INT32_MIN, s.rows = std::string(24, '\0'); }), false},
        {"wider than the limit", spec([](BmpSpec& s) { s.width = 40000, s.height = 1; }), false},
        {"more pixels than the limit",
         spec([](BmpSpec& s) { s.width = 30000, s.height = 30000, s.rows = std::string(64, '\0'); }), false},
        {"one byte of pixels short", spec([](BmpSpec& s) { s.cut = 1; }), false},
        {"info header cut off", spec([](BmpSpec& s) { s.rows = "x", s.cut = 30; }), false},
        {"a 12-byte header", spec([](BmpSpec& s) { s.headerSize = 12; }), false},
        {"a header larger than the file", spec([](BmpSpec& s) { s.headerSize = 0xFFFFFFF0u; }), false},
        {"more colours than the depth has", spec([&](BmpSpec& s) { s.bits = 8, s.coloursUsed = 257, s.palette = grey; }),
         false},
        {"a colour table beyond the file", spec([](BmpSpec& s) { s.coloursUsed = 0xFFFFFFFFu; }), false},
        {"an offset beyond the file", spec([](BmpSpec& s) { s.pixelOffset = 0x7FFFFFFF; }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = BlobOf(BmpFile(c.spec));
        // An earlier image stays when a load fails, and the failure is still reported.
        PackedDib dib(1, 1, 24);
        HGLOBAL earlier = dib.memory;
        // With no path given, the image comes from the blob.
        ASSERT_EQ(dib.LoadBmp(nullptr, 1, file.get()), c.good);
        if (!c.good) {
            EXPECT_EQ(dib.memory, earlier);
            EXPECT_EQ(dib.width, 1);
            continue;
        }
        EXPECT_EQ(dib.width, c.spec.width);
        EXPECT_EQ(dib.height, c.spec.height);
        EXPECT_EQ(dib.bitsPerPixel, c.spec.bits);
        if (c.spec.bits >= 24) {
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    EXPECT_EQ(BlockPixel(dib, x, y), PixelValue(x, y)) << x << "," << y;
        } else {
            const BITMAPINFOHEADER* h = PackedDib::LockBlock(dib.memory);
            ASSERT_NE(h, nullptr);
            // The block has room for 256 colours even when the file brings 5. Entry 4 is the last
            // of the short palette, and entry 255 shows what became of the places after it.
            const auto* palette = reinterpret_cast<const uint32_t*>(h + 1);
            EXPECT_EQ(palette[4], 0x040404u);
            EXPECT_EQ(palette[255], c.spec.palette.size() == 256 ? 0xFFFFFFu : 0u) << "missing entries are black";
            const auto* rows = reinterpret_cast<const uint8_t*>(palette + 256);
            // Three pixels at 8 bits take 4 bytes a row, so offset 4 + 2 is x = 2 of the second
            // stored row. As the top row, y = 0, it holds index 2; the bottom row would give 3.
            EXPECT_EQ(rows[4 + 2], 2) << "the top row comes last, index x + y";
            GlobalUnlock(dib.memory);
        }
    }
}

TEST(PackedDib, LoadBmpReadsFilesAndTgaTakesOnlyUncompressed32Bits)
{
    TempFolder folder;
    BmpSpec bmp;
    const std::string path = folder.Write("Fish/TW1.bmp", BmpFile(bmp));
    PackedDib dib;
    EXPECT_TRUE(dib.LoadBmp(path.c_str(), 2, nullptr));
    EXPECT_EQ(dib.width, 2);
    EXPECT_FALSE(dib.LoadBmp((folder / "missing.bmp").c_str(), 2, nullptr));
    EXPECT_FALSE(dib.LoadBmp(nullptr, 1, nullptr));
    // Neither the missing file nor the call without path and blob disturbed the image loaded
    // first.
    EXPECT_EQ(dib.width, 2);

    struct Case {
        const char* what;
        TgaSpec spec;
        bool good;
    } cases[] = {
        {"32 bits, bottom-up", {}, true},
        {"32 bits, origin at the top", {.topOrigin = true}, true},
        {"24 bits", {.bits = 24}, false},
        {"run-length", {.type = 10}, false},
        {"grey", {.type = 3, .bits = 8}, false},
        {"no width", {.width = 0}, false},
        {"pixels cut off", {.cut = 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = BlobOf(TgaFile(c.spec));
        PackedDib tga(1, 1, 24);
        ASSERT_EQ(tga.LoadTga(nullptr, 1, file.get()), c.good);
        if (!c.good) {
            EXPECT_EQ(tga.width, 1);
            continue;
        }
        EXPECT_EQ(tga.bitsPerPixel, 32);
        // A file with its origin at the top is turned over while loading, so both good cases end
        // with a positive height.
        EXPECT_GT(tga.height, 0) << "stored bottom-up";
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(BlockPixel(tga, x, y), PixelValue(x, y)) << x << "," << y;
    }
}

TEST(PackedDib, DrawsWholeImagesRectanglesAndStretches)
{
    BmpSpec spec;
    spec.width = 4;
    spec.height = 4;
    const auto file = BlobOf(BmpFile(spec));
    PackedDib dib;
    ASSERT_TRUE(dib.LoadBmp(nullptr, 1, file.get()));
    tw::test::GdiCanvas canvas(8, 8);
    // Offset (2, 1) puts image pixel (3, 3) at canvas (5, 4).
    dib.DrawAt(canvas.dc(), 2, 1);
    EXPECT_EQ(canvas.At(2, 1), PixelValue(0, 0));
    EXPECT_EQ(canvas.At(5, 4), PixelValue(3, 3));
    EXPECT_EQ(canvas.At(1, 1), 0u);

    // A source rectangle counts from the top, whichever way the rows are stored.
    for (int height : {4, -4}) {
        spec.height = height;
        const auto other = BlobOf(BmpFile(spec));
        ASSERT_TRUE(dib.LoadBmp(nullptr, 1, other.get()));
        canvas.Clear(0);
        // The rectangle covers columns 1 to 2 and rows 2 to 3, the lower half, so counting from
        // the wrong edge would fetch rows 0 and 1 instead.
        const RECT source{1, 2, 3, 4}, destination{0, 0, 2, 2};
        PackedDib::Draw(canvas.dc(), &destination, dib.memory, &source);
        EXPECT_EQ(canvas.At(0, 0), PixelValue(1, 2)) << height;
        EXPECT_EQ(canvas.At(1, 1), PixelValue(2, 3)) << height;
        EXPECT_EQ(canvas.At(2, 2), 0u);
    }

    // Stretched with HALFTONE; the DC's own mode comes back.
    SetStretchBltMode(canvas.dc(), COLORONCOLOR);
    canvas.Clear(0);
    // dib still holds the top-down image from the last round of the loop.
    const RECT twice{0, 0, 8, 8};
    PackedDib::Draw(canvas.dc(), &twice, dib.memory, nullptr);
    EXPECT_EQ(canvas.At(0, 0), PixelValue(0, 0));
    EXPECT_EQ(canvas.At(7, 7), PixelValue(3, 3));
    EXPECT_EQ(GetStretchBltMode(canvas.dc()), COLORONCOLOR);
    const RECT half{0, 0, 2, 2};
    PackedDib::Draw(canvas.dc(), &half, dib.memory, nullptr);
    // The average of pixels (0..1, 0..1): the channels grow by one per step in x and y.
    const uint32_t a = PixelValue(0, 0), d = PixelValue(1, 1);
    // A target pixel covers 2 x 2 source pixels. Because the channels grow evenly, the mean of the
    // four equals the mean of the two on the diagonal; a difference of 1 allows for rounding.
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(int((canvas.At(0, 0) >> shift) & 0xFF), int((((a >> shift) & 0xFF) + ((d >> shift) & 0xFF)) / 2), 1);

    // Nothing without a block or a destination, and nothing from a block that is not a whole image.
    canvas.Clear(0x123456);
    PackedDib::Draw(canvas.dc(), nullptr, dib.memory, nullptr);
    PackedDib::Draw(canvas.dc(), &twice, nullptr, nullptr);
    HGLOBAL scrap = GlobalAlloc(GMEM_MOVEABLE, 16);
    // A block of 16 bytes cannot hold even the 40-byte header, so Draw has to leave the canvas
    // alone. The block still belongs to the test, which frees it.
    PackedDib::Draw(canvas.dc(), &twice, scrap, nullptr);
    GlobalFree(scrap);
    EXPECT_EQ(canvas.At(3, 3), 0x123456u);
}

}  // namespace
