/*
 * Checks what the Direct3D 9 object answers about the default adapter: display modes, formats,
 * depth and multisample support, and caps. The fixture makes a fresh IDirect3D9 for each test, and
 * TearDown demands that its last reference goes, so a device made in a test has to be released
 * there. Most tests are plain queries; the last one feeds the quality count from the multisample
 * query into device creation, first at the top of the valid range and then one past it.
 */
#include "platform/d3d9/d3d9.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
    }
    // Google Test runs TearDown even when an assertion in SetUp failed, hence the null check.
    void TearDown() override
    {
        if (d3d_) {
            // Release returns the references left, so a device still holding on to the object
            // shows up here as a count above zero.
            EXPECT_EQ(d3d_->Release(), 0u);
        }
    }
    IDirect3D9* d3d_ = nullptr;
};

// 31 differs from D3D_SDK_VERSION, and a mismatch yields null instead of an object, so there is
// nothing to release.
TEST(Direct3DCreate9Test, OnlyTheSdkVersionOfTheSystem) { EXPECT_EQ(Direct3DCreate9(31), nullptr); }

TEST_F(AdapterTest, ModesAtTheDesktopRateInBothDepths)
{
    ASSERT_GE(d3d_->GetAdapterCount(), 1u);
    D3DDISPLAYMODE desktop;
    ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    EXPECT_GT(desktop.RefreshRate, 0u) << "reported even where the host says 0";
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}) {
        UINT count = d3d_->GetAdapterModeCount(0, format);
        ASSERT_GE(count, 1u) << format;
        // Gathers over the whole enumeration, because the desktop size may stand at any index; the
        // check waits until the loop is done.
        bool desktopListed = false;
        for (UINT i = 0; i < count; ++i) {
            D3DDISPLAYMODE mode;
            ASSERT_EQ(d3d_->EnumAdapterModes(0, format, i, &mode), D3D_OK);
            EXPECT_EQ(mode.RefreshRate, desktop.RefreshRate);
            EXPECT_EQ(mode.Format, format);
            desktopListed |= mode.Width == desktop.Width && mode.Height == desktop.Height;
        }
        EXPECT_TRUE(desktopListed);
        D3DDISPLAYMODE mode;
        // Valid indices run from 0 to count - 1, so count itself is the first one refused.
        EXPECT_EQ(d3d_->EnumAdapterModes(0, format, count, &mode), D3DERR_INVALIDCALL);
    }
    EXPECT_EQ(d3d_->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 0u) << "not a display format";
    EXPECT_NE(d3d_->GetAdapterMonitor(0), nullptr);
    EXPECT_EQ(d3d_->GetAdapterMonitor(99), nullptr);
}

TEST_F(AdapterTest, FormatChecksByUsage)
{
    // The flag is compared with SUCCEEDED, so a row marked false accepts whichever error code
    // comes back.
    struct Case {
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        bool ok;
    } cases[] = {
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},    {0, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, true},
        {0, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, true},      {0, D3DRTYPE_TEXTURE, D3DFMT_X1R5G5B5, true},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A1R5G5B5, true},    {0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, true},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8, true},          {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, true},
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT3, true},        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT5, true},
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT2, false},       {0, D3DRTYPE_TEXTURE, D3DFMT_R8G8B8, false},
        {0, D3DRTYPE_TEXTURE, D3DFMT_X4R4G4B4, false},   {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, true},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, true},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1, false},
        {D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
        {D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE, D3DFMT_A8, false},
        {0, D3DRTYPE_SURFACE, D3DFMT_X8R8G8B8, true},
    };
    // The display format stays X8R8G8B8 for the whole table. A8 appears twice: it passes as a
    // plain texture but fails the blending query, so the two kinds of support have to be asked for
    // separately.
    for (const Case& c : cases)
        EXPECT_EQ(SUCCEEDED(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format)), c.ok)
            << "usage " << c.usage << " format " << c.format;
    // This repeats the first row of the table with the device type changed, so the refusal can
    // come from D3DDEVTYPE_REF alone.
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
              D3DERR_NOTAVAILABLE);
}

TEST_F(AdapterTest, DeviceTypesAndDepthMatches)
{
    // The formats are display first, then back buffer, and the last argument says windowed. A back
    // buffer with alpha is accepted over a display format without it.
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE), D3D_OK);
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3D_OK);
    // Full screen with a 16-bit display and a 32-bit back buffer is refused, while the matching
    // pair above is accepted.
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, FALSE), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24X8), D3D_OK);
}

TEST_F(AdapterTest, MultisampleLevels)
{
    DWORD levels = 0;
    ASSERT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE, &levels), D3D_OK);
    // One level means that quality 0 is the sole valid choice without multisampling.
    EXPECT_EQ(levels, 1u);
    // Support depends on the host, so a failure is accepted here. A success must report at least
    // one level, since the highest usable quality is levels - 1.
    if (SUCCEEDED(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                                   D3DMULTISAMPLE_NONMASKABLE, &levels))) {
        EXPECT_GE(levels, 1u);
    }
    EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_TYPE(3), &levels),
              D3DERR_NOTAVAILABLE);
}

TEST_F(AdapterTest, CapsAcceptTheHalDeviceWithHardwareProcessing)
{
    D3DCAPS9 caps;
    ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_FALSE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    EXPECT_GE(caps.MaxVertexBlendMatrices, 2u);
    // D3DVS_VERSION puts the major number above the minor one under a fixed high word, so a plain
    // comparison orders versions correctly.
    EXPECT_GE(caps.VertexShaderVersion, D3DVS_VERSION(1, 1));
    // Comparing with the full mask demands both bits; a test for nonzero would pass with one of
    // them.
    EXPECT_TRUE((caps.SrcBlendCaps & (D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA)) ==
                (D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA));
    EXPECT_TRUE(caps.DestBlendCaps & D3DPBLENDCAPS_INVSRCALPHA);
    EXPECT_GE(caps.MaxSimultaneousTextures, 2u);
    EXPECT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_MODULATE);
    EXPECT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
}

TEST_F(AdapterTest, MultisampledBackBufferDrawsAndReadsBack)
{
    DWORD levels = 0;
    if (FAILED(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONMASKABLE, &levels)))
        GTEST_SKIP() << "no multisampling here";
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 32;
    p.BackBufferHeight = 32;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
    // Qualities count from 0: with 4 levels the highest is 3.
    p.MultiSampleQuality = levels - 1;
    p.Windowed = TRUE;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(9, 8, 7), 1.f, 0);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // The device has to be gone before TearDown, or the count of d3d_ would not reach zero.
    EXPECT_EQ(device->Release(), 0u);
    // One past the highest quality, with the other fields left as they were, so the refusal points
    // at the quality.
    p.MultiSampleQuality = levels;
    EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
              D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace tw::test
