/*
 * Checks how adapters, devices, formats and modes are gathered from Direct3D and how a usable
 * combination is picked from them. Enumerate fills the adapter list, asks an optional callback
 * about each candidate and points the global g_CurrentAdapter at the adapter to use; the tests
 * then read or change that adapter's selection. Most run on a fake whose caps and modes they edit
 * before enumerating, since later edits have no effect on a finished list. One test uses the real
 * layer, and the last covers the format helpers.
 */
#include "render/DXEnumeration.h"
#include "tests/render/FakeDirect3D.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

// The saver's device check: blend caps, and hardware processing only for a HAL device that can skin.
HRESULT SaverConfirm(const D3DCAPS9* caps, int vp, D3DFORMAT, D3DFORMAT, BOOL)
{
    // Both source factors are needed, so the masked value is compared with the whole mask; a
    // nonzero test would accept either one.
    if ((caps->SrcBlendCaps & (D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA)) != (D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA) ||
        !(caps->DestBlendCaps & D3DPBLENDCAPS_INVSRCALPHA))
        return E_FAIL;
    const bool skinning = caps->DeviceType == D3DDEVTYPE_HAL && caps->MaxVertexBlendMatrices >= 2 &&
                          caps->VertexShaderVersion >= D3DVS_VERSION(1, 1);
    // A HAL that can skin is refused software processing, and every other device is refused
    // anything else. A skinning HAL without hardware transform therefore ends up with no accepted
    // type at all.
    if (skinning)
        return vp == DXVP_HARDWARE || vp == DXVP_MIXED ? S_OK : E_FAIL;
    return vp == DXVP_SOFTWARE ? S_OK : E_FAIL;
}

// Enumerate also sets the global g_CurrentAdapter, which belongs to this fixture's enumeration and
// must not be used after it.
class DXEnumerationTest : public ::testing::Test {
protected:
    FakeDirect3D d3d_;
    DXEnumeration enumeration_;
};

TEST_F(DXEnumerationTest, ModeFilterKeepsTheDesktopRateAndTheMinimumSize)
{
    // The desktop's 75 Hz is the rate a mode must match. That drops 800x600 at 60 Hz; 512x384 and
    // 640x400 fall to the minimum size, the latter by its height alone. Two 32-bit modes and the
    // 16-bit one remain.
    d3d_.adapters[0].desktop = {1280, 1024, 75, D3DFMT_X8R8G8B8};
    d3d_.adapters[0].modes[D3DFMT_X8R8G8B8] = {{1024, 768, 75, D3DFMT_X8R8G8B8}, {640, 480, 75, D3DFMT_X8R8G8B8},
                                               {512, 384, 75, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8},
                                               {640, 400, 75, D3DFMT_X8R8G8B8}};
    d3d_.adapters[0].modes[D3DFMT_R5G6B5] = {{640, 480, 75, D3DFMT_R5G6B5}};
    ASSERT_EQ(enumeration_.Enumerate(&d3d_, nullptr), S_OK);
    const DynArray<D3DDISPLAYMODE>& modes = g_CurrentAdapter->displayModes;
    ASSERT_EQ(modes.count, 3);
    // Sorted by size first; at 640x480 the 32-bit format comes before the 16-bit one, although the
    // formats were listed separately.
    EXPECT_EQ(modes.items[0].Width, 640u);
    EXPECT_EQ(modes.items[0].Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(modes.items[1].Format, D3DFMT_R5G6B5);
    EXPECT_EQ(modes.items[2].Width, 1024u);
    for (int i = 0; i < modes.count; ++i)
        EXPECT_EQ(modes.items[i].RefreshRate, 75u);
}

TEST_F(DXEnumerationTest, WithoutFullScreenModesOnlyWindowedCombinations)
{
    // An adapter without modes is not an error: the desktop format still serves for windows.
    d3d_.adapters[0].modes.clear();
    ASSERT_EQ(enumeration_.Enumerate(&d3d_, nullptr), S_OK);
    DXDeviceInfo* hal = g_CurrentAdapter->FindDeviceInfo(D3DDEVTYPE_HAL);
    ASSERT_NE(hal, nullptr);
    EXPECT_NE(hal->FindWindowedCombo(1), nullptr);
    EXPECT_EQ(hal->FindWindowedCombo(0), nullptr);
}

TEST_F(DXEnumerationTest, VertexProcessingFollowsCapsAndTheDeviceCheck)
{
    struct Case {
        DWORD devCaps;
        DXConfirmDeviceCallback confirm;
        std::vector<int> expected;  // empty: no combination at all
    } cases[] = {
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, nullptr, {DXVP_HARDWARE, DXVP_SOFTWARE}},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, nullptr, {DXVP_HARDWARE, DXVP_SOFTWARE}},
        {0, nullptr, {DXVP_SOFTWARE}},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, SaverConfirm, {DXVP_HARDWARE}},
        {0, SaverConfirm, {}},  // a skinning-capable HAL without hardware processing
    };
    // Without a callback, hardware transform offers hardware and then software, and the
    // pure-device cap adds no entry. The saver's check strikes software from a skinning HAL. With
    // no hardware transform only software is offered, the check refuses it, and with no
    // combination left the enumeration fails.
    for (const Case& c : cases) {
        d3d_.adapters[0].halCaps.DevCaps = c.devCaps;
        // The same object is enumerated again for every row; the exact counts below hold only if
        // nothing stays from the row before.
        HRESULT hr = enumeration_.Enumerate(&d3d_, c.confirm);
        if (c.expected.empty()) {
            EXPECT_EQ(hr, (HRESULT)0x82000003u);
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        const DXDeviceCombo* combo = g_CurrentAdapter->FindDeviceInfo(D3DDEVTYPE_HAL)->combos.items[0];
        ASSERT_EQ(combo->vertexProcessingTypes.count, int(c.expected.size())) << c.devCaps;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(combo->vertexProcessingTypes.items[i], c.expected[i]);
    }
}

