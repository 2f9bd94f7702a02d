/*
 * Checks the image decoder against files built in memory by the ImageWriters functions. Fixtures
 * pairs each file kind with a writer, a function giving the pixels to expect and the format to be
 * reported, and three parameterised tests put those records through plain decoding, truncation and
 * byte damage. The remaining tests patch size fields in headers, walk DDS mip chains, and ask the
 * D3DX info functions about files on disk and in memory. Pixels are 32-bit values with alpha in
 * the top byte, then red, green and blue, so source and decoded pictures can be compared value by
 * value.
 */
#include "ImageWriters.h"

#include "platform/d3dx9/image_decode.h"
#include "platform/d3dx9/pixel_format.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <functional>
#include <ostream>

using namespace tw::d3dx;

namespace {

// The low byte, blue, stands for the grey level because the grey branches of WriteTga, WritePng
// and WriteJpeg store that byte. 0x00123456 becomes 0xFF565656.
Pixels Grey(Pixels p)
{
    for (uint32_t& v : p)
        v = 0xFF000000u | (v & 0xFF) * 0x010101u;
    return p;
}

// Expected result for a 32-bit BMP: WriteBmp stores the alpha byte, but the file is reported as
// X8R8G8B8, so decoded pixels must come back with alpha 255.
Pixels Opaque(Pixels p)
{
    for (uint32_t& v : p)
        v |= 0xFF000000u;
    return p;
}

// What a 5-bit channel store gives back: each channel cut to 5 bits and widened again to the nearest.
Pixels Through555(Pixels p, bool alphaBit)
{
    for (uint32_t& v : p) {
        // One alpha bit keeps only which half of the range alpha was in: 127 gives 0 and 128 gives
        // 255. Without an alpha bit the pixel is opaque. To555 in the writers uses the same
        // threshold.
        uint32_t out = alphaBit ? ((v >> 24) >= 128 ? 0xFF000000u : 0u) : 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            uint32_t c = (v >> (shift + 3)) & 31;
            // Adding 15, half of 31 rounded down, makes the integer division round to nearest: 16
            // gives 4095 / 31 = 132, where plain truncation would give 131. The ends stay exact, 0
            // to 0 and 31 to 255.
            out |= ((c * 255 + 15) / 31) << shift;
        }
        v = out;
    }
    return p;
}

// One file kind under test. The write function gets only the pixels, so the picture size is stated
// twice, here and inside the lambda, and the two must agree.
struct Fixture {
    const char* name;
    int width, height;
    std::function<Bytes(const Pixels&)> write;
    // Turns the source picture into what a decoder should return, so that losses of the file
    // format itself are not counted as decoder errors.
    std::function<Pixels(const Pixels&)> expect;
    D3DXIMAGE_FILEFORMAT file;
    // The format named in the image info, which can differ from that of the decoded pixels: an L8
    // or R8G8B8 file still decodes to A8R8G8B8.
    D3DFORMAT reported;
    // Zero makes SourceOf use a smooth gradient instead of a pattern, as the JPEG records do. For
    // BMP files of 8 bits or fewer it must not exceed 2 to the power of the bit depth, or WriteBmp
    // throws.
    int colours;     // distinct colours of the source picture
    bool alpha;      // the source picture carries alpha
    int tolerance;   // per channel, for lossy files
};

// Test lists name each case by its file kind rather than by the bytes of the record.
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

Pixels Same(const Pixels& p) { return p; }

