/*
 * Checks the software pixel path on plain byte buffers, with no device: 32-bit ARGB pixels are
 * written to a format and read back, keyed by colour, or resampled between sizes. Expected values
 * are either literals worked out by hand or, for the box filter, come from a slow reference
 * average in doubles. The tests share no state, and each one sizes its own buffers to match the
 * pitch and dimensions it passes.
 */
#include "platform/d3dx9/image_filter.h"
#include "platform/d3dx9/images.h"
#include "platform/d3dx9/pixel_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tw::d3dx;

namespace {

// Colours each format holds exactly, written and read back.
TEST(PixelFormats, RoundTripColoursTheyHoldExactly)
{
    struct Case {
        D3DFORMAT format;
        uint32_t in, out;
    };
    // Where out differs from in, the format lost something. X formats read alpha as 0xFF, one-bit
    // alpha splits between 0x7F and 0x80, and A8 returns black. In X4R4G4B4, red 0x34 rounds to
    // level 3 and returns as 0x33. In R5G6B5, red 0x84 is level 16, which widens to (16 << 3) |
    // (16 >> 2) = 0x84 again.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 0x80123456, 0x80123456}, {D3DFMT_X8R8G8B8, 0x80123456, 0xFF123456},
        {D3DFMT_R8G8B8, 0x00ABCDEF, 0xFFABCDEF},   {D3DFMT_A8B8G8R8, 0x11223344, 0x11223344},
        {D3DFMT_X8B8G8R8, 0x11223344, 0xFF223344}, {D3DFMT_R5G6B5, 0xFFFF00FF, 0xFFFF00FF},
        {D3DFMT_R5G6B5, 0xFF84FF00, 0xFF84FF00},   {D3DFMT_X1R5G5B5, 0x00FF0000, 0xFFFF0000},
        {D3DFMT_A1R5G5B5, 0x7F00FF00, 0x0000FF00}, {D3DFMT_A1R5G5B5, 0x80FFFFFF, 0xFFFFFFFF},
        {D3DFMT_A4R4G4B4, 0x88FF0011, 0x88FF0011}, {D3DFMT_X4R4G4B4, 0x1234CCDD, 0xFF33CCDD},
        {D3DFMT_R3G3B2, 0xFFFF00FF, 0xFFFF00FF},   {D3DFMT_A8, 0x7FABCDEF, 0x7F000000},
        {D3DFMT_L8, 0xFF808080, 0xFF808080},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> bits(16);
        ASSERT_TRUE(WritePixels(c.format, bits.data(), 16, 1, 1, 0, 0, 1, 1, &c.in, false)) << c.format;
        uint32_t back = 0;
        ASSERT_TRUE(ReadPixels(c.format, bits.data(), 16, 0, 0, 1, 1, &back));
        EXPECT_EQ(back, c.out) << "format " << c.format << std::hex << " in " << c.in;
    }
    uint32_t pixel = 0;
    BYTE bits[4] = {};
    // A depth-stencil format has no colour to convert, so the call must report failure.
    EXPECT_FALSE(ReadPixels(D3DFMT_D24S8, bits, 4, 0, 0, 1, 1, &pixel));
}

TEST(PixelFormats, RowSizesArePackedAndBlocksRoundUp)
{
    // Rows have no alignment padding: five 3-byte pixels take 15 bytes, not 16.
    EXPECT_EQ(PackedRowBytes(D3DFMT_R8G8B8, 5), 15u);
    EXPECT_EQ(PackedRowBytes(D3DFMT_R5G6B5, 3), 6u);
    EXPECT_EQ(PackedRowBytes(D3DFMT_DXT1, 1), 8u);
    // Five pixels span two 4-pixel blocks of 8 bytes each; DXT5 blocks take 16 bytes, so six
    // pixels need 32.
    EXPECT_EQ(PackedRowBytes(D3DFMT_DXT1, 5), 16u);
    EXPECT_EQ(PackedRowBytes(D3DFMT_DXT5, 6), 32u);
    EXPECT_EQ(PackedRowCount(D3DFMT_DXT3, 5), 2u);
    EXPECT_EQ(PackedLevelBytes(D3DFMT_DXT1, 2, 2), 8u);
    // A size of zero is the answer for a format that cannot be converted.
    EXPECT_EQ(PackedLevelBytes(D3DFMT_D24S8, 2, 2), 0u);
}