TEST_F(DXEnumerationTest, ReferenceDeviceGetsSoftwareProcessingFromTheSaverCheck)
{
    // The saver's check asks for skinning on a HAL only, so a reference device takes its software
    // branch whatever its shader caps are.
    d3d_.adapters[0].hal = false;
    d3d_.adapters[0].reference = true;
    ASSERT_EQ(enumeration_.Enumerate(&d3d_, SaverConfirm), S_OK);
    const DXDeviceInfo* ref = g_CurrentAdapter->FindDeviceInfo(D3DDEVTYPE_REF);
    ASSERT_NE(ref, nullptr);
    const DXDeviceCombo* combo = ref->combos.items[0];
    ASSERT_EQ(combo->vertexProcessingTypes.count, 1);
    EXPECT_EQ(combo->vertexProcessingTypes.items[0], DXVP_SOFTWARE);
}

TEST_F(DXEnumerationTest, WindowedCombinationsHaveNoMultipleIntervals)
{
    // All three bits are set in the caps, so the missing two and four in the windowed list come
    // from the window mode and not from the device.
    d3d_.adapters[0].halCaps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO | D3DPRESENT_INTERVAL_FOUR;
    ASSERT_EQ(enumeration_.Enumerate(&d3d_, nullptr), S_OK);
    const DXDeviceInfo* hal = g_CurrentAdapter->FindDeviceInfo(D3DDEVTYPE_HAL);
    // Copies the list into a vector so that content, order and length are compared at once.
    auto intervals = [](const DXDeviceCombo* c) {
        std::vector<UINT> out(c->presentIntervals.items, c->presentIntervals.items + c->presentIntervals.count);
        return out;
    };
    EXPECT_EQ(intervals(hal->FindWindowedCombo(1)), (std::vector<UINT>{D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE}));
    EXPECT_EQ(intervals(hal->FindWindowedCombo(0)),
              (std::vector<UINT>{D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE, D3DPRESENT_INTERVAL_TWO,
                                 D3DPRESENT_INTERVAL_FOUR}));
}

TEST_F(DXEnumerationTest, DepthFormatsNeedFifteenBitsAndAMultisampleType)
{
    d3d_.depthFormats = {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24S8};
    d3d_.multisampleLevels = {{D3DMULTISAMPLE_NONMASKABLE, 3}};
    ASSERT_EQ(enumeration_.Enumerate(&d3d_, nullptr), S_OK);
    const DXDeviceCombo* combo = g_CurrentAdapter->selection.combo;
    ASSERT_NE(combo, nullptr);
    std::vector<D3DFORMAT> depths(combo->depthFormats.items, combo->depthFormats.items + combo->depthFormats.count);
    // The result follows the enumeration's own order, not the order in which the fake lists its
    // formats.
    EXPECT_EQ(depths, (std::vector<D3DFORMAT>{D3DFMT_D24S8, D3DFMT_D16, D3DFMT_D15S1}));
    EXPECT_TRUE(combo->SupportsNonmaskableMultisample(D3DFMT_D16));
    // D32 is not among the combination's depth formats, so no multisample type can be found for
    // it.
    EXPECT_FALSE(combo->SupportsNonmaskableMultisample(D3DFMT_D32));
}

