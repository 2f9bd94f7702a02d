/*
 * Checks bitmaps, device contexts and the copying between them, and at the end the global memory
 * blocks. Most drawing tests fill a Canvas with known colours through SetDIBits, run one call, and
 * read the result back through GetDIBits as 32-bit rows with the top one first. A DIB with a
 * positive height stores its bottom row first and one with a negative height its top row, so the
 * tests work out row positions for both. Handles have owners and an order of release: a bitmap
 * leaves its DC before it is deleted.
 */
#include "platform/win/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A negative height makes the DIB top-down. The fields not set stay 0, which for an uncompressed
// DIB is valid and, for a paletted one, means the full number of colours.
BITMAPINFO Header(int width, int height, int bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD(bits);
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Rows are rounded up to a multiple of 4 bytes. Five pixels of 24 bits are 120 bits: (120 + 31) /
// 32 is 4 words, so 16 bytes with one of padding.
size_t RowBytes(int width, int bits) { return size_t((width * bits + 31) / 32 * 4); }

// The low bits / 8 bytes of a colour at p: B, G, R (and the fourth byte).
void Store(uint8_t* p, uint32_t colour, int bits) { std::memcpy(p, &colour, size_t(bits / 8)); }

// A distinct colour for every pixel, so a pixel out of place shows.
uint32_t Pattern(int x, int y) { return uint32_t(0x10 + x) | uint32_t(0x40 + y) << 8 | uint32_t((x * 7 + y * 3) & 0xFF) << 16; }

// A memory DC with a fresh compatible bitmap, deleted with the fixture.
struct Canvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    // The bitmap the DC held at first. It is kept so the destructor can put it back.
    HGDIOBJ previous;
    int width, height;

    Canvas(int w, int h) : bitmap(CreateCompatibleBitmap(nullptr, w, h)), width(w), height(h)
    {
        previous = SelectObject(dc, bitmap);
    }
    ~Canvas()
    {
        // The bitmap has to be out of the DC before DeleteObject, which refuses one that is still
        // selected.
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Every pixel, top row first, read as a 32-bit top-down DIB.
    std::vector<uint32_t> Pixels() const
    {
        std::vector<uint32_t> pixels(size_t(width) * height);
        BITMAPINFO info = Header(width, -height, 32);
        EXPECT_EQ(GetDIBits(dc, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS), height);
        return pixels;
    }
    // Reads the whole bitmap anew on each call, so the value is current even after a blit. The
    // fourth byte is masked off because it carries no colour.
    uint32_t At(int x, int y) const { return Pixels()[size_t(y) * width + x] & 0xFFFFFF; }
    // Sets each pixel from its position, with y counted from the top. The parameter is a plain
    // function pointer, so a lambda given here cannot capture anything.
    void Fill(uint32_t (*colour)(int, int)) const
    {
        std::vector<uint32_t> pixels(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[size_t(y) * width + x] = colour(x, y);
        BITMAPINFO info = Header(width, -height, 32);
        EXPECT_EQ(SetDIBits(dc, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS), height);
    }
};

TEST(Gdi, DibSectionsAreWrittenInPlaceEitherWayUp)
{
    struct Case {
        int bits;
        bool topDown;
    } cases[] = {{24, false}, {24, true}, {32, false}, {32, true}};
    // At 24 bits a row of 5 pixels takes 15 bytes and one of padding, so code that forgot the
    // rounding would slant the picture.
    const int w = 5, h = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << (c.topDown ? "top-down" : "bottom-up"));
        BITMAPINFO info = Header(w, c.topDown ? -h : h, c.bits);
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(section, nullptr);
        ASSERT_NE(bits, nullptr);
        const size_t stride = RowBytes(w, c.bits);
        for (size_t i = 0; i < stride * h; ++i)
            ASSERT_EQ(static_cast<uint8_t*>(bits)[i], 0) << "a new section is zero";
        // The owner writes rows in the layout the header gives: bottom row first when bottom-up.
        for (int y = 0; y < h; ++y) {
            // In a bottom-up section the top row is stored last: with 16-byte rows, y 0 starts at
            // byte 32 and y 2 at byte 0.
            uint8_t* row = static_cast<uint8_t*>(bits) + stride * size_t(c.topDown ? y : h - 1 - y);
            for (int x = 0; x < w; ++x)
                Store(row + x * (c.bits / 8), Pattern(x, y), c.bits);
        }
        DIBSECTION ds{};
        ASSERT_EQ(GetObjectA(section, sizeof ds, &ds), int(sizeof ds));
        // The section reports the very address it gave out, so writes through the pointer are
        // writes to the bitmap.
        EXPECT_EQ(ds.dsBm.bmBits, bits);
        EXPECT_EQ(ds.dsBm.bmWidth, w);
        EXPECT_EQ(ds.dsBm.bmHeight, h);
        EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bits);
        EXPECT_EQ(ds.dsBm.bmWidthBytes, LONG(stride));
        // The header keeps the sign of the height, while bmHeight above is positive for both
        // orders.
        EXPECT_EQ(ds.dsBmih.biHeight, info.bmiHeader.biHeight);

        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ stock = SelectObject(dc, section);
        Canvas canvas(w, h);
        // Copying to a canvas and reading it there checks the bytes through the drawing path, not
        // just through the memory they were written to.
        ASSERT_TRUE(BitBlt(canvas.dc, 0, 0, w, h, dc, 0, 0, SRCCOPY));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(canvas.At(x, y), Pattern(x, y)) << x << "," << y;
        // Drawing into the section shows in its memory at once.
        canvas.Fill([](int, int) { return 0x00A0B0C0u; });
        // Sets the second pixel of the top row. Its bytes follow one pixel's width into that row,
        // blue first: 0xC0, 0xB0, 0xA0.
        ASSERT_TRUE(BitBlt(dc, 1, 0, 1, 1, canvas.dc, 0, 0, SRCCOPY));
        const uint8_t* top = static_cast<uint8_t*>(bits) + stride * size_t(c.topDown ? 0 : h - 1);
        EXPECT_EQ(top[c.bits / 8 + 0], 0xC0);
        EXPECT_EQ(top[c.bits / 8 + 2], 0xA0);
        SelectObject(dc, stock);
        DeleteDC(dc);
        EXPECT_TRUE(DeleteObject(section));
    }
}

