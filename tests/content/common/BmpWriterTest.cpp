#include "content/common/BmpWriter.h"

#include "core/Blob.h"
#include "tests/render/RenderFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace tw::test {
namespace {

class BmpWriterTest : public RenderFixture {};

// Odd widths need padded rows; rows run bottom-up.
TEST_F(BmpWriterTest, PicturesReadBackPixelForPixel)
{
    for (int width : {5, 8, 128}) {
        const int height = 3;
        Image image(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.At(x, y) = D3DXCOLOR(float(x) / float(width), float(y) / 2.f, 0.25f, 1);
        std::unique_ptr<Blob> bmp(WriteBmp(image));
        ASSERT_TRUE(bmp);
        const size_t row = (size_t(width) * 3 + 3) / 4 * 4;
        EXPECT_EQ(bmp->size, 54 + row * height);
        EXPECT_EQ(bmp->data[0], 'B');
        EXPECT_EQ(bmp->data[1], 'M');

        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(bmp->data, bmp->size, &info), D3D_OK);
        EXPECT_EQ(info.Width, UINT(width));
        EXPECT_EQ(info.Height, UINT(height));
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(device_->CreateOffscreenPlainSurface(UINT(width), UINT(height), D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                      &surface, nullptr),
                  D3D_OK);
        ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, bmp->data, bmp->size, nullptr,
                                                  D3DX_FILTER_NONE, 0, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t got = reinterpret_cast<const uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x];
                EXPECT_EQ(got | 0xFF000000u, image.Packed(x, y)) << width << ": " << x << "," << y;
            }
        surface->UnlockRect();
        surface->Release();
    }
    EXPECT_EQ(WriteBmp(Image()), nullptr);
}

}  // namespace
}  // namespace tw::test
