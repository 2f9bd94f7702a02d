// The System archive read back through the system's own readers: the images' sizes, formats, chains,
// premultiplied colour and empty cell borders, and the caustic frames' look, seam and loop.
#include "core/Blob.h"
#include "core/PackFile.h"
#include "render/TextureLoading.h"
#include "tests/render/RenderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace tw::test {
namespace {

// The shift picks the byte of an A8R8G8B8 texel: 24 alpha, 16 red, 8 green, 0 blue. For 0x80402010
// a shift of 16 gives 0x40, or 64.
int Channel(uint32_t texel, int shift) { return int(texel >> shift & 0xFF); }
int Alpha(uint32_t t) { return Channel(t, 24); }
int Red(uint32_t t) { return Channel(t, 16); }

// The info describes the image as it is stored in the archive, while the texels come from the
// texture made of it. An entry that can't be found leaves the info zeroed and the texels empty.
struct Texture {
    D3DXIMAGE_INFO info{};
    std::vector<uint32_t> texels;  // level 0, A8R8G8B8
};

class SystemArchiveTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        // A fatal failure here keeps the test body from running, so the tests can read from
        // system_ without checking that it opened.
        ASSERT_TRUE(system_.Open((std::string(TW_PROGRAM_DIR) + "/System.vmf").c_str(), PackFile::File, nullptr, true));
    }

    // The entry as the texture loader reads it; level 0 read back.
    static Texture Load(PackFile& archive, const char* name)
    {
        Texture out;
        const Blob* image = archive.ReadEntry(name);
        EXPECT_NE(image, nullptr) << name;
        if (!image)
            return out;
        EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(image->data, image->size, &out.info), D3D_OK) << name;
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(CreateTextureFromMemory(&texture, 0, 0, image, nullptr, 0, -1), D3D_OK) << name;
        if (texture) {
            // The texture must have as many levels as the file declares, so a chain cut short or
            // extended by the loader shows up here.
            EXPECT_EQ(texture->GetLevelCount(), out.info.MipLevels) << name;
            out.texels = ReadLevel(texture, 0);
            // The texture is only needed for the read-back. Its one reference is given up here,
            // and the copied texels outlive it.
            texture->Release();
        }
        return out;
    }

    // Frames of a nested caustic archive, red channel of level 0.
    std::vector<std::vector<int>> Frames(const char* name)
    {
        std::vector<std::vector<int>> frames;
        const Blob* bytes = system_.ReadEntry(name);
        EXPECT_NE(bytes, nullptr) << name;
        if (!bytes)
            return frames;
        // The nested archive works on a copy of the entry's bytes. The copy is declared before the
        // PackFile that points to it, so it is destroyed after it.
        Blob copy;
        copy.Assign(bytes->size, bytes->data);
        PackFile nested(&copy);
        EXPECT_TRUE(nested.IsOpen()) << name;
        // Entries are numbered from 1 up to and including Count(). The frames keep this order, and
        // the loop test takes it as the order they are played in.
        for (int i = 1; i <= nested.Count(); ++i) {
            const PackEntry* entry = nested.EntryAt(i);
            // The name is built with an explicit length from its field, not by searching for a
            // terminator.
            const std::string entryName(entry->name, PackFieldLength(entry->name));
            const Texture frame = Load(nested, entryName.c_str());
            EXPECT_EQ(frame.info.Width, 128u) << entryName;
            EXPECT_EQ(frame.info.Height, 128u) << entryName;
            EXPECT_EQ(frame.info.Format, D3DFMT_X8R8G8B8) << entryName;
            // 128 halves seven times down to 1, which makes eight levels with the full-size one.
            EXPECT_EQ(frame.info.MipLevels, 8u) << entryName << ": a full chain";
            std::vector<int> red;
            for (uint32_t t : frame.texels)
                red.push_back(Red(t));
            frames.push_back(std::move(red));
        }
        return frames;
    }

    PackFile system_;
};

