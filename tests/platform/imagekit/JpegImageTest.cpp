/*
 * Encodes gradients as JPEG data with WriteJpeg, decodes them through JpegImage from a file or
 * from memory, and checks size, row layout and colours. The tests rely on three bytes per pixel in
 * the order B, G, R and on rows padded to a multiple of four bytes. JPEG loses detail, so colours
 * are compared with a tolerance, while sizes and row order are compared exactly. The last test
 * feeds damaged input, which must be refused.
 */
#include "platform/imagekit/JpegImage.h"

#include "ImageWriters.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A view and not a copy: it is valid as long as the Bytes object is alive and unchanged.
const BYTE* AsBytes(const Bytes& b) { return reinterpret_cast<const BYTE*>(b.data()); }

TEST(JpegImage, ScaleDivisorIsTheLargestPowerOfTwoUpToEight)
{
    // Indexed by the reduction asked for. A 3 gives 2, because 4 would shrink the picture further
    // than asked; 0 counts as no reduction, and from 8 on the divisor stays 8.
    const UINT expected[] = {1, 1, 2, 2, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    for (UINT reduction = 0; reduction < 17; ++reduction)
        EXPECT_EQ(JpegImage::ScaleDivisor(reduction), expected[reduction]) << reduction;
}

TEST(JpegImage, LargePhotoFittedIntoAFrameDecodesAtAnEighth)
{
    TempFolder folder;
    std::string path = folder.Write("photo.jpg", WriteJpeg(GradientPixels(4000, 3000), 4000, 3000, 60, JpegColour::Rgb));
    UINT width = 0, height = 0;
    ASSERT_TRUE(JpegImage::ReadSize(path.c_str(), &width, &height));
    EXPECT_EQ(width, 4000u);
    EXPECT_EQ(height, 3000u);
    // 4000 / 500 is 8 and 3000 / 500 is 6; the larger one counts, so the longer side comes down to
    // 500 and the other to 3000 / 8 = 375. A row of 500 * 3 = 1500 bytes is a multiple of four and
    // needs no padding.
    UINT reduction = std::max(height / 500, width / 500);
    EXPECT_EQ(reduction, 8u);
    JpegImage image;
    ASSERT_TRUE(image.Decode(path.c_str(), reduction, false));
    EXPECT_EQ(image.Width(), 500u);
    EXPECT_EQ(image.Height(), 375u);
    EXPECT_EQ(image.Pitch(), 1500u);
    // The far corner of the gradient is white-ish blue-less: (255, 255, 255) down to the decoder's rounding.
    const BYTE* corner = image.Bits() + 374 * image.Pitch() + 499 * 3;
    EXPECT_GT(corner[2], 240);
    EXPECT_GT(corner[1], 240);
}

// The header query stops before the first scan: a file cut right after its scan header still answers,
// while decoding it fails.
TEST(JpegImage, HeaderQueryReadsNoPixels)
{
    Bytes file = WriteJpeg(GradientPixels(64, 40), 64, 40, 90, JpegColour::Rgb);
    // FF DA is the start-of-scan marker. It can't turn up inside the compressed data before it, as
    // none comes earlier.
    size_t sos = file.find("\xFF\xDA");
    ASSERT_NE(sos, std::string::npos);
    // The two bytes after the marker are a big-endian length that counts itself but not the
    // marker. A length of 00 0C, for example, puts the end at sos + 14. The casts keep bytes above
    // 7F from turning negative.
    size_t headerEnd = sos + 2 + (((unsigned char)file[sos + 2] << 8) | (unsigned char)file[sos + 3]);
    Bytes headerOnly = file.substr(0, headerEnd);
    TempFolder folder;
    std::string path = folder.Write("cut.jpg", headerOnly);
    UINT width = 0, height = 0;
    EXPECT_TRUE(JpegImage::ReadSize(path.c_str(), &width, &height));
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 40u);
    EXPECT_TRUE(JpegImage::ReadSizeFromMemory(AsBytes(headerOnly), headerOnly.size(), &width, &height));
    JpegImage image;
    EXPECT_FALSE(image.Decode(path.c_str(), 1, false));
    // A failed decode must leave the image empty, without bits or size.
    EXPECT_EQ(image.Bits(), nullptr);
    EXPECT_EQ(image.Width(), 0u);
}

TEST(JpegImage, RowsComeTopDownOrBottomUpWithPaddedPitch)
{
    Bytes file = WriteJpeg(GradientPixels(21, 13), 21, 13, 95, JpegColour::Rgb);
    JpegImage down, up;
    ASSERT_TRUE(down.DecodeFromMemory(AsBytes(file), file.size(), 1, false));
    ASSERT_TRUE(up.DecodeFromMemory(AsBytes(file), file.size(), 1, true));
    // 21 pixels take 63 bytes, padded to 64. The comparison below covers 63, as the padding byte
    // isn't part of the picture.
    EXPECT_EQ(down.Pitch(), 64u);
    for (UINT y = 0; y < 13; ++y)
        EXPECT_EQ(0, std::memcmp(down.Bits() + y * 64, up.Bits() + (12 - y) * 64, 63)) << y;
    // Top-left of the gradient is black, its right edge red: bytes B, G, R.
    const BYTE* right = down.Bits() + 20 * 3;
    EXPECT_GT(right[2], 230);
    EXPECT_LT(right[1], 25);
}

