/*
 * Checks the tiling patterns, the colour ramp and the image operations that textures are painted
 * with. Patterns() lists the pattern functions of u and v for the first two tests, which try them
 * as bare functions and as painted images whose opposite edges must meet. The later tests use
 * chosen points or tiny images whose results can be worked out by hand.
 */
#include "content/common/TexturePainter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

struct Pattern {
    const char* name;
    std::function<double(double, double)> value;
};

// Every pattern the painter offers, with whole cell counts.
std::vector<Pattern> Patterns()
{
    return {
        {"noise", [](double u, double v) { return TileNoise(u, v, 3, 5, 0.5, 2); }},
        {"turbulence", [](double u, double v) { return TileTurbulence(u, v, 5, 4, 0.6, 9); }},
        {"cells", [](double u, double v) { return TileCells(u, v, 6, 4).nearest; }},
        {"cell edges", [](double u, double v) { auto c = TileCells(u, v, 6, 4); return c.second - c.nearest; }},
        {"spots", [](double u, double v) { return Spots(u, v, 7, 0.3, 0.6, 3); }},
        {"stripes", [](double u, double v) { return Stripes(u + 0.1 * v, 5, 0.3, 0.1); }},
    };
}

TEST(TexturePainter, PatternsRepeatFromTileToTile)
{
    // A fixed seed gives the same points on each run; the range from -2 to 2 takes in negative
    // coordinates and several tiles.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> at(-2, 2);
    for (const Pattern& p : Patterns()) {
        for (int i = 0; i < 300; ++i) {
            const double u = at(random), v = at(random);
            const double here = p.value(u, v);
            ASSERT_NEAR(here, p.value(u + 1, v), 1e-9) << p.name;
            // Two tiles, because the slanted stripes need them: 5 stripes x 0.1 x 2 is one whole
            // stripe, while a single tile in v would shift them by half a stripe.
            ASSERT_NEAR(here, p.value(u, v - 2), 1e-9) << p.name;
        }
    }
}

// A painted tile has no seam: the step across its wrapped edge is no bigger than the steps inside it.
TEST(TexturePainter, PaintedTilesShowNoSeamAtTheirEdges)
{
    for (const Pattern& p : Patterns()) {
        if (std::string(p.name) == "cell edges" || std::string(p.name) == "stripes")
            continue;  // creased on purpose: their steps are sharp everywhere
        Image image(128, 128);
        Paint(image, [&](double u, double v) {
            const float x = float(p.value(u, v));
            return D3DXCOLOR(x, x, x, 1);
        });
        double inside = 0, across = 0;
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x + 1 < 128; ++x)
                inside = std::max(inside, double(std::fabs(image.At(x + 1, y).r - image.At(x, y).r)));
            across = std::max(across, double(std::fabs(image.At(0, y).r - image.At(127, y).r)));
            // The image is square, so y serves here as the column of the top and bottom edges.
            across = std::max(across, double(std::fabs(image.At(y, 0).r - image.At(y, 127).r)));
        }
        EXPECT_LE(across, inside * 1.05 + 1e-6) << p.name;
        // A flat image would pass the seam check with no steps at all.
        EXPECT_GT(inside, 0) << p.name << " paints something";
    }
}

TEST(TexturePainter, SeedsGiveIndependentFieldsAndTheSameSeedTheSameOne)
{
    int differ = 0;
    for (int i = 0; i < 100; ++i) {
        const double u = i * 0.0137, v = i * 0.0291;
        EXPECT_EQ(TileNoise(u, v, 4, 4, 0.5, 7), TileNoise(u, v, 4, 4, 0.5, 7));
        // Adds 1 where the two seeds differ visibly. Independent fields may still come close at
        // some points, so 60 of the 100 are enough.
        differ += std::fabs(TileNoise(u, v, 4, 4, 0.5, 7) - TileNoise(u, v, 4, 4, 0.5, 8)) > 0.05;
        EXPECT_LE(std::fabs(TileNoise(u, v, 4, 4, 0.5, 7)), 1.0);
        EXPECT_GE(TileTurbulence(u, v, 4, 4, 0.5, 7), 0.0);
    }
    EXPECT_GT(differ, 60);
}

TEST(TexturePainter, RampsHoldTheirEndsAndBlendBetweenStops)
{
    const D3DXCOLOR red(1, 0, 0, 1), blue(0, 0, 1, 1), white(1, 1, 1, 1);
    // Two stops at 0.5 make a hard change from blue to white. At 0.35, half way from 0.2 to 0.5,
    // red and blue are mixed evenly; at 0.75, half way from white to red, green has fallen to 0.5.
    auto ramp = [&](double t) { return Ramp({{0.2, red}, {0.5, blue}, {0.5, white}, {1, red}}, t); };
    EXPECT_EQ(ramp(-1), red);
    EXPECT_EQ(ramp(2), red);
    EXPECT_FLOAT_EQ(ramp(0.35).r, 0.5f);
    EXPECT_FLOAT_EQ(ramp(0.35).b, 0.5f);
    EXPECT_EQ(ramp(0.5), blue) << "the first of two stops at one place wins there";
    EXPECT_FLOAT_EQ(ramp(0.75).g, 0.5f);
    EXPECT_EQ(Ramp({}, 0.5), D3DXCOLOR(0, 0, 0, 0));
}