TEST_F(SystemArchiveTest, ImagesHaveTheirSizesChainsAndEmptyCellBorders)
{
    struct Case {
        const char* name;
        UINT width, height;
        int cells;        // stacked vertically
        // Neighbouring cells share an edge in the image, so a clear border on both sides keeps
        // filtering from drawing one cell's colour into the next.
        int border;       // texels at each cell edge that must stay clear
        bool premultiplied;
        int minPeakAlpha; // every cell shows something
    };
    const Case cases[] = {
        {"PB.dds", 32, 32, 1, 2, true, 200},
        {"SB.dds", 64, 256, 4, 4, true, 200},
        {"NT.dds", 32, 128, 4, 3, true, 40},
        {"Food.dds", 32, 32, 1, 1, false, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Texture t = Load(system_, c.name);
        ASSERT_EQ(t.info.Width, c.width);
        ASSERT_EQ(t.info.Height, c.height);
        EXPECT_EQ(t.info.Format, D3DFMT_A8R8G8B8);
        // A full chain runs down from the longer side: 64 by 256 gives log2(256) + 1 = 9 levels.
        EXPECT_EQ(t.info.MipLevels, UINT(std::log2(std::max(c.width, c.height))) + 1);
        const int cellHeight = int(c.height) / c.cells;
        for (int cell = 0; cell < c.cells; ++cell) {
            int peak = 0;
            for (int y = 0; y < cellHeight; ++y)
                for (int x = 0; x < int(c.width); ++x) {
                    // The cells lie one below the other at full image width. In SB.dds the cells
                    // are 64 rows high, so cell 2, row 5, column 7 is texel (2 * 64 + 5) * 64 + 7
                    // = 8519.
                    const uint32_t texel = t.texels[size_t(cell * cellHeight + y) * c.width + size_t(x)];
                    // The border is measured from the edges of the cell, not of the image: with 4
                    // texels in a 64-texel cell, columns 0 to 3 and 60 to 63 count, and the same
                    // rows of each cell.
                    const bool edge = x < c.border || y < c.border || x >= int(c.width) - c.border ||
                                      y >= cellHeight - c.border;
                    if (edge) {
                        ASSERT_EQ(Alpha(texel), 0) << "cell " << cell << " at " << x << "," << y;
                    }
                    // Premultiplied colour can't exceed its alpha; the one step allowed above it
                    // covers rounding. The food image is left out because its clear texels carry
                    // colour.
                    if (c.premultiplied) {
                        for (int shift : {0, 8, 16})
                            ASSERT_LE(Channel(texel, shift), Alpha(texel) + 1) << "premultiplied at " << x << "," << y;
                    }
                    peak = std::max(peak, Alpha(texel));
                }
            // The peak is taken for each cell by itself, so an empty cell can't hide behind a
            // bright one in the same image.
            EXPECT_GE(peak, c.minPeakAlpha) << "cell " << cell;
        }
    }
}

TEST_F(SystemArchiveTest, BubblesAreARimAndAHighlightAroundAClearInside)
{
    struct Case {
        const char* name;
        // The top is the image row where the cell begins: 0 and 192 are the first and the last of
        // the four 64-row cells in SB.dds.
        int size, top;
        bool upsideDown;  // the stream's quads show the image's top row at their bottom
    };
    for (const Case& c : {Case{"PB.dds", 32, 0, true}, Case{"SB.dds", 64, 0, false}, Case{"SB.dds", 64, 192, false}}) {
        SCOPED_TRACE(c.name);
        const Texture t = Load(system_, c.name);
        const int half = c.size / 2;
        // The cell's size also serves as the row length, which holds because both images are
        // exactly one cell wide.
        auto at = [&](int x, int y) { return t.texels[size_t(c.top + y) * size_t(c.size) + size_t(x)]; };
        EXPECT_LT(Alpha(at(half, half)), 40) << "nearly clear inside";
        // Only the left half of the middle row is searched, from the cell's edge to its centre.
        int rim = 0;
        for (int x = 0; x < half; ++x)
            rim = std::max(rim, Alpha(at(x, half)));
        EXPECT_GT(rim, 140) << "a rim across the middle row";
        // The brightest texel is the highlight, up and to the left as the quad shows it.
        int best = -1, bx = 0, by = 0;
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x)
                if (Red(at(x, y)) > best) {
                    best = Red(at(x, y));
                    bx = x;
                    by = y;
                }
        EXPECT_GT(best, 220);
        EXPECT_LT(bx, half);
        // Row 0 is the top of the image. In the 32-texel image the highlight has to lie in rows 17
        // to 31 to count as upside down.
        EXPECT_EQ(by > half, c.upsideDown) << "highlight row " << by;
    }
}

TEST_F(SystemArchiveTest, FoodPelletIsSolidWithItsColourInTheClearTexels)
{
    const Texture t = Load(system_, "Food.dds");
    // Texel (16, 16) of the 32 by 32 image is its centre.
    EXPECT_EQ(Alpha(t.texels[16 * 32 + 16]), 255);
    const uint32_t corner = t.texels[0];
    EXPECT_EQ(Alpha(corner), 0);
    EXPECT_GT(Red(corner), 60) << "the pellet's colour reaches the clear corner, so filtering keeps the edge";
    EXPECT_GT(Red(corner), Channel(corner, 0)) << "warm, not black";
}