TEST(JpegImage, ConvertsGreyAndCmykToColour)
{
    Pixels source = GradientPixels(16, 16);
    struct Case {
        JpegColour colour;
        const char* name;
    };
    for (const Case& c : {Case{JpegColour::Grey, "grey"}, Case{JpegColour::Cmyk, "cmyk"}}) {
        Bytes file = WriteJpeg(source, 16, 16, 100, c.colour);
        JpegImage image;
        ASSERT_TRUE(image.DecodeFromMemory(AsBytes(file), file.size(), 1, false)) << c.name;
        for (UINT y = 0; y < 16; ++y)
            for (UINT x = 0; x < 16; ++x) {
                const BYTE* p = image.Bits() + y * image.Pitch() + x * 3;
                uint32_t s = source[y * 16 + x];
                // The source packs blue in the low byte, then green and red. For the grey file,
                // the blue value is expected in all three channels.
                int wantB = (int)(s & 0xFF), wantG = c.colour == JpegColour::Grey ? wantB : (int)((s >> 8) & 0xFF);
                int wantR = c.colour == JpegColour::Grey ? wantB : (int)((s >> 16) & 0xFF);
                EXPECT_NEAR(p[0], wantB, 6) << c.name << " " << x << "," << y;
                EXPECT_NEAR(p[1], wantG, 6) << c.name;
                EXPECT_NEAR(p[2], wantR, 6) << c.name;
            }
    }
}

TEST(JpegImage, HalfScaleAveragesTheFullDecode)
{
    Bytes file = WriteJpeg(GradientPixels(64, 48), 64, 48, 95, JpegColour::Rgb);
    JpegImage full, half;
    ASSERT_TRUE(full.DecodeFromMemory(AsBytes(file), file.size(), 1, false));
    // A reduction of 3 selects the divisor 2, hence 32 by 24.
    ASSERT_TRUE(half.DecodeFromMemory(AsBytes(file), file.size(), 3, false));
    ASSERT_EQ(half.Width(), 32u);
    ASSERT_EQ(half.Height(), 24u);
    for (UINT y = 0; y < 24; ++y)
        for (UINT x = 0; x < 32; ++x)
            for (UINT c = 0; c < 3; ++c) {
                int sum = 0;
                // k walks the 2 by 2 block that one half-size pixel covers: k / 2 picks the row
                // and k % 2 the column, so k = 3 is the lower right one. Dividing by 4.0 keeps the
                // fraction.
                for (UINT k = 0; k < 4; ++k)
                    sum += full.Bits()[(2 * y + k / 2) * full.Pitch() + (2 * x + k % 2) * 3 + c];
                EXPECT_NEAR(half.Bits()[y * half.Pitch() + x * 3 + c], sum / 4.0, 6.0);
            }
}

TEST(JpegImage, RefusesTruncatedCorruptAndMissingFiles)
{
    Bytes file = WriteJpeg(GradientPixels(48, 48), 48, 48, 90, JpegColour::Rgb);
    JpegImage image;
    // The cuts run from no data at all, through a bare start marker and a broken header, to a
    // picture that lacks its last 40 bytes.
    for (size_t keep : {size_t(0), size_t(2), size_t(100), file.size() / 2, file.size() - 40})
        EXPECT_FALSE(image.DecodeFromMemory(AsBytes(file), keep, 1, false)) << keep;
    Bytes notJpeg = "BM not a jpeg at all";
    EXPECT_FALSE(image.DecodeFromMemory(AsBytes(notJpeg), notJpeg.size(), 1, false));
    UINT w, h;
    EXPECT_FALSE(JpegImage::ReadSize("/nonexistent/photo.jpg", &w, &h));
    EXPECT_FALSE(image.Decode("/nonexistent/photo.jpg", 1, false));
    EXPECT_FALSE(image.Decode(nullptr, 1, false));
    // Zero and oversized frame sizes in the start-of-frame header.
    size_t sof = file.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // Height and width are two bytes each and begin five bytes after the marker's start, behind
    // length and precision. The first value sets height 0 and width 48. The second sets both to
    // 65520, which would need over 12 billion bytes. The length 4 is passed because of the zero
    // bytes.
    for (const char* size : {"\x00\x00\x00\x30", "\xFF\xF0\xFF\xF0"}) {
        Bytes bad = file;
        bad.replace(sof + 5, 4, size, 4);
        EXPECT_FALSE(image.DecodeFromMemory(AsBytes(bad), bad.size(), 1, false));
    }
}

}  // namespace
