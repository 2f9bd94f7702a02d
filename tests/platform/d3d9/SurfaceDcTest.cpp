/*
 * Checks drawing on surfaces through a GDI device context. SolidDC supplies a source of one
 * colour; a test takes a surface's DC, blits into it, releases it, and then looks at the bytes
 * through LockRect or at a drawn pixel. The DC and a lock exclude each other, so ReleaseDC has to
 * come before the surface is read. Formats without a DC are expected to fail with a null handle.
 */
#include "tests/platform/d3d9/DeviceFixture.h"

#include "platform/win/windows.h"

#include <vector>

namespace tw::test {
namespace {

class SurfaceDcTest : public DeviceFixture {};

// A 32-bit memory DC of one colour to blit from.
struct SolidDC {
    // The object owns the DC and the bitmap. A copy would delete the same handles twice.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    HGDIOBJ previous;
    SolidDC(int width, int height, uint32_t colour) : bitmap(CreateCompatibleBitmap(nullptr, width, height))
    {
        // The DC's first bitmap is kept because it has to be selected again before clean-up.
        previous = SelectObject(dc, bitmap);
        std::vector<uint32_t> pixels(size_t(width) * height, colour);
        BITMAPINFO info{};
        // The negative height makes the rows run from the top down.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        SetDIBits(dc, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
    }
    ~SolidDC()
    {
        // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
        // in first.
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

TEST_F(SurfaceDcTest, APlainSurfaceIsDrawnInPlaceAndLockedMeanwhile)
{
    struct Case {
        D3DFORMAT format;
        UINT bytes;
    } cases[] = {{D3DFMT_X8R8G8B8, 4}, {D3DFMT_A8R8G8B8, 4}, {D3DFMT_R8G8B8, 3}};
    SolidDC red(4, 4, 0x80FF0000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(device_->CreateOffscreenPlainSurface(6, 5, c.format, D3DPOOL_SYSTEMMEM, &surface, nullptr), D3D_OK);
        HDC dc = nullptr;
        ASSERT_EQ(surface->GetDC(&dc), D3D_OK);
        ASSERT_NE(dc, nullptr);
        HDC again = nullptr;
        EXPECT_EQ(surface->GetDC(&again), D3DERR_INVALIDCALL);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "locked while the DC is out";
        // The blit starts at (2, 1) and just fits the 6 by 5 surface, leaving column 1 and row 0
        // untouched for comparison.
        EXPECT_TRUE(BitBlt(dc, 2, 1, 4, 4, red.dc, 0, 0, SRCCOPY));
        // A handle other than the one handed out is refused, and does not end the real one: the
        // next call still succeeds.
        EXPECT_EQ(surface->ReleaseDC(again), D3DERR_INVALIDCALL);
        ASSERT_EQ(surface->ReleaseDC(dc), D3D_OK);
        EXPECT_EQ(surface->ReleaseDC(dc), D3DERR_INVALIDCALL);
        ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Row 1 is reached by the pitch, which may be wider than 6 texels. Within a texel blue is
        // byte 0 and red byte 2, so in a 4-byte format red of texel 2 is at 10.
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + locked.Pitch;
        EXPECT_EQ(row[2 * c.bytes + 2], 0xFF);
        EXPECT_EQ(row[2 * c.bytes + 0], 0x00);
        EXPECT_EQ(row[1 * c.bytes + 2], 0x00) << "left of the blit";
        if (c.bytes == 4) {
            EXPECT_EQ(row[2 * c.bytes + 3], 0x80) << "the fourth byte comes along";
        }
        surface->UnlockRect();
        EXPECT_EQ(surface->Release(), 0u);
    }
}

TEST_F(SurfaceDcTest, OtherFormatsAndTheBackBufferHaveNoDc)
{
    IDirect3DSurface9* surface = nullptr;
    for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_DXT1, D3DFMT_A4R4G4B4}) {
        ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 8, format, D3DPOOL_SYSTEMMEM, &surface, nullptr), D3D_OK);
        // A non-null start value shows that the failing call itself writes null.
        HDC dc = HDC(1);
        EXPECT_EQ(surface->GetDC(&dc), D3DERR_INVALIDCALL) << format;
        EXPECT_EQ(dc, nullptr);
        surface->Release();
    }
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    HDC dc = nullptr;
    EXPECT_EQ(surface->GetDC(&dc), D3DERR_INVALIDCALL);
    surface->Release();
}

TEST_F(SurfaceDcTest, ATextureLevelDrawnThroughItsDcIsUploaded)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    HDC dc = nullptr;
    ASSERT_EQ(level->GetDC(&dc), D3D_OK);
    SolidDC blue(8, 8, 0x000000FF);
    EXPECT_TRUE(BitBlt(dc, 0, 0, 8, 8, blue.dc, 0, 0, SRCCOPY));
    // The pixels so far are in the level's memory; once the DC is released, the later draw has to
    // pick them up without any lock.
    ASSERT_EQ(level->ReleaseDC(dc), D3D_OK);
    level->Release();

    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetTexture(0, texture);
    // SELECTARG1 takes the texture alone, so the vertex colour cannot affect the result.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    DrawQuad(0, 0, 8, 8, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(3, 3) & 0xFFFFFF, 0x0000FFu);
    device_->SetTexture(0, nullptr);
    texture->Release();
}

}  // namespace
}  // namespace tw::test
