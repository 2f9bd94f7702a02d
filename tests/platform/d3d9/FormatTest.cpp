#include "platform/d3d9/format.h"

#include <gtest/gtest.h>

namespace tw::d3d9 {
namespace {

TEST(FormatTest, Dxt1ThreeColourModeHasTransparentBlack)
{
    // c0 <= c1 selects three colours and transparent; indices 0, 1, 2, 3 across the first row.
    const uint8_t block[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
    uint8_t pixels[4 * 4 * 4] = {};
    DecodeDxt(D3DFMT_DXT1, block, 4, 4, pixels);
    const uint8_t expected[4][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {128, 0, 128, 255}, {0, 0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(pixels[i * 4 + ch], expected[i][ch], 1) << "texel " << i << " channel " << ch;
}

TEST(FormatTest, Dxt5InterpolatesAlpha)
{
    // a0 = 255 > a1 = 0: index 2 is 6/7 of a0; the colour block is plain white.
    uint8_t block[16] = {255, 0, 2, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    uint8_t pixels[4 * 4 * 4] = {};
    DecodeDxt(D3DFMT_DXT5, block, 4, 4, pixels);
    EXPECT_EQ(pixels[3], 219);
    EXPECT_EQ(pixels[7], 255);
    EXPECT_EQ(pixels[0], 255);
}

TEST(FormatTest, PitchesAndRowsOfBlocks)
{
    struct Case {
        D3DFORMAT format;
        uint32_t width, height, pitch, rows;
    } cases[] = {{D3DFMT_A8R8G8B8, 10, 3, 40, 3}, {D3DFMT_R5G6B5, 10, 3, 20, 3}, {D3DFMT_A8, 10, 3, 10, 3},
                 {D3DFMT_DXT1, 10, 3, 24, 1}, {D3DFMT_DXT5, 2, 2, 16, 1}, {D3DFMT_DXT3, 16, 16, 64, 4}};
    for (const Case& c : cases) {
        const FormatInfo* info = FindFormat(c.format);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(RowPitch(*info, c.width), c.pitch) << c.format;
        EXPECT_EQ(RowCount(*info, c.height), c.rows) << c.format;
    }
}

}  // namespace
}  // namespace tw::d3d9
