/*
 * Tests both directions between GDI and Direct3D surfaces: a cursor turned into an alpha surface,
 * and a surface blitted into a device context. Results are read back pixel by pixel, through At()
 * for surfaces and through the canvas for device contexts. The fixture makes its device current
 * for each test and clears that pointer before the base teardown.
 */
#include "render/DXDeviceList.h"
#include "render/SurfaceFunctions.h"

#include "tests/platform/d3d9/DeviceFixture.h"
#include "tests/render/GdiCanvas.h"

namespace tw::test {
namespace {

class SurfaceGdiTest : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        g_CurrentDevice = device_;
    }
    void TearDown() override
    {
        g_CurrentDevice = nullptr;
        DeviceFixture::TearDown();
    }
    // Works for lockable surfaces of 32 bits per pixel. The row offset is in bytes, so Pitch is
    // applied before the cast and x after it.
    static uint32_t At(IDirect3DSurface9* surface, int x, int y)
    {
        D3DLOCKED_RECT locked;
        EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const uint32_t value = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
        surface->UnlockRect();
        return value;
    }
};

TEST_F(SurfaceGdiTest, TheArrowBecomesAnAlphaSurfaceWithItsHotSpot)
{
    IDirect3DSurface9* surface = nullptr;
    // Starts away from the expected 0, 0, so the checks below prove that the hot spot was written.
    POINT hotSpot{9, 9};
    ASSERT_EQ(IconToSurface(&surface, &hotSpot, LoadCursorA(nullptr, IDC_ARROW), D3DPOOL_SCRATCH), D3D_OK);
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 32u) << "half the height of a monochrome mask";
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(hotSpot.x, 0);
    EXPECT_EQ(hotSpot.y, 0);
    // Three kinds of pixel are covered: opaque black, opaque white and fully transparent.
    EXPECT_EQ(At(surface, 0, 0), 0xFF000000u);
    EXPECT_EQ(At(surface, 1, 5), 0xFFFFFFFFu);
    EXPECT_EQ(At(surface, 20, 20), 0u);

    // A second conversion replaces the surface; a cursor without an image leaves it.
    IDirect3DSurface9* first = surface;
    // The extra reference keeps the old surface alive, so its address can't be reused and the
    // comparison below stays meaningful. It also makes the final Release return the exact count
    // left.
    first->AddRef();
    ASSERT_EQ(WindowCursorToSurface(&surface, &hotSpot, nullptr, D3DPOOL_SCRATCH), D3D_OK);
    EXPECT_NE(surface, first);
    EXPECT_EQ(first->Release(), 0u) << "the old surface was released";
    EXPECT_EQ(At(surface, 1, 5), 0xFFFFFFFFu);
    IDirect3DSurface9* kept = surface;
    EXPECT_EQ(IconToSurface(&surface, &hotSpot, LoadCursorA(nullptr, IDC_HAND), D3DPOOL_SCRATCH), E_FAIL);
    EXPECT_EQ(surface, kept);
    EXPECT_EQ(IconToSurface(nullptr, &hotSpot, LoadCursorA(nullptr, IDC_ARROW), D3DPOOL_SCRATCH), D3DERR_INVALIDCALL);
    surface->Release();
}

TEST_F(SurfaceGdiTest, SurfacesBlitIntoDcs)
{
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(CreateOffscreenSurface(&surface, 4, 3, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    // Each pixel encodes its place, x in the high digit and y in the low: (3, 2) holds 0x32.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = uint32_t(0x10 * x + y);
    surface->UnlockRect();

    GdiCanvas canvas(6, 5);
    ASSERT_EQ(BlitSurfaceToDC(canvas.dc(), 1, 1, surface, SRCCOPY), D3D_OK);
    EXPECT_EQ(canvas.At(1, 1), 0x00u);
    // Drawn at (1, 1), the surface's last pixel (3, 2) lands on (4, 3), and (5, 4) is past its 4 x
    // 3 area.
    EXPECT_EQ(canvas.At(4, 3), 0x32u);
    EXPECT_EQ(canvas.At(5, 4), 0u);
    canvas.Clear(0);
    // Copies 2 x 2 pixels starting at surface pixel (2, 1), so canvas (0, 0) gets 0x21 and (1, 1)
    // gets 0x32.
    ASSERT_EQ(BlitSurfaceRect(canvas.dc(), 0, 0, 2, 2, surface, 2, 1, SRCCOPY), D3D_OK);
    EXPECT_EQ(canvas.At(0, 0), 0x21u);
    EXPECT_EQ(canvas.At(1, 1), 0x32u);
    EXPECT_EQ(canvas.At(2, 0), 0u);
    // Direct3D refuses a lock while a DC taken from the surface is still held.
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK) << "the surface's DC was given back";
    surface->UnlockRect();
    EXPECT_EQ(BlitSurfaceToDC(nullptr, 0, 0, surface, SRCCOPY), D3DERR_INVALIDCALL);
    EXPECT_EQ(BlitSurfaceToDC(canvas.dc(), 0, 0, nullptr, SRCCOPY), D3DERR_INVALIDCALL);
    surface->Release();
}

}  // namespace
}  // namespace tw::test