TEST(Gdi, SetAndGetDibitsRoundTripAcrossDepthsAndOrders)
{
    // An odd width gives 24-bit rows their padding.
    const int w = 7, h = 4;
    Canvas canvas(w, h);
    struct Layout {
        int bits;
        int height;
    } layouts[] = {{24, h}, {24, -h}, {32, h}, {32, -h}};
    for (const Layout& in : layouts) {
        // The filler stays in the padding bytes, so the round trip also shows that padding in the
        // source does not reach the pixels.
        std::vector<uint8_t> source(RowBytes(w, in.bits) * h, 0xEE);
        for (int y = 0; y < h; ++y) {
            // The place in memory of picture row y: with 4 rows bottom-up, the top row is stored
            // as row 3.
            const int stored = in.height > 0 ? h - 1 - y : y;
            for (int x = 0; x < w; ++x)
                Store(&source[RowBytes(w, in.bits) * stored + x * (in.bits / 8)], Pattern(x, y), in.bits);
        }
        BITMAPINFO info = Header(w, in.height, in.bits);
        ASSERT_EQ(SetDIBits(canvas.dc, canvas.bitmap, 0, h, source.data(), &info, DIB_RGB_COLORS), h);
        // Each input layout is read back in all four, which makes 16 pairs, among them changes of
        // depth and of row order at once.
        for (const Layout& out : layouts) {
            SCOPED_TRACE(testing::Message() << in.bits << "/" << in.height << " -> " << out.bits << "/" << out.height);
            // Filled with a value other than 0, so that padding the call left alone would be
            // noticed below.
            std::vector<uint8_t> read(RowBytes(w, out.bits) * h, 0xEE);
            BITMAPINFO back = Header(w, out.height, out.bits);
            ASSERT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, h, read.data(), &back, DIB_RGB_COLORS), h);
            for (int y = 0; y < h; ++y) {
                const uint8_t* row = &read[RowBytes(w, out.bits) * (out.height > 0 ? h - 1 - y : y)];
                for (int x = 0; x < w; ++x) {
                    uint32_t got = 0;
                    // Only three bytes are taken, so the comparison holds for both depths whatever
                    // the fourth byte of a 32-bit pixel is.
                    std::memcpy(&got, row + x * (out.bits / 8), 3);
                    ASSERT_EQ(got, Pattern(x, y)) << x << "," << y;
                }
                // At 24 bits the pixels end at byte 21 of a 24-byte row, which leaves three to
                // check. At 32 bits there are none and the loop does not run.
                for (size_t pad = size_t(w) * (out.bits / 8); pad < RowBytes(w, out.bits); ++pad)
                    ASSERT_EQ(row[pad], 0) << "padding is cleared";
            }
        }
    }
}

