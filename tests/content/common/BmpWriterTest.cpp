/*
 * Writes small gradient images with WriteBmp, loads the bytes through PackedDib and compares each
 * pixel with the image's own packed colour. An image without pixels must give a null result.
 */
#include "content/common/BmpWriter.h"

#include "core/Blob.h"
#include "render/PackedDib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Read back as the thumbnails are, through the packed-bitmap reader. Odd widths need padded rows.
TEST(BmpWriter, PicturesReadBackPixelForPixelThroughThePackedBitmapReader)
{
    for (int width : {5, 8, 128}) {
        const int height = 3;
        Image image(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.At(x, y) = D3DXCOLOR(float(x) / float(width), float(y) / 2.f, 0.25f, 1);
        std::unique_ptr<Blob> bmp(WriteBmp(image));
        ASSERT_TRUE(bmp);
        // Three bytes a pixel, rounded up to a multiple of four: width 5 needs 15 bytes and takes
        // 16, width 8 fills its 24 exactly. The 54 bytes ahead of the rows are the 14-byte file
        // header and the 40-byte info header.
        const size_t row = (size_t(width) * 3 + 3) / 4 * 4;
        EXPECT_EQ(bmp->size, 54 + row * height);

        PackedDib dib;
        ASSERT_TRUE(dib.LoadBmp(nullptr, 1, bmp.get()));
        EXPECT_EQ(dib.width, width);
        EXPECT_EQ(dib.height, height) << "rows bottom-up";
        EXPECT_EQ(dib.bitsPerPixel, 24);
        const auto* block = static_cast<const uint8_t*>(GlobalLock(dib.memory));
        ASSERT_TRUE(block);
        const uint8_t* rows = block + PackedDib::PixelOffset(24);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Picture row 0 lies last in memory, and the bytes of a pixel run blue, green,
                // red. The file holds no alpha, so 0xFF stands in for the image's alpha of 1.
                const uint8_t* p = rows + size_t(height - 1 - y) * row + size_t(x) * 3;
                const D3DCOLOR got = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                EXPECT_EQ(got, image.Packed(x, y)) << width << ": " << x << "," << y;
            }
        GlobalUnlock(dib.memory);
    }
    EXPECT_EQ(WriteBmp(Image()), nullptr);
}

}  // namespace