// When adding a record, repeat its width and height in the lambda. SourceOf sizes the picture from
// the fields while the writer indexes it by the literals, so a larger literal would read past the
// end of the pixels.
std::vector<Fixture> Fixtures()
{
    return {
        {"bmp1", 13, 7, [](const Pixels& p) { return WriteBmp(p, 13, 7, 1, false); }, Same, D3DXIFF_BMP, D3DFMT_X8R8G8B8, 2, false, 0},
        {"bmp4", 9, 5, [](const Pixels& p) { return WriteBmp(p, 9, 5, 4, true); }, Same, D3DXIFF_BMP, D3DFMT_X8R8G8B8, 16, false, 0},
        {"bmp8", 17, 6, [](const Pixels& p) { return WriteBmp(p, 17, 6, 8, false); }, Same, D3DXIFF_BMP, D3DFMT_X8R8G8B8, 200, false, 0},
        {"bmp16", 7, 3, [](const Pixels& p) { return WriteBmp(p, 7, 3, 16, false); }, [](const Pixels& p) { return Through555(p, false); }, D3DXIFF_BMP, D3DFMT_X1R5G5B5, 50, false, 0},
        {"bmp24", 11, 4, [](const Pixels& p) { return WriteBmp(p, 11, 4, 24, false); }, Same, D3DXIFF_BMP, D3DFMT_R8G8B8, 50, false, 0},
        {"bmp24down", 11, 4, [](const Pixels& p) { return WriteBmp(p, 11, 4, 24, true); }, Same, D3DXIFF_BMP, D3DFMT_R8G8B8, 50, false, 0},
        {"bmp32", 5, 6, [](const Pixels& p) { return WriteBmp(p, 5, 6, 32, true); }, Opaque, D3DXIFF_BMP, D3DFMT_X8R8G8B8, 50, true, 0},
        {"tga24", 10, 3, [](const Pixels& p) { return WriteTga(p, 10, 3, TgaKind::TrueColour, 24, 0, false, false, false); }, Same, D3DXIFF_TGA, D3DFMT_R8G8B8, 50, false, 0},
        {"tga32top", 6, 5, [](const Pixels& p) { return WriteTga(p, 6, 5, TgaKind::TrueColour, 32, 8, false, true, false); }, Same, D3DXIFF_TGA, D3DFMT_A8R8G8B8, 50, true, 0},
        {"tga32rle", 40, 9, [](const Pixels& p) { return WriteTga(p, 40, 9, TgaKind::TrueColour, 32, 8, true, false, false); }, Same, D3DXIFF_TGA, D3DFMT_A8R8G8B8, 3, true, 0},
        {"tga16rle", 33, 4, [](const Pixels& p) { return WriteTga(p, 33, 4, TgaKind::TrueColour, 16, 1, true, true, true); }, [](const Pixels& p) { return Through555(p, true); }, D3DXIFF_TGA, D3DFMT_A1R5G5B5, 4, true, 0},
        {"tgamapped", 12, 7, [](const Pixels& p) { return WriteTga(p, 12, 7, TgaKind::Mapped, 8, 0, false, false, true); }, Same, D3DXIFF_TGA, D3DFMT_X8R8G8B8, 30, false, 0},
        {"tgamappedrle", 12, 7, [](const Pixels& p) { return WriteTga(p, 12, 7, TgaKind::Mapped, 8, 8, true, true, false); }, Same, D3DXIFF_TGA, D3DFMT_A8R8G8B8, 5, true, 0},
        {"tgagrey", 8, 8, [](const Pixels& p) { return WriteTga(Grey(p), 8, 8, TgaKind::Grey, 8, 0, true, false, false); }, Grey, D3DXIFF_TGA, D3DFMT_L8, 9, false, 0},
        {"pngrgb", 15, 9, [](const Pixels& p) { return WritePng(p, 15, 9, PNG_COLOR_TYPE_RGB, 8); }, Same, D3DXIFF_PNG, D3DFMT_X8R8G8B8, 60, false, 0},
        {"pngrgba", 15, 9, [](const Pixels& p) { return WritePng(p, 15, 9, PNG_COLOR_TYPE_RGBA, 8); }, Same, D3DXIFF_PNG, D3DFMT_A8R8G8B8, 60, true, 0},
        {"pngrgba16", 4, 9, [](const Pixels& p) { return WritePng(p, 4, 9, PNG_COLOR_TYPE_RGBA, 16); }, Same, D3DXIFF_PNG, D3DFMT_A8R8G8B8, 60, true, 0},
        {"pnggrey", 7, 7, [](const Pixels& p) { return WritePng(Grey(p), 7, 7, PNG_COLOR_TYPE_GRAY, 8); }, Grey, D3DXIFF_PNG, D3DFMT_L8, 60, false, 0},
        {"pngpalette", 9, 9, [](const Pixels& p) { return WritePng(p, 9, 9, PNG_COLOR_TYPE_PALETTE, 8); }, Same, D3DXIFF_PNG, D3DFMT_A8R8G8B8, 20, true, 0},
        {"jpeg", 32, 24, [](const Pixels& p) { return WriteJpeg(p, 32, 24, 100, JpegColour::Rgb); }, Same, D3DXIFF_JPG, D3DFMT_X8R8G8B8, 0, false, 6},
        {"jpeggrey", 32, 24, [](const Pixels& p) { return WriteJpeg(Grey(p), 32, 24, 100, JpegColour::Grey); }, Grey, D3DXIFF_JPG, D3DFMT_X8R8G8B8, 0, false, 3},
        {"jpegcmyk", 16, 16, [](const Pixels& p) { return WriteJpeg(p, 16, 16, 100, JpegColour::Cmyk); }, Same, D3DXIFF_JPG, D3DFMT_X8R8G8B8, 0, false, 6},
    };
}