TEST(TexturePainter, StripesAndSpotsCoverWhatTheyAreAskedTo)
{
    double lit = 0;
    // The samples cover one tile evenly, so their mean is the lit share of a stripe, whatever the
    // number of stripes.
    for (int i = 0; i < 1000; ++i)
        lit += Stripes(i / 1000.0, 4, 0.25, 0.01);
    EXPECT_NEAR(lit / 1000, 0.25, 0.02);
    EXPECT_EQ(Spots(0.3, 0.4, 5, 0.3, 0, 1), 0) << "density 0: no spots";
    double covered = 0;
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 200; ++j)
            covered += Spots(i / 200.0, j / 200.0, 5, 0.25, 1, 1) > 0.5;
    // One spot of radius 0.25 (+-25 %) per cell: about pi x 0.2 squared of each cell.
    EXPECT_NEAR(covered / 40000, 0.14, 0.05);
}

TEST(TexturePainter, DilationFillsClearTexelsFromTheNearestSolidOnes)
{
    Image image(16, 8, D3DXCOLOR(0, 0, 0, 0));
    image.At(2, 4) = D3DXCOLOR(1, 0, 0, 1);
    image.At(11, 4) = D3DXCOLOR(0, 0, 1, 1);
    Image tiled = image;
    DilateColour(image, 0.5f, false);
    DilateColour(tiled, 0.5f, true);
    EXPECT_EQ(image.At(0, 0), D3DXCOLOR(1, 0, 0, 0)) << "colour taken, alpha kept";
    // The red texel is 3 columns and 3 rows away, the blue one 6 and 3.
    EXPECT_EQ(image.At(5, 7), D3DXCOLOR(1, 0, 0, 0));
    EXPECT_EQ(image.At(15, 0), D3DXCOLOR(0, 0, 1, 0));
    EXPECT_EQ(image.At(2, 4), D3DXCOLOR(1, 0, 0, 1));
    // Across the wrapped edge the red texel is nearer to the last column than the blue one.
    EXPECT_EQ(tiled.At(15, 4), D3DXCOLOR(1, 0, 0, 0));
    // Unwrapped, blue is 4 columns away and red 13; with wrapping red is only 3 away.
    EXPECT_EQ(image.At(15, 4), D3DXCOLOR(0, 0, 1, 0));
    Image empty(4, 4, D3DXCOLOR(0.5f, 0.5f, 0.5f, 0));
    DilateColour(empty, 0.5f, true);
    EXPECT_EQ(empty.At(1, 1), D3DXCOLOR(0.5f, 0.5f, 0.5f, 0)) << "nothing solid: nothing changes";
}

TEST(TexturePainter, WrappedLookupsAndFilteredSamples)
{
    Image image(4, 2);
    for (int x = 0; x < 4; ++x) {
        image.At(x, 0) = D3DXCOLOR(float(x), 0, 0, 1);
        image.At(x, 1) = D3DXCOLOR(float(x), 1, 0, 1);
    }
    EXPECT_EQ(image.Wrapped(-1, 0).r, 3);
    // Column 5 of 4 wraps to 1 and row 3 of 2 wraps to 1, the row painted with green 1.
    EXPECT_EQ(image.Wrapped(5, 3).g, 1);
    // Texel centres lie at half texels: u 0.5 is 2.0 texels across, between the centres at 1.5 and
    // 2.5, and v 0.25 is the centre of row 0.
    EXPECT_FLOAT_EQ(image.Sample(0.5f, 0.25f).r, 1.5f) << "half way between the centres of columns 1 and 2";
    EXPECT_FLOAT_EQ(image.Sample(0.5f, 0.5f).g, 0.5f);
    EXPECT_FLOAT_EQ(image.Sample(0.0f, 0.25f).r, 1.5f) << "column 3 and column 0 meet at the edge";
    Image premultiplied(1, 1, D3DXCOLOR(0.8f, 0.4f, 0.2f, 0.5f));
    Premultiply(premultiplied);
    // Each colour channel is multiplied by the alpha of 0.5, and alpha itself stays.
    EXPECT_EQ(premultiplied.At(0, 0), D3DXCOLOR(0.4f, 0.2f, 0.1f, 0.5f));
}

}  // namespace