TEST_F(DXEnumerationTest, SelectionClampsTheMultisampleQuality)
{
    d3d_.multisampleLevels = {{D3DMULTISAMPLE_NONMASKABLE, 3}};
    ASSERT_EQ(enumeration_.Enumerate(&d3d_, nullptr), S_OK);
    // A reference, so the checks below see what ApplySelection corrects in place.
    DXSelection& s = g_CurrentAdapter->selection;
    EXPECT_EQ(s.windowed, 1);
    EXPECT_EQ(s.deviceType, D3DDEVTYPE_HAL);
    s.multisampleType = D3DMULTISAMPLE_NONMASKABLE;
    s.multisampleQuality = 5;
    g_CurrentAdapter->ApplySelection(nullptr);
    // Three levels are numbered 0 to 2, so the requested 5 is brought down to 2.
    EXPECT_EQ(s.multisampleQuality, 2u);
    // A type the combination does not list falls back to its first type.
    s.multisampleType = D3DMULTISAMPLE_TYPE(4);
    g_CurrentAdapter->ApplySelection(nullptr);
    EXPECT_EQ(s.multisampleType, D3DMULTISAMPLE_NONE);
    // The quality is clamped again for the type fallen back to, so the 2 from before does not
    // survive.
    EXPECT_EQ(s.multisampleQuality, 0u);
}