// Hard colour edges suit the lossless kinds, while the JPEG kinds need a gradient to stay within
// their small tolerances. The gradient is opaque, so the alpha field has no effect when colours is
// 0.
Pixels SourceOf(const Fixture& f)
{
    return f.colours ? PatternPixels(f.width, f.height, f.colours, f.alpha) : GradientPixels(f.width, f.height);
}

// Reports the single worst channel difference rather than one failure per pixel. The actual buffer
// must hold at least as many pixels as expected, row after row without padding, since it is walked
// with one running index.
void ExpectPixelsNear(const Pixels& expected, const uint32_t* actual, int tolerance, const char* name)
{
    int worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            // The casts to int let the difference go negative before abs; in unsigned arithmetic 3
            // - 5 would wrap to a huge value.
            int d = std::abs((int)((expected[i] >> shift) & 0xFF) - (int)((actual[i] >> shift) & 0xFF));
            if (d > worst) {
                worst = d;
                worstAt = i;
            }
        }
    EXPECT_LE(worst, tolerance) << name << " pixel " << worstAt << ": expected " << std::hex << expected[worstAt]
                                << " got " << actual[worstAt];
}

class ImageFixtureTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(ImageFixtureTest, DecodesWhatWasWritten)
{
    const Fixture& f = GetParam();
    Pixels source = SourceOf(f);
    Bytes file = f.write(source);
    DecodedImage image;
    // The third argument selects a header-only decode; false asks for the pixels too. The
    // assertion stops the test here because the later checks read the decoded image.
    ASSERT_EQ(DecodeImage(reinterpret_cast<const BYTE*>(file.data()), file.size(), false, image), S_OK);
    EXPECT_EQ(image.info.Width, (UINT)f.width);
    EXPECT_EQ(image.info.Height, (UINT)f.height);
    EXPECT_EQ(image.info.ImageFileFormat, f.file);
    EXPECT_EQ(image.info.Format, f.reported);
    EXPECT_EQ(image.info.MipLevels, 1u);
    ASSERT_EQ(image.levels.size(), 1u);
    // Must hold before the bits are viewed as 32-bit values below: these file kinds are all
    // delivered as A8R8G8B8 whatever format the info reports.
    ASSERT_EQ(image.pixelFormat, D3DFMT_A8R8G8B8);
    ExpectPixelsNear(f.expect(source), reinterpret_cast<const uint32_t*>(image.levels[0].bits.data()), f.tolerance,
                     f.name);

    // A header-only decode has to give the same size but leave the levels empty.
    DecodedImage header;
    ASSERT_EQ(DecodeImage(reinterpret_cast<const BYTE*>(file.data()), file.size(), true, header), S_OK);
    EXPECT_EQ(header.info.Width, (UINT)f.width);
    EXPECT_TRUE(header.levels.empty());
}

TEST_P(ImageFixtureTest, RefusesTruncatedFiles)
{
    const Fixture& f = GetParam();
    Bytes file = f.write(SourceOf(f));
    // Cuts inside the header and inside the pixel data; each must be refused, never read past.
    for (size_t keep : {size_t(0), size_t(1), size_t(8), size_t(18), file.size() / 4, file.size() / 2,
                        file.size() * 3 / 4, file.size() - 16}) {
        // Skips cuts that would not shorten the file. It also covers a file under 16 bytes, where
        // size - 16 wraps round to a huge unsigned value.
        if (keep >= file.size())
            continue;
        // Copying into a vector of exactly the kept length puts the end of the buffer at the cut,
        // so a read beyond it cannot quietly find the rest of the file.
        std::vector<BYTE> cut(file.begin(), file.begin() + (ptrdiff_t)keep);
        DecodedImage image;
        EXPECT_NE(DecodeImage(cut.data(), cut.size(), false, image), S_OK) << f.name << " cut to " << keep;
    }
}