TEST(Gdi, ScanLineBandsCountFromTheBottomOfABottomUpDib)
{
    const int w = 2, h = 6;
    Canvas canvas(w, h);
    canvas.Fill([](int, int) { return 0u; });
    // Scan lines 1 and 2 of a bottom-up DIB are rows 4 and 3 from the top.
    std::vector<uint32_t> band = {0x111111, 0x111111, 0x222222, 0x222222};
    BITMAPINFO info = Header(w, h, 32);
    EXPECT_EQ(SetDIBits(canvas.dc, canvas.bitmap, 1, 2, band.data(), &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(canvas.At(0, 4), 0x111111u);
    EXPECT_EQ(canvas.At(1, 3), 0x222222u);
    EXPECT_EQ(canvas.At(0, 5), 0u);
    EXPECT_EQ(canvas.At(0, 2), 0u);
    // Lines past the DIB are cut; a start beyond it copies nothing.
    EXPECT_EQ(SetDIBits(canvas.dc, canvas.bitmap, 5, 9, band.data(), &info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(canvas.At(0, 0), 0x111111u);
    EXPECT_EQ(SetDIBits(canvas.dc, canvas.bitmap, 6, 1, band.data(), &info, DIB_RGB_COLORS), 0);

    std::vector<uint32_t> read(4, 0xFFFFFFFF);
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 1, 2, read.data(), &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(read[0] & 0xFFFFFF, 0x111111u);
    EXPECT_EQ(read[3] & 0xFFFFFF, 0x222222u);
}

TEST(Gdi, PalettedDibsAreReadThroughTheirPalette)
{
    // BITMAPINFO declares room for a single colour, so this struct lays a longer table straight
    // after the header and is passed through a cast.
    struct Paletted {
        BITMAPINFOHEADER header;
        RGBQUAD colours[4];
    } dib{};
    dib.header = Header(8, 1, 1).bmiHeader;
    // RGBQUAD holds blue, green, red in that order, so red has its 0xFF in the third byte and
    // reads back as 0xFF0000.
    dib.colours[0] = {0x00, 0x00, 0xFF, 0};  // red
    dib.colours[1] = {0xFF, 0x00, 0x00, 0};  // blue
    const uint8_t oneBit[4] = {0xA5, 0, 0, 0};  // 1 0 1 0 0 1 0 1, most significant bit first
    Canvas canvas(8, 1);
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(&dib);
    ASSERT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 8, 1, 0, 0, 0, 1, oneBit, info, DIB_RGB_COLORS), 1);
    // A set bit picks entry 1, blue, and a clear bit entry 0, red. The first bits, 1 and 0,
    // therefore give 0xFF and then 0xFF0000.
    const uint32_t expected[8] = {0xFF, 0xFF0000, 0xFF, 0xFF0000, 0xFF0000, 0xFF, 0xFF0000, 0xFF};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(canvas.At(x, 0), expected[x]) << x;

    // Indices past the colours in use read as black.
    dib.header = Header(4, 1, 8).bmiHeader;
    // With 0 here an 8-bit DIB would claim 256 colours, far more than the table holds. With 2, the
    // indices 3 and 200 lie outside it.
    dib.header.biClrUsed = 2;
    const uint8_t eightBit[4] = {1, 0, 3, 200};
    ASSERT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 4, 1, 0, 0, 0, 1, eightBit, info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(canvas.At(0, 0), 0x0000FFu);
    EXPECT_EQ(canvas.At(1, 0), 0xFF0000u);
    EXPECT_EQ(canvas.At(2, 0), 0u);
    EXPECT_EQ(canvas.At(3, 0), 0u);
}

TEST(Gdi, HeadersTheLayerDoesNotTakeAreRefused)
{
    // Each case breaks one rule of a header that is otherwise good. The last one would need 30000
    // x 30000 x 4 bytes, about 3.6 billion.
    struct Case {
        const char* what;
        void (*change)(BITMAPINFOHEADER&);
    } cases[] = {
        {"run-length compression", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }},
        {"two planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }},
        {"16 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 16; }},
        {"no width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
        {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -4; }},
        {"no height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
        {"lowest height", [](BITMAPINFOHEADER& h) { h.biHeight = INT32_MIN; }},
        {"a core header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
        {"too large", [](BITMAPINFOHEADER& h) { h.biWidth = h.biHeight = 30000; }},
    };
    std::vector<uint8_t> pixels(64, 0);
    Canvas canvas(4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BITMAPINFO info = Header(4, 4, 32);
        c.change(info.bmiHeader);
        // Starts as something other than null, so the check below proves that a refused call
        // clears the pointer.
        void* bits = &pixels;
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
        EXPECT_EQ(SetDIBits(canvas.dc, canvas.bitmap, 0, 4, pixels.data(), &info, DIB_RGB_COLORS), 0);
        EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 4, pixels.data(), &info, DIB_RGB_COLORS), 0);
        EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 4, 4, 0, 0, 0, 4, pixels.data(), &info, DIB_RGB_COLORS), 0);
        EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 2, 2, 0, 0, 4, 4, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY), 0);
    }
    // Paletted DIBs are read, never written.
    BITMAPINFO eight = Header(4, 4, 8);
    EXPECT_EQ(CreateDIBSection(nullptr, &eight, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
    // The same 8-bit format is accepted as a source in the palette test above; here it is the
    // target, and nothing is copied.
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 4, pixels.data(), &eight, DIB_RGB_COLORS), 0);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 0, 5), nullptr);
    // One row of 40000 pixels takes little memory, so this refusal comes from the length of the
    // side, not from the total size.
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 40000, 1), nullptr);
}

