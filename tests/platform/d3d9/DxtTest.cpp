/*
 * Checks the DXT codec on blocks small enough to work out by hand. Two tests decode fixed bytes
 * through DecodeDxt; the third encodes sixteen pixels, decodes them again and allows only the loss
 * that the format brings.
 */
#include "platform/d3d9/dxt.h"

#include <gtest/gtest.h>

namespace tw::d3d9 {
namespace {

TEST(DxtTest, Dxt1ThreeColourModeHasTransparentBlack)
{
    // c0 <= c1 selects three colours and transparent; indices 0, 1, 2, 3 across the first row.
    const uint8_t block[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
    uint8_t pixels[4 * 4 * 4] = {};
    DecodeDxt(D3DFMT_DXT1, block, 4, 4, pixels);
    // The bytes come out as B, G, R, A: c0 is 0x001F, so texel 0 is blue. Texel 2 is the midpoint
    // of the two, 127.5 a channel, and the tolerance of 1 admits either rounding.
    const uint8_t expected[4][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {128, 0, 128, 255}, {0, 0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(pixels[i * 4 + ch], expected[i][ch], 1) << "texel " << i << " channel " << ch;
}

TEST(DxtTest, Dxt5InterpolatesAlpha)
{
    // a0 = 255 > a1 = 0: index 2 is 6/7 of a0; the colour block is plain white.
    uint8_t block[16] = {255, 0, 2, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    uint8_t pixels[4 * 4 * 4] = {};
    DecodeDxt(D3DFMT_DXT5, block, 4, 4, pixels);
    // 6/7 of 255 is 218.57, rounded to 219. Texel 1 has index 0 and takes a0 itself.
    EXPECT_EQ(pixels[3], 219);
    EXPECT_EQ(pixels[7], 255);
    EXPECT_EQ(pixels[0], 255);
}

TEST(DxtTest, TwoColourBlocksSurviveEveryCodec)
{
    uint32_t pixels[16];
    // Pure red and pure blue survive the rounding to 5:6:5, so the comparison can be exact.
    for (int i = 0; i < 16; ++i)
        pixels[i] = (i * 5) % 3 ? 0xFFFF0000u : 0xFF0000FFu;
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
        BYTE block[16];
        EncodeDxtBlock(format, pixels, block);
        uint32_t back[16];
        DecodeDxtBlock(format, block, back);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(back[i], pixels[i]) << "format " << format << " pixel " << i;
    }
    // DXT1 keeps one-bit alpha as its transparent entry; DXT3 and DXT5 keep graded alpha.
    for (int i = 0; i < 16; ++i)
        pixels[i] = i < 8 ? 0x00000000u : 0xFF00FF00u;
    BYTE block[16];
    EncodeDxtBlock(D3DFMT_DXT1, pixels, block);
    uint32_t back[16];
    DecodeDxtBlock(D3DFMT_DXT1, block, back);
    EXPECT_EQ(back[0], 0u);
    EXPECT_EQ(back[15], 0xFF00FF00u);
    for (int i = 0; i < 16; ++i)
        pixels[i] = ((uint32_t)(i * 17) << 24) | 0xFFFFFF;
    EncodeDxtBlock(D3DFMT_DXT5, pixels, block);
    DecodeDxtBlock(D3DFMT_DXT5, block, back);
    // Eight levels from 0 to 255 lie 36.4 apart, so a value is at most about 18.2 from the
    // nearest.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR((double)(back[i] >> 24), i * 17.0, 19.0);
    EncodeDxtBlock(D3DFMT_DXT3, pixels, block);
    DecodeDxtBlock(D3DFMT_DXT3, block, back);
    // i * 17 repeats the nibble i, as 5 gives 0x55, so four bits hold it exactly.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(back[i] >> 24, (uint32_t)(i * 17));
}

}  // namespace
}  // namespace tw::d3d9