// Damaged files may decode or be refused; either is accepted. What is checked is that the decoder
// returns at all and that a reported success comes with a buffer big enough for the size it
// claims.
TEST_P(ImageFixtureTest, SurvivesCorruptBytes)
{
    const Fixture& f = GetParam();
    Bytes file = f.write(SourceOf(f));
    // A fixed seed gives the same damage on every run, so a failure can be reproduced.
    uint32_t state = 12345;
    for (int round = 0; round < 200; ++round) {
        // Each round starts from the intact file, so damage does not pile up, while the random
        // state carries on and gives new positions.
        std::vector<BYTE> bad(file.begin(), file.end());
        for (int k = 0; k < 4; ++k) {
            state = state * 1103515245u + 12345u;
            // The range of positions grows with the round, from the first 96 bytes in round 0 to
            // 96 + 199 * 8 = 1688 in the last, capped at the file size. Headers are therefore hit
            // most densely. The low 8 bits of the state are dropped because they repeat with a
            // short period in this kind of generator.
            size_t at = (state >> 8) % std::min(bad.size(), size_t(96) + (size_t)round * 8);
            bad[at] = (BYTE)(state >> 24);
        }
        DecodedImage image;
        if (DecodeImage(bad.data(), bad.size(), false, image) == S_OK) {
            ASSERT_EQ(image.levels.size(), 1u);
            // Widening to size_t before multiplying keeps a large damaged width and height from
            // overflowing 32 bits, which would make the check pass too easily.
            EXPECT_GE(image.levels[0].bits.size(), (size_t)image.info.Width * image.info.Height * 4);
        }
    }
}

// The record name becomes part of the test name, so it must be unique and made of characters
// GoogleTest accepts, which is why names such as bmp24down have no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Formats, ImageFixtureTest, ::testing::ValuesIn(Fixtures()),
                         [](const auto& info) { return std::string(info.param.name); });