TEST(Gdi, BlitsClipToBothBitmapsAndCombineByTheirOperation)
{
    Canvas source(4, 4), dest(4, 4);
    source.Fill(Pattern);
    dest.Fill([](int, int) { return 0x00F0F0F0u; });
    // Half of the source rectangle lies left of the source, half of the destination below it.
    ASSERT_TRUE(BitBlt(dest.dc, 1, 2, 3, 3, source.dc, -1, 0, SRCCOPY));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool copied = x >= 2 && y >= 2;
            EXPECT_EQ(dest.At(x, y), copied ? Pattern(x - 2, y - 2) : 0xF0F0F0u) << x << "," << y;
        }

    // The operations work bit by bit on each channel. For SRCINVERT, 0x0F with 0x33 gives 0x3C,
    // 0x0F with 0x55 gives 0x5A and 0x33 with 0xFF gives 0xCC.
    struct Case {
        DWORD rop;
        uint32_t result;  // of source 0x0F0F33 over destination 0x3355FF
    } cases[] = {
        {SRCCOPY, 0x0F0F33},  {SRCAND, 0x030533},   {SRCPAINT, 0x3F5FFF},  {SRCINVERT, 0x3C5ACC},
        {NOTSRCCOPY, 0xF0F0CC}, {DSTINVERT, 0xCCAA00}, {BLACKNESS, 0x000000}, {WHITENESS, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        source.Fill([](int, int) { return 0x000F0F33u; });
        // Filled again for each operation, because the one before has overwritten it.
        dest.Fill([](int, int) { return 0x003355FFu; });
        ASSERT_TRUE(BitBlt(dest.dc, 0, 0, 4, 4, source.dc, 0, 0, c.rop)) << std::hex << c.rop;
        EXPECT_EQ(dest.At(3, 3), c.result) << std::hex << c.rop;
    }
    // Operations that need a brush come with brushes; those that read no source need no source DC.
    EXPECT_FALSE(BitBlt(dest.dc, 0, 0, 4, 4, source.dc, 0, 0, 0x00F00021u));
    // The pair shows the rule: BLACKNESS never looks at a source and works with a null DC, while
    // SRCCOPY needs one and fails.
    EXPECT_TRUE(BitBlt(dest.dc, 0, 0, 4, 4, nullptr, 0, 0, BLACKNESS));
    EXPECT_FALSE(BitBlt(dest.dc, 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(dest.dc, 0, 0, -4, 4, source.dc, 0, 0, SRCCOPY));
}

TEST(Gdi, ABlitWithinOneBitmapReadsTheSourceAsItWas)
{
    Canvas canvas(6, 1);
    canvas.Fill([](int x, int) { return uint32_t(x + 1); });
    // Source and target overlap by four pixels. Copying straight from left to right would read
    // pixels already overwritten and spread the first 1 over the whole row.
    ASSERT_TRUE(BitBlt(canvas.dc, 1, 0, 5, 1, canvas.dc, 0, 0, SRCCOPY));
    const uint32_t expected[6] = {1, 1, 2, 3, 4, 5};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(canvas.At(x, 0), expected[x]) << x;
    // The first three pixels are now 1, 1, 2. Each is doubled over the row, so the last pixel
    // shows the 2.
    ASSERT_TRUE(StretchBlt(canvas.dc, 0, 0, 6, 1, canvas.dc, 0, 0, 3, 1, SRCCOPY));
    EXPECT_EQ(canvas.At(5, 0), 2u);
}

TEST(Gdi, StretchModesShrinkAndEnlarge)
{
    // Two by two blocks of 0x10, 0x30 and 0x0F, 0xF0 in each channel, shrunk to one pixel each.
    Canvas source(4, 2), dest(2, 1);
    source.Fill([](int x, int y) -> uint32_t {
        static const uint32_t left[2][2] = {{0x101010, 0x303030}, {0x101010, 0x303030}};
        static const uint32_t right[2][2] = {{0x0F0F0F, 0xF0F0F0}, {0xF0F0F0, 0x0F0F0F}};
        // The left block differs by column only, the right one along its diagonal, so a mode that
        // looks at too few pixels gives a wrong colour.
        return x < 2 ? left[y][x] : right[y][x - 2];
    });
    EXPECT_EQ(GetStretchBltMode(dest.dc), BLACKONWHITE);
    // BLACKONWHITE joins the pixels with AND and WHITEONBLACK with OR: 0x10 and 0x30 give 0x10 and
    // 0x30, 0x0F and 0xF0 give 0 and 0xFF. HALFTONE averages: 0x10 and 0x30 make 0x20, and 0x0F
    // and 0xF0 make 127.5, which becomes 0x80.
    struct Case {
        int mode;
        uint32_t left, right;
    } cases[] = {
        {BLACKONWHITE, 0x101010, 0x000000},
        {WHITEONBLACK, 0x303030, 0xFFFFFF},
        {COLORONCOLOR, 0x303030, 0x0F0F0F},  // the pixel under each centre
        {HALFTONE, 0x202020, 0x808080},      // the average, rounded
    };
    int previous = BLACKONWHITE;
    for (const Case& c : cases) {
        // The call returns the mode it replaces, so each round also confirms that the previous one
        // took effect.
        EXPECT_EQ(SetStretchBltMode(dest.dc, c.mode), previous);
        previous = c.mode;
        ASSERT_TRUE(StretchBlt(dest.dc, 0, 0, 2, 1, source.dc, 0, 0, 4, 2, SRCCOPY));
        EXPECT_EQ(dest.At(0, 0), c.left) << c.mode;
        EXPECT_EQ(dest.At(1, 0), c.right) << c.mode;
    }
    // An unknown mode is refused with 0, which is not one of the modes.
    EXPECT_EQ(SetStretchBltMode(dest.dc, 7), 0);

    // Enlarging repeats pixels; averaging blends where a destination pixel straddles two.
    Canvas small(2, 1), wide(6, 1);
    small.Fill([](int x, int) { return x ? 0x000000u : 0xFFFFFFu; });
    SetStretchBltMode(wide.dc, COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(wide.dc, 0, 0, 6, 1, small.dc, 0, 0, 2, 1, SRCCOPY));
    const uint32_t nearest[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(wide.At(x, 0), nearest[x]) << x;
    Canvas four(4, 1);
    SetStretchBltMode(four.dc, HALFTONE);
    Canvas three(3, 1);
    three.Fill([](int x, int) { return x == 1 ? 0x000000u : 0xFFFFFFu; });
    ASSERT_TRUE(StretchBlt(four.dc, 0, 0, 4, 1, three.dc, 0, 0, 3, 1, SRCCOPY));
    // Destination pixel 1 covers a third of pixel 0 (white) and two thirds of pixel 1 (black).
    EXPECT_EQ(four.At(0, 0), 0xFFFFFFu);
    // A third of 0xFF is 0x55. Pixel 2 mirrors this one, with a third from the white pixel on the
    // right.
    EXPECT_EQ(four.At(1, 0), 0x555555u);
    EXPECT_EQ(four.At(2, 0), 0x555555u);
    EXPECT_EQ(four.At(3, 0), 0xFFFFFFu);

    // Only the part of the source that exists is drawn.
    wide.Fill([](int, int) { return 0x123456u; });
    // Three source columns from -1 to 1 cover six pixels, two each. Column -1 does not exist, so
    // pixels 0 and 1 keep their colour and pixel 2 is the first to show white.
    ASSERT_TRUE(StretchBlt(wide.dc, 0, 0, 6, 1, small.dc, -1, 0, 3, 1, SRCCOPY));
    EXPECT_EQ(wide.At(0, 0), 0x123456u);
    EXPECT_EQ(wide.At(2, 0), 0xFFFFFFu);
    // A source of no width has nothing to scale and is refused.
    EXPECT_FALSE(StretchBlt(wide.dc, 0, 0, 6, 1, small.dc, 0, 0, 0, 1, SRCCOPY));
}

TEST(Gdi, DibsDrawnToTheDeviceCountTheirSourceFromTheirBottom)
{
    // A bottom-up 2 x 4 DIB whose rows from the top are 1, 2, 3, 4.
    std::vector<uint32_t> dib = {4, 4, 3, 3, 2, 2, 1, 1};
    BITMAPINFO info = Header(2, 4, 32);
    Canvas canvas(2, 2);
    // Source y 1 from the bottom with a height of 2 is rows 3 and 2 from the bottom: 2 and 3 from the top.
    ASSERT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 2, 2, 0, 1, 0, 4, dib.data(), &info, DIB_RGB_COLORS), 4);
    // The canvas is still filled from the top: the upper of the two chosen rows, 2, lands on its
    // row 0.
    EXPECT_EQ(canvas.At(0, 0), 2u);
    EXPECT_EQ(canvas.At(1, 1), 3u);
    // With only scan lines 0 and 1 given (rows 4 and 3 from the top), row 2 stays as it was.
    canvas.Fill([](int, int) { return 9u; });
    // The result is the number of scan lines handed over, 2 here and 4 above, not the number of
    // rows drawn, which is 1 here.
    ASSERT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 2, 2, 0, 1, 0, 2, dib.data(), &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(canvas.At(0, 0), 9u);
    EXPECT_EQ(canvas.At(0, 1), 3u);

    // StretchDIBits halves the same rectangle under the DC's mode.
    Canvas one(1, 1);
    SetStretchBltMode(one.dc, HALFTONE);
    // The result counts the 2 lines of the source rectangle, not the 4 of the DIB.
    ASSERT_EQ(StretchDIBits(one.dc, 0, 0, 1, 1, 0, 1, 2, 2, dib.data(), &info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(one.At(0, 0), 3u) << "(2 + 3) / 2 rounded";
    // Source y 3 counted from the bottom of four rows is the top row, which holds 1.
    ASSERT_EQ(StretchDIBits(one.dc, 0, 0, 1, 1, 1, 3, 1, 1, dib.data(), &info, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(one.At(0, 0), 1u);
}

TEST(Gdi, BitmapsBelongToOneDcAtATime)
{
    HDC first = CreateCompatibleDC(nullptr), second = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 3, 2);
    // SelectObject returns what the DC held before: for a new memory DC, the stock bitmap of one
    // monochrome pixel checked below.
    HGDIOBJ stock = SelectObject(first, bitmap);
    ASSERT_NE(stock, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(stock, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // A compatible bitmap gives no address for its pixels, unlike a DIB section; they are reached
    // through calls such as GetDIBits.
    EXPECT_EQ(bm.bmBits, nullptr);
    // A buffer one byte short gets a result of 0, not a partly filled structure.
    EXPECT_EQ(GetObjectA(bitmap, sizeof bm - 1, &bm), 0);

    EXPECT_EQ(SelectObject(second, bitmap), nullptr) << "held by the first DC";
    EXPECT_FALSE(DeleteObject(bitmap)) << "still selected";
    // Putting the stock bitmap back frees the other one, so the second DC can take it in the next
    // line.
    EXPECT_EQ(SelectObject(first, stock), bitmap);
    EXPECT_NE(SelectObject(second, bitmap), nullptr);
    // The DC is deleted with the bitmap still selected. That ends the hold on it, so DeleteObject
    // succeeds further down.
    EXPECT_TRUE(DeleteDC(second));
    // The DC let go of the bitmap, which lives on.
    EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), int(sizeof bm));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap)) << "a stale handle";
    EXPECT_EQ(SelectObject(first, bitmap), nullptr);
    // Success is reported for a stock object although it is not destroyed.
    EXPECT_TRUE(DeleteObject(stock)) << "stock objects stay";
    EXPECT_FALSE(DeleteDC(second));
    EXPECT_TRUE(DeleteDC(first));

    // The screen DC holds no bitmap: it reads as black and ignores what is drawn into it.
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    Canvas canvas(2, 2);
    canvas.Fill([](int, int) { return 0x777777u; });
    // Starts from grey so that the black read from the screen DC shows as a change.
    EXPECT_TRUE(BitBlt(canvas.dc, 0, 0, 2, 2, screen, 0, 0, SRCCOPY));
    EXPECT_EQ(canvas.At(1, 1), 0u);
    EXPECT_TRUE(BitBlt(screen, 0, 0, 2, 2, canvas.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(SelectObject(screen, canvas.bitmap), nullptr);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

TEST(Gdi, CreateDibitmapSetsTheRowsItIsGiven)
{
    std::vector<uint8_t> rows(RowBytes(3, 24) * 2, 0);
    rows[0] = 0x11;                  // bottom row, first pixel, blue
    // A row of three 24-bit pixels is 9 bytes rounded up to 12. The top row comes second in this
    // bottom-up DIB, so its red byte is byte 14.
    rows[RowBytes(3, 24) + 2] = 0x22;  // top row, first pixel, red
    BITMAPINFO info = Header(3, 2, 24);
    HBITMAP bitmap = CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, rows.data(), &info, DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    std::vector<uint32_t> read(6);
    BITMAPINFO back = Header(3, -2, 32);
    ASSERT_EQ(GetDIBits(nullptr, bitmap, 0, 2, read.data(), &back, DIB_RGB_COLORS), 2);
    // Compared without a mask, so the fourth byte has to read back as 0 as well. The rows are now
    // top first, and index 3 starts the bottom one.
    EXPECT_EQ(read[0], 0x220000u);
    EXPECT_EQ(read[3], 0x000011u);
    DeleteObject(bitmap);
}

TEST(GlobalMemory, MovableBlocksLockAndCountTheirLocks)
{
    // GHND asks for a movable block filled with zeros. Its handle is not its address, so the bytes
    // are reached through GlobalLock.
    HGLOBAL movable = GlobalAlloc(GHND, 10);
    ASSERT_NE(movable, nullptr);
    EXPECT_EQ(GlobalSize(movable), 10u);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(movable));
    ASSERT_NE(bytes, nullptr);
    EXPECT_NE(static_cast<void*>(bytes), static_cast<void*>(movable));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(bytes[i], 0);
    // A second lock gives the same address and raises the count to 2, so two unlocks are needed.
    EXPECT_EQ(GlobalLock(movable), bytes);
    EXPECT_TRUE(GlobalUnlock(movable));
    // The result says whether the block is still locked. The last unlock therefore returns false,
    // and only GetLastError with ERROR_SUCCESS tells this from a failure.
    EXPECT_FALSE(GlobalUnlock(movable));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(GlobalFree(movable), nullptr);
    EXPECT_EQ(GlobalLock(movable), nullptr);
    EXPECT_EQ(GlobalSize(movable), 0u);
    // GlobalFree returns null when it succeeds and the handle itself when it fails, here because
    // the block is already freed.
    EXPECT_EQ(GlobalFree(movable), movable);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    HGLOBAL fixed = GlobalAlloc(GPTR, 4);
    ASSERT_NE(fixed, nullptr);
    // A fixed block works the other way: its handle is the address, and locking just returns it.
    EXPECT_EQ(GlobalLock(fixed), static_cast<void*>(fixed));
    EXPECT_EQ(GlobalFree(fixed), nullptr);
    // A request for 2^31 bytes is refused with null.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_T(1) << 31), nullptr);
    // An empty movable block still has a handle to free, but no memory to lock.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    EXPECT_EQ(GlobalLock(empty), nullptr);
    EXPECT_EQ(GlobalFree(empty), nullptr);
}

}  // namespace
