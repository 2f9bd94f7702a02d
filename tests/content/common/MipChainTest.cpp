/*
 * Builds mip chains from small pictures and checks their sizes and how colour and alpha are
 * averaged for each AlphaUse. Cut-outs keep alpha at 0 or 1 and must hold their share of solid
 * texels as they shrink. Blended colour is averaged as it stands, straight colour by its alpha,
 * and opaque chains have alpha set to 1. Level 0 goes through the same treatment, so it can differ
 * from the picture passed in.
 */
#include "content/common/MipChain.h"

#include "content/common/TexturePainter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double SolidShare(const Image& image)
{
    double solid = 0;
    for (const D3DXCOLOR& c : image.Pixels())
        solid += c.a >= 0.5f;
    return solid / double(image.Pixels().size());
}

// Thin green blades on clear texels, as a grass texture is painted: empty texels are black.
Image Blades(int size)
{
    Image image(size, size);
    Paint(image, [](double u, double v) {
        // The sine sways the blades sideways by up to 0.03, so their edges cross the texel grid at
        // changing places.
        const double blade = Stripes(u + 0.03 * std::sin(9 * v), 7, 0.22, 0.02);
        return blade > 0.5 ? D3DXCOLOR(0.2f, 0.6f, 0.25f, 1) : D3DXCOLOR(0, 0, 0, 0);
    });
    return image;
}

TEST(MipChain, ChainsRunDownToOneTexelWhateverTheShape)
{
    struct Case {
        int w, h;
        size_t levels;
    };
    // The longer side sets the count: 64 x 16 runs 64, 32, 16, 8, 4, 2, 1, which is seven levels.
    // The shorter side waits at 1.
    const Case cases[] = {{256, 256, 9}, {64, 16, 7}, {8, 1, 4}, {1, 1, 1}, {1, 32, 6}};
    for (const Case& c : cases) {
        const std::vector<Image> chain = BuildMipChain(Image(c.w, c.h, D3DXCOLOR(1, 0, 0, 1)), AlphaUse::Opaque, false);
        ASSERT_EQ(chain.size(), c.levels) << c.w << "x" << c.h;
        EXPECT_EQ(chain.back().Width(), 1);
        EXPECT_EQ(chain.back().Height(), 1);
        for (size_t i = 1; i < chain.size(); ++i) {
            EXPECT_EQ(chain[i].Width(), std::max(1, chain[i - 1].Width() / 2));
            EXPECT_EQ(chain[i].Height(), std::max(1, chain[i - 1].Height() / 2));
        }
    }
    EXPECT_TRUE(BuildMipChain(Image(), AlphaUse::Opaque, false).empty());
}

TEST(MipChain, CutOutsStayBinaryKeepTheirCoverageAndCarryNoBlackIntoTheirEdges)
{
    const Image top = Blades(128);
    const double share = SolidShare(top);
    // A picture almost clear or almost solid would keep its share with no effort. These bounds
    // make sure the coverage check below has something to prove.
    ASSERT_GT(share, 0.1);
    ASSERT_LT(share, 0.4);
    const std::vector<Image> chain = BuildMipChain(top, AlphaUse::CutOut, true);
    ASSERT_EQ(chain.size(), 8u);
    for (size_t level = 0; level < chain.size(); ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        for (const D3DXCOLOR& c : chain[level].Pixels()) {
            ASSERT_TRUE(c.a == 0 || c.a == 1);
            // Every texel, clear or solid, holds the blades' green.
            ASSERT_NEAR(c.g, 0.6f, 0.01f);
            ASSERT_NEAR(c.r, 0.2f, 0.01f);
        }
        // Down to 4 x 4 the share of solid texels stays that of the full picture.
        if (chain[level].Width() >= 4) {
            EXPECT_NEAR(SolidShare(chain[level]), share, 0.07);
        }
    }
}

TEST(MipChain, BlendedLevelsAverageAsTheirColourIsBlended)
{
    // One solid white texel, one half-clear red and two clear black ones, so each way of averaging
    // gives a different result.
    Image top(2, 2);
    top.At(0, 0) = D3DXCOLOR(1, 1, 1, 1);
    top.At(1, 0) = D3DXCOLOR(0, 0, 0, 0);
    top.At(0, 1) = D3DXCOLOR(0.5f, 0, 0, 0.5f);
    top.At(1, 1) = D3DXCOLOR(0, 0, 0, 0);
    const std::vector<Image> chain = BuildMipChain(top, AlphaUse::Blended, false);
    ASSERT_EQ(chain.size(), 2u);
    const D3DXCOLOR& c = chain[1].At(0, 0);
    // Plain averages over four texels: red (1 + 0.5) / 4, green 1 / 4 and alpha (1 + 0.5) / 4.
    EXPECT_FLOAT_EQ(c.r, 0.375f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.a, 0.375f);
    // Straight colour is weighted by alpha: clear texels lend the level none of their colour.
    const std::vector<Image> straight = BuildMipChain(top, AlphaUse::Straight, false);
    // The weights are the alphas 1 and 0.5, so red is 1.25 / 1.5, about 0.83, where a plain
    // average would give 0.375. Alpha itself is still averaged plainly.
    EXPECT_FLOAT_EQ(straight[1].At(0, 0).r, (1 + 0.5f * 0.5f) / 1.5f);
    EXPECT_FLOAT_EQ(straight[1].At(0, 0).g, 1 / 1.5f);
    EXPECT_FLOAT_EQ(straight[1].At(0, 0).a, 0.375f);
    EXPECT_GT(straight[0].At(1, 0).r, 0.5f) << "clear texels take their neighbours' colour";
    const std::vector<Image> opaque = BuildMipChain(top, AlphaUse::Opaque, false);
    // This texel came in with alpha 0. Opaque chains overwrite it even in the top level.
    EXPECT_FLOAT_EQ(opaque[0].At(1, 0).a, 1);
    EXPECT_FLOAT_EQ(opaque[1].At(0, 0).a, 1);
}

}  // namespace