// Headers that claim impossible sizes are refused from the header alone.
TEST(ImageHeaders, RefuseZeroNegativeAndHugeSizes)
{
    Pixels one = PatternPixels(4, 4, 4, false);
    struct Case {
        const char* name;
        Bytes file;
        // Byte offset of the patched field. BMP has width at 18 and height at 22, TGA width at 12
        // and height at 14, DDS height at 12 and width at 16, PNG width at 16.
        size_t at;
        // Bytes in file order: little-endian for BMP, TGA and DDS, so FC FF FF FF is -4, but
        // big-endian for PNG, so 00 00 FF FF is 65535.
        std::vector<BYTE> value;
    };
    Bytes bmp = WriteBmp(one, 4, 4, 24, false);
    Bytes tga = WriteTga(one, 4, 4, TgaKind::TrueColour, 24, 0, false, false, false);
    Bytes dds = WriteDds(D3DFMT_X8R8G8B8, 4, 4, {Bytes(64, '\0')}, 1);
    Bytes png = WritePng(one, 4, 4, PNG_COLOR_TYPE_RGB, 8);
    // The most negative height, 0x80000000, has its own case because its negation does not fit in
    // a signed 32-bit integer, and a top-down BMP needs that negation. The huge area case has a
    // width of 32768, far beyond the few pixel bytes in the file.
    const Case cases[] = {
        {"bmp zero width", bmp, 18, {0, 0, 0, 0}},
        {"bmp negative width", bmp, 18, {0xFC, 0xFF, 0xFF, 0xFF}},
        {"bmp most negative height", bmp, 22, {0, 0, 0, 0x80}},
        {"bmp huge", bmp, 18, {0, 0, 0, 0x40}},
        {"bmp huge area", bmp, 18, {0, 0x80, 0, 0}},
        {"tga zero height", tga, 14, {0, 0}},
        {"tga huge", tga, 12, {0xFF, 0xFF}},
        {"dds zero", dds, 16, {0, 0, 0, 0}},
        {"dds huge", dds, 12, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"png zero", png, 16, {0, 0, 0, 0}},
        {"png huge", png, 16, {0, 0, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> bytes(c.file.begin(), c.file.end());
        std::copy(c.value.begin(), c.value.end(), bytes.begin() + (ptrdiff_t)c.at);
        DecodedImage image;
        // Both modes must refuse, so the size check cannot be left to the stage that reads pixels.
        EXPECT_NE(DecodeImage(bytes.data(), bytes.size(), true, image), S_OK) << c.name;
        EXPECT_NE(DecodeImage(bytes.data(), bytes.size(), false, image), S_OK) << c.name;
    }
}

// One colour per level, so each level shows whether it was read from the right place.
std::vector<Bytes> ColouredLevels(D3DFORMAT format, int width, int height, int count, std::vector<Pixels>& expected)
{
    std::vector<Bytes> levels;
    for (int i = 0; i < count; ++i) {
        // Each level halves, rounding down but never below 1: a 4x2 image gives 4x2, 2x1 and 1x1.
        UINT w = std::max(1, width >> i), h = std::max(1, height >> i);
        // Red rises and blue falls with the level, and odd levels add a little green: level 3 is
        // 0xFF5D1080. Count must stay at 8 or below, since 7 - i would go negative at level 8 and
        // spill into the other channels.
        uint32_t colour = 0xFF000000u | (uint32_t)(i * 0x1F0000 + (7 - i) * 0x0020 + 0x1000 * (i & 1));
        Pixels p((size_t)w * h, colour);
        Bytes level(PackedLevelBytes(format, w, h), '\0');
        WritePixels(format, reinterpret_cast<BYTE*>(level.data()), PackedRowBytes(format, w), w, h, 0, 0, w, h,
                    p.data(), false);
        // Formats such as R5G6B5 and DXT1 cannot hold the colour exactly, so the expected pixels
        // are what ReadPixels gives back from the packed level, not the colour that went in.
        Pixels back(p.size());
        ReadPixels(format, reinterpret_cast<const BYTE*>(level.data()), PackedRowBytes(format, w), 0, 0, w, h,
                   back.data());
        expected.push_back(back);
        levels.push_back(level);
    }
    return levels;
}

TEST(DdsReader, ReadsEveryLevelOfAChain)
{
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_R8G8B8, D3DFMT_R5G6B5, D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
        std::vector<Pixels> expected;
        // ColouredLevels also fills expected while it builds the file. 128 halves down to 1 in
        // exactly 8 levels, so this is a full chain.
        Bytes file = WriteDds(format, 128, 128, ColouredLevels(format, 128, 128, 8, expected), 8);
        DecodedImage image;
        ASSERT_EQ(DecodeImage(reinterpret_cast<const BYTE*>(file.data()), file.size(), false, image), S_OK);
        EXPECT_EQ(image.info.MipLevels, 8u);
        EXPECT_EQ(image.info.Format, format);
        ASSERT_EQ(image.levels.size(), 8u);
        for (int i = 0; i < 8; ++i) {
            const ImageLevel& level = image.levels[(size_t)i];
            ASSERT_EQ(level.width, 128u >> i);
            Pixels got(expected[(size_t)i].size());
            // DDS levels are read back in the file's own format and with the level's own pitch,
            // unlike the other file kinds, which decode to A8R8G8B8.
            ReadPixels(format, level.bits.data(), level.pitch, 0, 0, level.width, level.height, got.data());
            EXPECT_EQ(got, expected[(size_t)i]) << "level " << i << " of format " << format;
            // Guards the test itself: if two neighbouring levels had the same colour after
            // packing, reading the wrong one would go unnoticed.
            EXPECT_NE(expected[(size_t)i][0], i ? expected[(size_t)i - 1][0] : 0u);
        }
    }
}

TEST(DdsReader, RoundsBlockRowsUpAndPacksPlainRows)
{
    struct Case {
        D3DFORMAT format;
        int width, height, levels;
        size_t bytes;  // of the whole chain
    };
    const Case cases[] = {
        {D3DFMT_DXT1, 6, 6, 3, 32 + 8 + 8},         // 2x2 blocks, then 3x3 and 1x1 in one block each
        {D3DFMT_DXT5, 5, 3, 3, 32 + 16 + 16},       // 2x1 blocks
        {D3DFMT_R8G8B8, 5, 3, 3, 45 + 6 + 3},       // 15-byte rows, not padded to 16
        {D3DFMT_R5G6B5, 3, 1, 2, 6 + 2},
    };
    for (const Case& c : cases) {
        // WriteDds simply joins the levels it is given, so the whole chain can be passed as one
        // block of exactly the expected length.
        std::vector<Bytes> levels{Bytes(c.bytes, '\x55')};
        Bytes file = WriteDds(c.format, c.width, c.height, levels, c.levels);
        DecodedImage image;
        EXPECT_EQ(DecodeImage(reinterpret_cast<const BYTE*>(file.data()), file.size(), false, image), S_OK);
        EXPECT_EQ(image.info.MipLevels, (UINT)c.levels);
        file.pop_back();
        // Even the header-only decode must notice the missing byte. Together with the success
        // above this pins the computed chain length from both sides.
        EXPECT_NE(DecodeImage(reinterpret_cast<const BYTE*>(file.data()), file.size(), true, image), S_OK)
            << "a chain one byte short, format " << c.format;
    }
}

TEST(DdsReader, CutsAChainLongerThanTheImageAllows)
{
    std::vector<Pixels> expected;
    // The header claims 30 levels, but a 4x2 image has only three, and only three are stored. The
    // surplus must be cut, not treated as missing data.
    Bytes file = WriteDds(D3DFMT_X8R8G8B8, 4, 2, ColouredLevels(D3DFMT_X8R8G8B8, 4, 2, 3, expected), 30);
    DecodedImage image;
    ASSERT_EQ(DecodeImage(reinterpret_cast<const BYTE*>(file.data()), file.size(), false, image), S_OK);
    EXPECT_EQ(image.info.MipLevels, 3u);
}

TEST(ImageInfo, DetectsTheFormatByContentNotByName)
{
    TempFolder folder;
    Pixels p = PatternPixels(6, 4, 5, false);
    struct Case {
        const char* name;
        Bytes file;
        D3DXIMAGE_FILEFORMAT format;
    };
    // Extensions are wrong or absent on purpose. WriteTga emits no magic bytes at the start, so
    // that file has to be recognised by its header fields.
    const Case cases[] = {
        {"picture.bmp", WritePng(p, 6, 4, PNG_COLOR_TYPE_RGB, 8), D3DXIFF_PNG},
        {"picture.png", WriteBmp(p, 6, 4, 24, false), D3DXIFF_BMP},
        {"picture.dds", WriteTga(p, 6, 4, TgaKind::TrueColour, 24, 0, false, false, false), D3DXIFF_TGA},
        {"picture", WriteJpeg(p, 6, 4, 90, JpegColour::Rgb), D3DXIFF_JPG},
    };
    for (const Case& c : cases) {
        std::string path = folder.Write(c.name, c.file);
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &info), S_OK) << c.name;
        EXPECT_EQ(info.ImageFileFormat, c.format) << c.name;
        EXPECT_EQ(info.Width, 6u);
        EXPECT_EQ(info.Height, 4u);
        EXPECT_EQ(info.Depth, 1u);
        EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
        D3DXIMAGE_INFO memory{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(c.file.data(), (UINT)c.file.size(), &memory), S_OK);
        EXPECT_EQ(memory.ImageFileFormat, c.format);
    }
    D3DXIMAGE_INFO info;
    // A missing file and a folder both count as not found, a null argument is an invalid call, and
    // readable bytes of no known format are invalid data.
    EXPECT_EQ(D3DXGetImageInfoFromFileA((folder / "missing.png").c_str(), &info), D3DERR_NOTFOUND);
    EXPECT_EQ(D3DXGetImageInfoFromFileA(folder.Path().c_str(), &info), D3DERR_NOTFOUND);
    EXPECT_EQ(D3DXGetImageInfoFromFileA(nullptr, &info), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory("not an image at all", 19, &info), D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(nullptr, 10, &info), D3DERR_INVALIDCALL);
}

TEST(ImageInfo, AcceptsBackslashesAndOtherLetterCase)
{
    TempFolder folder;
    folder.Write("sub/pic.bmp", WriteBmp(PatternPixels(3, 3, 2, false), 3, 3, 1, false));
    // The file was written as sub/pic.bmp, so both the separator and the letter case differ here.
    // Appending directly relies on Path ending in a separator.
    std::string path = folder.Path() + "SUB\\Pic.BMP";
    D3DXIMAGE_INFO info{};
    EXPECT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &info), S_OK);
    EXPECT_EQ(info.Width, 3u);
}

}  // namespace