// Caustics as light refracted through a moving surface: dark cells crossed by thin bright
// filaments, a tile that repeats without a seam, a loop whose last frame leads into the first.
TEST_F(SystemArchiveTest, CausticFramesLookLikeCausticsTileAndLoop)
{
    const std::vector<std::vector<int>> additive = Frames("WS.vmf");
    const std::vector<std::vector<int>> multiplied = Frames("WS0.vmf");
    // Having at least 16 frames also keeps the mean over n - 1 steps and the comparison of the
    // last frame with the first meaningful.
    ASSERT_GE(additive.size(), 16u);
    ASSERT_EQ(multiplied.size(), additive.size());
    const size_t n = additive.size();
    // The average change per texel, in levels of 0 to 255. Both frames must have the same number
    // of texels, as the first one's size sets the loop.
    auto meanStep = [](const std::vector<int>& a, const std::vector<int>& b) {
        double sum = 0;
        for (size_t i = 0; i < a.size(); ++i)
            sum += std::abs(a[i] - b[i]);
        return sum / double(a.size());
    };

    for (size_t f = 0; f < n; ++f) {
        SCOPED_TRACE(f);
        // Sorting a copy gives the percentiles by index and leaves the frame in place for the seam
        // checks. Of 16384 texels, the median is at 8192, the 85th percentile at 13926 and the
        // 99th at 16220.
        std::vector<int> sorted = additive[f];
        std::sort(sorted.begin(), sorted.end());
        EXPECT_LT(sorted[sorted.size() / 2], 64) << "most of the floor lies in the darker cells";
        EXPECT_GT(sorted[sorted.size() * 99 / 100], 170) << "the filaments are bright";
        EXPECT_LT(sorted[sorted.size() * 85 / 100], 160) << "and thin";
        for (size_t i = 0; i < multiplied[f].size(); ++i) {
            ASSERT_GE(multiplied[f][i], 165);
            // The additive value is squeezed into the upper part of the range: 0 becomes 166 and
            // 255 becomes about 255, so the factor darkens the floor only a little. The tolerance
            // takes up rounding and compression of the range.
            ASSERT_NEAR(multiplied[f][i], 166 + additive[f][i] * 0.35, 2.5) << "the same pattern, as a factor";
        }
        // Across the tile's edges the pattern changes no more than between any neighbouring columns
        // or rows inside it.
        const std::vector<int>& p = additive[f];
        auto column = [&](int a, int b) {
            double sum = 0;
            for (int y = 0; y < 128; ++y)
                sum += std::abs(p[size_t(y) * 128 + size_t(a)] - p[size_t(y) * 128 + size_t(b)]);
            return sum / 128;
        };
        auto row = [&](int a, int b) {
            double sum = 0;
            for (int x = 0; x < 128; ++x)
                sum += std::abs(p[size_t(a) * 128 + size_t(x)] - p[size_t(b) * 128 + size_t(x)]);
            return sum / 128;
        };
        // The largest step between neighbours inside the tile is the limit for the step across its
        // edge, so the check adapts to how sharp each frame is.
        double columns = 0, rows = 0;
        for (int i = 0; i < 127; ++i) {
            columns = std::max(columns, column(i, i + 1));
            rows = std::max(rows, row(i, i + 1));
        }
        // Column 127 meets column 0 when the tile repeats, and likewise the rows.
        EXPECT_LE(column(127, 0), columns);
        EXPECT_LE(row(127, 0), rows);
    }
    double steps = 0, smallest = 1e9, largest = 0;
    // Only the n - 1 steps inside the sequence are measured here. The step from the last frame
    // back to the first is held against their mean below.
    for (size_t f = 0; f + 1 < n; ++f) {
        const double step = meanStep(additive[f], additive[f + 1]);
        steps += step;
        smallest = std::min(smallest, step);
        largest = std::max(largest, step);
    }
    const double mean = steps / double(n - 1);
    EXPECT_GT(smallest, 2.0) << "every frame moves on";
    EXPECT_LT(largest, 2.0 * mean) << "evenly";
    const double wrap = meanStep(additive[n - 1], additive[0]);
    EXPECT_GT(wrap, 0.5 * mean);
    EXPECT_LT(wrap, 1.5 * mean) << "the last frame leads into the first like any other step";
}

}  // namespace
}  // namespace tw::test