// A flat colour between two 5-bit levels: plain rounding gives one level everywhere, the dither mixes the
// two neighbours so the average comes out near the original.
TEST(PixelFormats, DitherKeepsTheAverageOfAColourBetweenLevels)
{
    const UINT side = 16;
    std::vector<uint32_t> flat(side * side, 0xFF868686u);
    double plainError = 0, ditherError = 0;
    // Red 0x86 is 134, and 134 * 31 / 255 = 16.3. Level 16 widens to 132 and level 17 to 140, so
    // plain rounding is off by 2, while 140 in about a quarter of the pixels brings the mean back
    // to 134.
    for (bool dither : {false, true}) {
        std::vector<BYTE> bits(side * side * 2);
        WritePixels(D3DFMT_R5G6B5, bits.data(), side * 2, side, side, 0, 0, side, side, flat.data(), dither);
        std::vector<uint32_t> back(flat.size());
        ReadPixels(D3DFMT_R5G6B5, bits.data(), side * 2, 0, 0, side, side, back.data());
        double sum = 0;
        for (uint32_t p : back)
            sum += (p >> 16) & 0xFF;
        (dither ? ditherError : plainError) = std::fabs(sum / back.size() - 0x86);
    }
    EXPECT_GT(plainError, 1.5);
    EXPECT_LT(ditherError, 0.6);
}

TEST(PixelFormats, BlockWritesKeepTheRestOfTheirBlocks)
{
    // An 8x4 DXT5 image: the left block white, the right one black; then a 2x2 write in the left block.
    std::vector<BYTE> bits(32);
    // Two DXT5 blocks fill the 32 bytes of bits; image holds the 32 pixels they decode to.
    std::vector<uint32_t> image(32);
    for (UINT i = 0; i < 32; ++i)
        image[i] = (i % 8) < 4 ? 0xFFFFFFFFu : 0xFF000000u;
    WritePixels(D3DFMT_DXT5, bits.data(), 32, 8, 4, 0, 0, 8, 4, image.data(), false);
    const uint32_t red[4] = {0x80FF0000u, 0x80FF0000u, 0x80FF0000u, 0x80FF0000u};
    // The 2x2 write at (1, 1) covers only part of a block, whose 16 pixels share their endpoints,
    // so the other 12 must be carried into the new encoding. White and red with two alphas still
    // fit one DXT5 block exactly.
    WritePixels(D3DFMT_DXT5, bits.data(), 32, 8, 4, 1, 1, 2, 2, red, false);
    std::vector<uint32_t> back(32);
    ReadPixels(D3DFMT_DXT5, bits.data(), 32, 0, 0, 8, 4, back.data());
    EXPECT_EQ(back[0], 0xFFFFFFFFu);
    EXPECT_EQ(back[8 + 1], 0x80FF0000u);
    EXPECT_EQ(back[16 + 2], 0x80FF0000u);
    EXPECT_EQ(back[3], 0xFFFFFFFFu);
    EXPECT_EQ(back[7], 0xFF000000u);
}

TEST(ColourKey, ComparesAllFourChannels)
{
    // The second pixel differs from the key only in alpha and the third by one step of green, so
    // both must survive.
    std::vector<uint32_t> pixels = {0xFF00FF00u, 0x8000FF00u, 0xFF00FE00u, 0x00000000u, 0xFF00FF00u};
    ApplyColourKey(pixels.data(), pixels.size(), 0xFF00FF00u);
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0, 0x8000FF00u, 0xFF00FE00u, 0, 0}));
    ApplyColourKey(pixels.data(), pixels.size(), 0);
    EXPECT_EQ(pixels[1], 0x8000FF00u);
}