TEST_F(DXEnumerationTest, WindowModeFallbackOrder)
{
    ASSERT_EQ(enumeration_.Enumerate(&d3d_, nullptr), S_OK);
    DXAdapterInfo& a = *g_CurrentAdapter;
    DXDeviceInfo* hal = a.FindDeviceInfo(D3DDEVTYPE_HAL);
    // Full screen in a 16-bit mode while the back buffer is A8R8G8B8: the combination with the
    // mode's own format as back buffer is taken.
    a.ApplySelection(hal->FindCombo(D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, 1));
    // Written straight into the selection, so the combination still has the 32-bit format until
    // ApplyWindowMode brings the two together.
    a.selection.fullscreenMode = {640, 480, 60, D3DFMT_R5G6B5};
    ASSERT_TRUE(a.ApplyWindowMode(0));
    EXPECT_EQ(a.selection.combo->adapterFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(a.selection.combo->backBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(a.selection.windowed, 0);
    // Back to a window: the desktop format with the current back buffer.
    ASSERT_TRUE(a.ApplyWindowMode(1));
    EXPECT_EQ(a.selection.combo->adapterFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(a.selection.combo->backBufferFormat, D3DFMT_R5G6B5);
    // An unknown full-screen format: the first full-screen combination.
    a.selection.fullscreenMode.Format = D3DFMT_X1R5G5B5;
    ASSERT_TRUE(a.ApplyWindowMode(0));
    EXPECT_EQ(a.selection.combo, hal->FindWindowedCombo(0));
    // The fallbacks stay within the selected device type, so without combinations for that type
    // the call fails instead of going back to the HAL.
    a.selection.deviceType = D3DDEVTYPE_REF;
    EXPECT_FALSE(a.ApplyWindowMode(1));
}

TEST_F(DXEnumerationTest, DisplayModeSelectionFallsBackToTheDesktop)
{
    ASSERT_EQ(enumeration_.Enumerate(&d3d_, nullptr), S_OK);
    // No mode runs at 85 Hz, but the size and format exist: the 60 Hz mode wins over the desktop
    // fallback.
    ASSERT_TRUE(enumeration_.SelectDisplayMode({640, 480, 85, D3DFMT_X8R8G8B8}));
    EXPECT_EQ(g_CurrentAdapter->selection.fullscreenMode.Width, 640u) << "same size, other rate";
    EXPECT_EQ(g_CurrentAdapter->selection.fullscreenMode.RefreshRate, 60u);
    // No mode has this size, so the selection goes to the desktop mode, 1024 wide.
    ASSERT_TRUE(enumeration_.SelectDisplayMode({333, 222, 60, D3DFMT_X8R8G8B8}));
    EXPECT_EQ(g_CurrentAdapter->selection.fullscreenMode.Width, 1024u);
    // A rate of 0 accepts any rate, and 16 is matched against the bits of the mode's format.
    // X8R8G8B8 counts as 32 bits, so the search for 24 below finds nothing.
    const D3DDISPLAYMODE* mode = enumeration_.FindDisplayMode(640, 480, 16, 0);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->Format, D3DFMT_R5G6B5);
    EXPECT_EQ(enumeration_.FindDisplayMode(640, 480, 24, 60), nullptr);
}

TEST_F(DXEnumerationTest, TheFirstAdapterWithAHalDeviceIsCurrent)
{
    // Copied before the first adapter loses its HAL, so the second keeps one.
    FakeDirect3D::Adapter second = d3d_.adapters[0];
    d3d_.adapters[0].hal = false;
    d3d_.adapters[0].reference = true;
    d3d_.adapters.push_back(second);
    ASSERT_EQ(enumeration_.Enumerate(&d3d_, nullptr), S_OK);
    EXPECT_EQ(g_CurrentAdapter->ordinal, 1u);
    EXPECT_EQ(g_CurrentAdapter->monitorIndex, 1);
    // The link holds both ways: the adapter names its monitor and the monitor its adapter.
    EXPECT_EQ(enumeration_.monitors.items[1].adapterOrdinal, 1);
    EXPECT_EQ(enumeration_.Enumerate(nullptr, nullptr), E_FAIL);
}

TEST(DXEnumerationLayerTest, RealLayerOffersWindowedAndFullScreenHal)
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    DXEnumeration enumeration;
    ASSERT_EQ(enumeration.Enumerate(d3d, SaverConfirm), S_OK);
    DXDeviceInfo* hal = g_CurrentAdapter->FindDeviceInfo(D3DDEVTYPE_HAL);
    ASSERT_NE(hal, nullptr);
    const DXDeviceCombo* windowed = hal->FindWindowedCombo(1);
    const DXDeviceCombo* full = hal->FindWindowedCombo(0);
    ASSERT_NE(windowed, nullptr);
    ASSERT_NE(full, nullptr);
    // The saver's check accepts hardware here, so the real layer's HAL has to report both skinning
    // and hardware transform.
    EXPECT_EQ(windowed->vertexProcessingTypes.items[0], DXVP_HARDWARE);
    EXPECT_TRUE(g_CurrentAdapter->CheckFormat(0, D3DRTYPE_TEXTURE, D3DFMT_DXT5));
    enumeration.ReleaseAdapters();
    // The global is cleared along with the adapters, so it does not point at freed ones.
    EXPECT_EQ(g_CurrentAdapter, nullptr);
    // A count of 0 shows that the enumeration left no reference of its own on the interface.
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST(FormatHelpersTest, BitsOfFormats)
{
    struct Case {
        D3DFORMAT format;
        UINT bits, alpha, depth, stencil;
    } cases[] = {{D3DFMT_A8R8G8B8, 32, 8, 0, 0}, {D3DFMT_R5G6B5, 16, 0, 0, 0}, {D3DFMT_A1R5G5B5, 16, 1, 0, 0},
                 {D3DFMT_R8G8B8, 24, 0, 0, 0},   {D3DFMT_DXT3, 0, 4, 0, 0},    {D3DFMT_D24S8, 0, 0, 24, 8},
                 {D3DFMT_D15S1, 0, 0, 15, 1},    {D3DFMT_D24X4S4, 0, 0, 24, 4}, {D3DFMT_R3G3B2, 8, 0, 0, 0}};
    // Each helper answers 0 for what it does not cover: depth formats and DXT3 have no bits per
    // pixel here, though DXT3 still reports its 4 alpha bits. Unused bits are left out, so D24X4S4
    // gives 24 and 4.
    for (const Case& c : cases) {
        EXPECT_EQ(FormatBitsPerPixel(c.format), c.bits) << c.format;
        EXPECT_EQ(FormatAlphaBits(c.format), c.alpha) << c.format;
        EXPECT_EQ(FormatDepthBits(c.format), c.depth) << c.format;
        EXPECT_EQ(FormatStencilBits(c.format), c.stencil) << c.format;
    }
    // Pure is a flag added to hardware processing and not a mode by itself, so both bits are
    // expected; an unknown type gives no flags.
    EXPECT_EQ(VertexProcessingFlags(DXVP_PURE_HARDWARE), D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE);
    EXPECT_EQ(VertexProcessingFlags(7), 0u);
}

}  // namespace
}  // namespace tw::test
