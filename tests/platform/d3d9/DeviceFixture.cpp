/*
 * Creates and releases the device around each test, and supplies the drawing and pixel helpers.
 * Pixel reads from pixels_, a copy of the back buffer taken when it is empty, and DrawQuad empties
 * it again. A test that clears or draws on device_ directly after a read must empty pixels_
 * itself, or it sees the old frame.
 */
#include "tests/platform/d3d9/DeviceFixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tw::test {

D3DPRESENT_PARAMETERS DeviceFixture::Parameters() const { return HeadlessParameters(kWidth, kHeight); }

void DeviceFixture::SetUp()
{
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS p = Parameters();
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device_), D3D_OK);
}

// The device goes first because it holds a reference to the IDirect3D9 that made it; in the other
// order the count of d3d_ would not be zero.
void DeviceFixture::TearDown()
{
    if (device_) {
        EXPECT_EQ(device_->Release(), 0u) << "a test leaked a device object";
    }
    if (d3d_) {
        EXPECT_EQ(d3d_->Release(), 0u);
    }
}

void DeviceFixture::ReadBack()
{
    UINT w = 0, h = 0;
    ASSERT_TRUE(tw::d3d9::ReadBackBuffer(device_, pixels_, w, h));
    // Pixel computes its index from kWidth, so another size would fetch the wrong pixel.
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
}

D3DCOLOR DeviceFixture::Pixel(int x, int y)
{
    if (pixels_.empty())
        ReadBack();
    // Rows follow each other without padding: (5, 2) is entry 2 * 160 + 5 = 325.
    return pixels_[size_t(y) * kWidth + size_t(x)];
}

void DeviceFixture::DrawQuad(float x, float y, float w, float h, D3DCOLOR colour, float z)
{
    // Direct3D 9 has pixel centres at whole coordinates, hence the half-pixel shift. With x = 10
    // and w = 100 the edges lie at 9.5 and 109.5, which takes in centres 10 to 109.
    const ScreenVertex quad[4] = {{x - 0.5f, y - 0.5f, z, 1.f, colour, 0.f, 0.f},
                                  {x + w - 0.5f, y - 0.5f, z, 1.f, colour, 1.f, 0.f},
                                  {x + w - 0.5f, y + h - 0.5f, z, 1.f, colour, 1.f, 1.f},
                                  {x - 0.5f, y + h - 0.5f, z, 1.f, colour, 0.f, 1.f}};
    ASSERT_EQ(device_->SetFVF(kScreenFvf), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(ScreenVertex)), D3D_OK);
    pixels_.clear();
}

IDirect3DTexture9* DeviceFixture::MakeTexture(UINT width, UINT height, D3DFORMAT format,
                                              const std::vector<uint32_t>& argb)
{
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    if (!texture)
        return nullptr;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Rows advance by Pitch, which may exceed the texel bytes. The copy takes four bytes per
    // texel, so the format must be 32-bit and argb must hold width * height values.
    for (UINT y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &argb[y * width], width * 4);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    return texture;
}

::testing::AssertionResult ColourNear(D3DCOLOR actual, D3DCOLOR expected, int tolerance)
{
    // Alpha is compared too, so callers that do not care about it set it to 0xFF beforehand.
    for (int shift = 0; shift < 32; shift += 8) {
        int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%08X, expected 0x%08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tw::test