// The average over the exact area each destination pixel covers, computed independently in doubles.
std::vector<uint32_t> ReferenceBox(const std::vector<uint32_t>& src, UINT sw, UINT sh, UINT dw, UINT dh)
{
    std::vector<uint32_t> out((size_t)dw * dh);
    for (UINT y = 0; y < dh; ++y)
        for (UINT x = 0; x < dw; ++x) {
            // Source span of the destination pixel. From 7 to 3 wide, pixel 1 covers 2.33 to 4.67:
            // two thirds of columns 2 and 4 and all of column 3.
            double x0 = (double)x * sw / dw, x1 = (double)(x + 1) * sw / dw;
            double y0 = (double)y * sh / dh, y1 = (double)(y + 1) * sh / dh;
            double sum[4] = {}, area = 0;
            for (UINT sy = 0; sy < sh; ++sy)
                for (UINT sx = 0; sx < sw; ++sx) {
                    // Both overlaps are clamped at zero before multiplying; two negative ones
                    // would otherwise give a pixel outside the area a positive weight.
                    double w = std::max(0.0, std::min(x1, sx + 1.0) - std::max(x0, (double)sx)) *
                               std::max(0.0, std::min(y1, sy + 1.0) - std::max(y0, (double)sy));
                    area += w;
                    for (int c = 0; c < 4; ++c)
                        sum[c] += w * ((src[(size_t)sy * sw + sx] >> (8 * c)) & 0xFF);
                }
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c)
                p |= (uint32_t)std::lround(sum[c] / area) << (8 * c);
            out[(size_t)y * dw + x] = p;
        }
    return out;
}

TEST(BoxFilter, EqualsTheAreaAverageAtAnyRatio)
{
    struct Case {
        UINT sw, sh, dw, dh;
    };
    // Covers whole and fractional shrinking, enlarging, a single row and a single source pixel.
    const Case cases[] = {{4, 4, 2, 2}, {7, 5, 3, 2}, {10, 3, 4, 3}, {3, 3, 5, 7}, {16, 1, 5, 1}, {1, 1, 3, 2}};
    for (const Case& c : cases) {
        std::vector<uint32_t> src((size_t)c.sw * c.sh);
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = (uint32_t)(i * 0x3B17C5A9u);
        std::vector<uint32_t> got((size_t)c.dw * c.dh);
        Resample(D3DX_FILTER_BOX | D3DX_FILTER_DITHER, src.data(), c.sw, c.sh, got.data(), c.dw, c.dh);
        std::vector<uint32_t> want = ReferenceBox(src, c.sw, c.sh, c.dw, c.dh);
        // One step per channel is allowed for differences in rounding.
        for (size_t i = 0; i < got.size(); ++i)
            for (int s = 0; s < 32; s += 8)
                EXPECT_NEAR((double)((got[i] >> s) & 0xFF), (double)((want[i] >> s) & 0xFF), 1.0)
                    << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " pixel " << i;
    }
}

TEST(NoFilter, CopiesToTheTopLeftAndPadsWithTransparentBlack)
{
    std::vector<uint32_t> src = {1, 2, 3, 4, 5, 6};  // 3 x 2
    // The filler makes any pixel that is left unwritten show up in the comparison.
    std::vector<uint32_t> larger(4 * 3, 0xDEADBEEFu);
    Resample(D3DX_FILTER_NONE, src.data(), 3, 2, larger.data(), 4, 3);
    EXPECT_EQ(larger, (std::vector<uint32_t>{1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0}));
    std::vector<uint32_t> smaller(2);
    Resample(D3DX_FILTER_NONE, src.data(), 3, 2, smaller.data(), 2, 1);
    EXPECT_EQ(smaller, (std::vector<uint32_t>{1, 2}));
}

}  // namespace
