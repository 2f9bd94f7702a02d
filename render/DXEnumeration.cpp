/*
 * Asks Direct3D what each adapter can do and keeps the answers as a tree of adapters, device types
 * and usable format combinations. Enumerate builds it from the top: monitors first, then each
 * adapter's filtered and sorted display modes, then its devices through EnumerateDevices, which
 * has EnumerateCombo fill in each combination; branches that end up empty are dropped. Each
 * adapter also carries a selection, which ApplyWindowMode and ApplySelection keep within what the
 * chosen combination supports. The order of the candidate lists matters throughout, since
 * fallbacks take the first supported item. Limits and switches such as minDepthBits must be set
 * before Enumerate runs.
 */
#include "render/DXEnumeration.h"

#include "platform/win/display.h"
#include "core/GlobalOrder.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <new>

DXEnumeration g_Enumeration TW_GLOBAL_RENDER;
DXAdapterInfo* g_CurrentAdapter = nullptr;

namespace {

// The top bit is set, so FAILED() treats this as an error like the system's own codes.
constexpr HRESULT kNoCompatibleDevice = (HRESULT)0x82000003u;

template <typename T>
bool Contains(const DynArray<T>& list, const T& value)
{
    return list.Find(value, 0, uint32_t(list.count)) >= 0;
}

}  // namespace

// A pure device is an addition to hardware processing, so that type yields both flags. An unknown
// type yields 0, which names no processing mode.
DWORD VertexProcessingFlags(int type)
{
    switch (type) {
    case DXVP_SOFTWARE: return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    case DXVP_MIXED: return D3DCREATE_MIXED_VERTEXPROCESSING;
    case DXVP_HARDWARE: return D3DCREATE_HARDWARE_VERTEXPROCESSING;
    case DXVP_PURE_HARDWARE: return D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    default: return 0;
    }
}

// Counts the stored bits, unused ones included: D3DFMT_X8R8G8B8 gives 32, not 24. An unlisted
// format gives 0 and so fails the minColourBits test in Enumerate unless that limit is 0.
UINT FormatBitsPerPixel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_R8G8B8: return 24;
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A2B10G10R10: case D3DFMT_A2R10G10B10:
        return 32;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2: case D3DFMT_X4R4G4B4:
        return 16;
    case D3DFMT_R3G3B2: return 8;
    default: return 0;
    }
}

UINT FormatAlphaBits(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_A8R3G3B2: case D3DFMT_DXT5: return 8;
    case D3DFMT_A1R5G5B5: case D3DFMT_DXT1: case D3DFMT_DXT2: return 1;
    case D3DFMT_A4R4G4B4: case D3DFMT_DXT3: case D3DFMT_DXT4: return 4;
    case D3DFMT_A2B10G10R10: case D3DFMT_A2R10G10B10: return 2;
    case D3DFMT_A16B16G16R16: return 16;
    default: return 0;
    }
}

// Gives the depth part alone, so D3DFMT_D24S8 counts as 24 although a pixel takes 32 bits. Formats
// not listed give 0 and fail a non-zero minDepthBits.
UINT FormatDepthBits(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16_LOCKABLE: case D3DFMT_D16: return 16;
    case D3DFMT_D32: case D3DFMT_D32F_LOCKABLE: return 32;
    case D3DFMT_D15S1: return 15;
    case D3DFMT_D24S8: case D3DFMT_D24X8: case D3DFMT_D24X4S4: case D3DFMT_D24FS8: return 24;
    default: return 0;
    }
}

// A depth format without stencil gives 0, which passes only while minStencilBits is 0.
UINT FormatStencilBits(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D15S1: return 1;
    case D3DFMT_D24S8: case D3DFMT_D24FS8: return 8;
    case D3DFMT_D24X4S4: return 4;
    default: return 0;
    }
}

int CompareDisplayModes(const void* a, const void* b)
{
    const D3DDISPLAYMODE& x = *static_cast<const D3DDISPLAYMODE*>(a);
    const D3DDISPLAYMODE& y = *static_cast<const D3DDISPLAYMODE*>(b);
    // The fields are compared rather than subtracted because they are unsigned: 640 - 800 would
    // wrap to a huge number instead of going negative.
    if (x.Width != y.Width)
        return x.Width < y.Width ? -1 : 1;
    if (x.Height != y.Height)
        return x.Height < y.Height ? -1 : 1;
    if (x.Format != y.Format)
        return x.Format < y.Format ? -1 : 1;
    if (x.RefreshRate != y.RefreshRate)
        return x.RefreshRate < y.RefreshRate ? -1 : 1;
    return 0;
}

// EnumerateCombo stores one record for each depth format it accepts, so null means that this
// combination cannot use the format.
DXMultisampleInfo* DXDeviceCombo::FindMultisample(D3DFORMAT depthFormat) const
{
    for (int32_t i = 0; i < multisamples.count; ++i)
        if (multisamples.items[i]->depthFormat == depthFormat)
            return multisamples.items[i];
    return nullptr;
}

bool DXDeviceCombo::SupportsNonmaskableMultisample(D3DFORMAT depthFormat) const
{
    const DXMultisampleInfo* info = FindMultisample(depthFormat);
    return info && Contains(info->types, D3DMULTISAMPLE_NONMASKABLE);
}

// Returns the first match in enumeration order, which follows the candidate lists, so earlier
// formats are preferred. Combinations store exactly 0 or 1 here, so the argument must be 0 or 1
// and not just any non-zero value.
DXDeviceCombo* DXDeviceInfo::FindWindowedCombo(int windowed) const
{
    for (int32_t i = 0; i < combos.count; ++i)
        if (combos.items[i]->windowed == windowed)
            return combos.items[i];
    return nullptr;
}

DXDeviceCombo* DXDeviceInfo::FindCombo(D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, int windowed) const
{
    for (int32_t i = 0; i < combos.count; ++i) {
        DXDeviceCombo* c = combos.items[i];
        if (c->adapterFormat == adapterFormat && c->backBufferFormat == backBufferFormat && c->windowed == windowed)
            return c;
    }
    return nullptr;
}

// Each choice already made is kept if the combination supports it and otherwise falls back to the
// first supported one. Depth format comes before multisampling, because the multisample types are
// looked up by depth format.
void DXAdapterInfo::ApplySelection(DXDeviceCombo* combo)
{
    DXSelection& s = selection;
    if (combo) {
        s.combo = combo;
    } else if (!s.combo) {
        if (DXDeviceInfo* device = CurrentDeviceInfo())
            s.combo = device->FindWindowedCombo(s.windowed);
        // Without a combination there is nothing to fit to, and the selection stays as it was.
        if (!s.combo)
            return;
    }
    DXDeviceCombo& c = *s.combo;
    s.windowed = c.windowed;
    s.deviceType = c.deviceInfo->deviceType;
    // A combination without depth formats gives D3DFMT_UNKNOWN; the vertex processing and interval
    // choices below are left alone when their lists are empty.
    if (!Contains(c.depthFormats, s.depthStencilFormat))
        s.depthStencilFormat = c.depthFormats.count > 0 ? c.depthFormats.items[0] : D3DFMT_UNKNOWN;
    if (!Contains(c.vertexProcessingTypes, s.vertexProcessingType) && c.vertexProcessingTypes.count > 0)
        s.vertexProcessingType = c.vertexProcessingTypes.items[0];
    if (!Contains(c.presentIntervals, s.presentInterval) && c.presentIntervals.count > 0)
        s.presentInterval = c.presentIntervals.items[0];
    if (const DXMultisampleInfo* ms = c.FindMultisample(s.depthStencilFormat)) {
        int at = ms->types.Find(s.multisampleType, 0, uint32_t(ms->types.count));
        if (at >= 0) {
            // The stored number is a count of quality levels, so the highest level is one less:
            // with 4 levels, a quality of 6 becomes 3. The test for 0 keeps the unsigned
            // subtraction from wrapping.
            DWORD levels = ms->qualityLevels.items[at];
            if (levels > 0 && s.multisampleQuality > levels - 1)
                s.multisampleQuality = levels - 1;
        } else if (ms->types.count > 0) {
            // A quality level belongs to its type, so a change of type starts again at level 0.
            s.multisampleType = ms->types.items[0];
            s.multisampleQuality = 0;
        }
    }
}

// Returns false only when the adapter has no device of the selected type. True does not promise a
// change: if no combination fits the window mode, the selection is left untouched.
bool DXAdapterInfo::ApplyWindowMode(int windowed)
{
    DXDeviceInfo* device = CurrentDeviceInfo();
    if (!device)
        return false;
    // A window shares the desktop's format, while full screen uses the format of the selected
    // mode; fullscreenMode must therefore be set before a call with 0.
    D3DFORMAT adapterFormat = windowed ? desktopMode.Format : selection.fullscreenMode.Format;
    D3DFORMAT backFormat = selection.combo ? selection.combo->backBufferFormat : adapterFormat;
    DXDeviceCombo* combo = device->FindCombo(adapterFormat, backFormat, windowed);
    // The search loosens in steps. For a window on an X8R8G8B8 desktop with an A8R8G8B8 back
    // buffer, it tries that pair, then X8R8G8B8 for both, then the first windowed combination of
    // the device.
    if (!combo && adapterFormat != backFormat)
        combo = device->FindCombo(adapterFormat, adapterFormat, windowed);
    if (!combo)
        combo = device->FindWindowedCombo(windowed);
    if (combo)
        ApplySelection(combo);
    return true;
}

// An exact refresh rate wins; otherwise the first mode of the same size and format is taken. As
// the modes are sorted, that is the lowest rate: with 60, 75 and 85 listed, a request for 100
// gives 60. The pointer leads into displayModes and lasts no longer than that array's contents.
const D3DDISPLAYMODE* DXAdapterInfo::FindDisplayMode(const D3DDISPLAYMODE& mode) const
{
    const D3DDISPLAYMODE* sameSize = nullptr;
    for (int32_t i = 0; i < displayModes.count; ++i) {
        const D3DDISPLAYMODE& m = displayModes.items[i];
        if (m.Format != mode.Format || m.Width != mode.Width || m.Height != mode.Height)
            continue;
        if (m.RefreshRate == mode.RefreshRate)
            return &m;
        if (!sameSize)
            sameSize = &m;
    }
    return sameSize;
}

// Null also covers a type that the driver has but for which EnumerateDevices found no usable
// combination.
DXDeviceInfo* DXAdapterInfo::FindDeviceInfo(D3DDEVTYPE type) const
{
    for (int32_t i = 0; i < devices.count; ++i)
        if (devices.items[i]->deviceType == type)
            return devices.items[i];
    return nullptr;
}

// The answer depends on the current selection, as both the device type and the adapter format come
// from it; without a selected combination it is false.
bool DXAdapterInfo::CheckFormat(DWORD usage, D3DRESOURCETYPE resourceType, D3DFORMAT format) const
{
    if (!direct3d || !selection.combo)
        return false;
    return SUCCEEDED(direct3d->CheckDeviceFormat(ordinal, selection.deviceType, selection.combo->adapterFormat, usage,
                                                 resourceType, format));
}

// The order of these lists is an order of preference: it carries over into each combination, where
// ApplySelection and FindWindowedCombo fall back to the first entry.
DXEnumeration::DXEnumeration()
{
    for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5})
        adapterFormats.Add(f);
    for (D3DFORMAT f : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5})
        backBufferFormats.Add(f);
    for (D3DFORMAT f : {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D16, D3DFMT_D15S1})
        depthStencilFormats.Add(f);
    // The values run from D3DMULTISAMPLE_NONE at 0 through D3DMULTISAMPLE_NONMASKABLE at 1 to 16
    // samples. With none first, a fallback turns multisampling off wherever that is supported.
    for (DWORD t = 0; t <= 16; ++t)
        multisampleTypes.Add(D3DMULTISAMPLE_TYPE(t));
    for (UINT i : {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE,
                   D3DPRESENT_INTERVAL_TWO, D3DPRESENT_INTERVAL_THREE, D3DPRESENT_INTERVAL_FOUR})
        presentIntervals.Add(i);
}

DXEnumeration::~DXEnumeration() = default;

// Pointers to adapters, devices or combinations kept elsewhere must not be used after this. The
// global is compared before currentAdapter is cleared, and it is reset only if it named this
// enumeration's adapter.
void DXEnumeration::ReleaseAdapters()
{
    adapters.DeleteAll();
    if (g_CurrentAdapter == currentAdapter)
        g_CurrentAdapter = nullptr;
    currentAdapter = nullptr;
}

HRESULT DXEnumeration::EnumerateMonitors()
{
    // One monitor per display: the window services number the displays as the adapters do, so each
    // adapter's monitor handle names its display, whose rectangle the monitor information gives.
    monitors.RemoveAll();
    // This covers the whole adapter count even when allAdapters is false and Enumerate goes on to
    // examine only the first.
    const UINT count = direct3d->GetAdapterCount();
    for (UINT i = 0; i < count; ++i) {
        DXMonitorInfo m{};
        D3DADAPTER_IDENTIFIER9 id{};
        direct3d->GetAdapterIdentifier(i, 0, &id);
        // The precision of 127 leaves room for the terminator in the 128-byte buffers.
        std::snprintf(m.deviceDescription, sizeof m.deviceDescription, "%.127s", id.DeviceName);
        std::snprintf(m.monitorDescription, sizeof m.monitorDescription, "%.127s", id.Description);
        m.monitor = direct3d->GetAdapterMonitor(i);
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (m.monitor && GetMonitorInfoA(m.monitor, &info)) {
            m.desktopRect = info.rcMonitor;
        } else {
            // Without monitor information, the desktop size placed at the origin stands in, so the
            // rectangle still has the right width and height.
            D3DDISPLAYMODE desktop{};
            direct3d->GetAdapterDisplayMode(i, &desktop);
            m.desktopRect = {0, 0, LONG(desktop.Width), LONG(desktop.Height)};
        }
        m.adapterOrdinal = -1;
        if (!monitors.Add(m))
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Fills the depth, multisample, vertex processing and interval lists of one combination. Finding
// nothing is not an error: the lists stay empty and EnumerateDevices discards the combination.
// Failure is returned for lack of memory.
HRESULT DXEnumeration::EnumerateCombo(DXDeviceCombo& c)
{
    const UINT ordinal = c.deviceInfo->adapter->ordinal;
    const D3DDEVTYPE type = c.deviceInfo->deviceType;
    for (int32_t i = 0; i < depthStencilFormats.count; ++i) {
        D3DFORMAT f = depthStencilFormats.items[i];
        // With minStencilBits at 4, for example, D24S8 and D24X4S4 remain of the default
        // candidates, while D24X8, with no stencil, is dropped.
        if (FormatDepthBits(f) < minDepthBits || FormatStencilBits(f) < minStencilBits)
            continue;
        // The first call asks whether the format exists as a depth surface in this adapter format,
        // the second whether it can be used together with this back buffer.
        if (FAILED(direct3d->CheckDeviceFormat(ordinal, type, c.adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, f)) ||
            FAILED(direct3d->CheckDepthStencilMatch(ordinal, type, c.adapterFormat, c.backBufferFormat, f)))
            continue;
        auto* ms = new (std::nothrow) DXMultisampleInfo();
        if (!ms)
            return E_OUTOFMEMORY;
        ms->depthFormat = f;
        for (int32_t t = 0; t < multisampleTypes.count; ++t) {
            D3DMULTISAMPLE_TYPE m = multisampleTypes.items[t];
            DWORD quality = 0;
            // A render target and its depth surface must have the same multisample type, so both
            // formats have to support it. The quality count kept is the back buffer's.
            if (SUCCEEDED(direct3d->CheckDeviceMultiSampleType(ordinal, type, c.backBufferFormat, c.windowed, m, &quality)) &&
                SUCCEEDED(direct3d->CheckDeviceMultiSampleType(ordinal, type, f, c.windowed, m, nullptr))) {
                // The two arrays run in parallel: ApplySelection uses a type's index to read its
                // quality count, so they must grow together.
                if (!ms->types.Add(m) || !ms->qualityLevels.Add(quality)) {
                    delete ms;
                    return E_OUTOFMEMORY;
                }
            }
        }
        if (ms->types.count == 0) {
            delete ms;
            continue;
        }
        // Once added, the record belongs to the combination; until then each failing path has to
        // delete it here.
        if (!c.depthFormats.Add(f) || !c.multisamples.Add(ms)) {
            delete ms;
            return E_OUTOFMEMORY;
        }
    }
    const D3DCAPS9& caps = c.deviceInfo->caps;
    // Without a callback each type is accepted; with one, a negative result refuses the type for
    // this pair of formats and window mode.
    auto accept = [&](int vp) {
        return !confirm || confirm(&caps, vp, c.adapterFormat, c.backBufferFormat, c.windowed) >= 0;
    };
    // The three hardware modes need hardware transform and lighting, and they are added before
    // software so that a fallback prefers them. Software stands outside the test, so a device
    // without that ability can still be used.
    if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
        if ((caps.DevCaps & D3DDEVCAPS_PUREDEVICE) && pureHardwareVP && accept(DXVP_PURE_HARDWARE))
            c.vertexProcessingTypes.Add(DXVP_PURE_HARDWARE);
        if (hardwareVP && accept(DXVP_HARDWARE))
            c.vertexProcessingTypes.Add(DXVP_HARDWARE);
        if (mixedVP && accept(DXVP_MIXED))
            c.vertexProcessingTypes.Add(DXVP_MIXED);
    }
    if (softwareVP && accept(DXVP_SOFTWARE))
        c.vertexProcessingTypes.Add(DXVP_SOFTWARE);
    for (int32_t i = 0; i < presentIntervals.count; ++i) {
        UINT interval = presentIntervals.items[i];
        // Direct3D 9 allows waiting for two or more vertical retraces only in full screen.
        if (c.windowed && (interval == D3DPRESENT_INTERVAL_TWO || interval == D3DPRESENT_INTERVAL_THREE ||
                           interval == D3DPRESENT_INTERVAL_FOUR))
            continue;
        // D3DPRESENT_INTERVAL_DEFAULT is 0, so masking it with the capability bits could never
        // succeed and it needs a test of its own. It is also the selection's starting value, which
        // therefore stays valid for each combination.
        if (interval == D3DPRESENT_INTERVAL_DEFAULT || (caps.PresentationIntervals & interval))
            c.presentIntervals.Add(interval);
    }
    return S_OK;
}

// Tries each pairing of adapter format, back-buffer format and window mode for the hardware and
// reference devices, and keeps the ones that work. A new object belongs to this method until an
// Add succeeds, so each early exit deletes what has not been handed over.
HRESULT DXEnumeration::EnumerateDevices(DXAdapterInfo& adapter, const DynArray<D3DFORMAT>& formats)
{
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        if (type == D3DDEVTYPE_REF && !referenceDevice)
            continue;
        auto* device = new (std::nothrow) DXDeviceInfo();
        if (!device)
            return E_OUTOFMEMORY;
        device->deviceType = type;
        device->adapter = &adapter;
        // An adapter without this device type is normal, so the loop moves on instead of failing.
        if (FAILED(direct3d->GetDeviceCaps(adapter.ordinal, type, &device->caps))) {
            delete device;
            continue;
        }
        for (int32_t a = 0; a < formats.count; ++a) {
            const D3DFORMAT adapterFormat = formats.items[a];
            // Full screen needs display modes in the format; the desktop's format also serves windows.
            const bool hasModes = [&] {
                for (int32_t m = 0; m < adapter.displayModes.count; ++m)
                    if (adapter.displayModes.items[m].Format == adapterFormat)
                        return true;
                return false;
            }();
            for (int32_t b = 0; b < backBufferFormats.count; ++b) {
                const D3DFORMAT backFormat = backBufferFormats.items[b];
                if (FormatAlphaBits(backFormat) < minAlphaBits)
                    continue;
                for (int windowed = 0; windowed <= 1; ++windowed) {
                    // A desktop format whose modes were all filtered out still gets windowed
                    // combinations, but no full-screen ones.
                    if (!windowed && !hasModes)
                        continue;
                    if (FAILED(direct3d->CheckDeviceType(adapter.ordinal, type, adapterFormat, backFormat, windowed)))
                        continue;
                    // With this switch on, a back-buffer format is refused if the device cannot
                    // blend into it after the pixel shader.
                    if (postPixelShaderBlending &&
                        FAILED(direct3d->CheckDeviceFormat(adapter.ordinal, type, adapterFormat,
                                                           D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE,
                                                           backFormat)))
                        continue;
                    auto* combo = new (std::nothrow) DXDeviceCombo();
                    if (!combo) {
                        delete device;
                        return E_OUTOFMEMORY;
                    }
                    combo->windowed = windowed;
                    combo->adapterFormat = adapterFormat;
                    combo->backBufferFormat = backFormat;
                    combo->deviceInfo = device;
                    HRESULT hr = EnumerateCombo(*combo);
                    if (FAILED(hr)) {
                        delete combo;
                        delete device;
                        return hr;
                    }
                    // A device cannot be set up without a choice from each of these lists, so a
                    // combination with a gap is dropped here and later code can rely on a first
                    // entry in each.
                    if (combo->depthFormats.count == 0 || combo->vertexProcessingTypes.count == 0 ||
                        combo->presentIntervals.count == 0 || combo->multisamples.count == 0) {
                        delete combo;
                        continue;
                    }
                    if (!device->combos.Add(combo)) {
                        delete combo;
                        delete device;
                        return E_OUTOFMEMORY;
                    }
                }
            }
        }
        if (device->combos.count == 0) {
            delete device;
            continue;
        }
        if (!adapter.devices.Add(device)) {
            delete device;
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

// Can be called again: the old adapters are freed first. After a failure partway, adapters already
// added stay in the list, but currentAdapter is null because it is set only near the end.
HRESULT DXEnumeration::Enumerate(IDirect3D9* d3d, DXConfirmDeviceCallback callback)
{
    if (!d3d)
        return E_FAIL;
    direct3d = d3d;
    confirm = callback;
    ReleaseAdapters();
    HRESULT hr = EnumerateMonitors();
    if (FAILED(hr))
        return hr;
    const UINT count = allAdapters ? direct3d->GetAdapterCount() : 1;
    for (UINT ordinal = 0; ordinal < count; ++ordinal) {
        auto* adapter = new (std::nothrow) DXAdapterInfo();
        if (!adapter)
            return E_OUTOFMEMORY;
        adapter->ordinal = ordinal;
        adapter->direct3d = direct3d;
        direct3d->GetAdapterIdentifier(ordinal, 0, &adapter->identifier);
        direct3d->GetAdapterDisplayMode(ordinal, &adapter->desktopMode);
        // Full screen starts from the desktop's own mode until SelectDisplayMode picks another.
        adapter->selection.fullscreenMode = adapter->desktopMode;
        HMONITOR monitor = direct3d->GetAdapterMonitor(ordinal);
        // Matching goes by monitor handle and links both ways. Null handles are skipped, since two
        // unattached displays would otherwise count as the same one; monitorIndex then stays -1
        // and the device list passes the adapter over.
        for (int32_t m = 0; m < monitors.count; ++m) {
            if (monitors.items[m].monitor && monitors.items[m].monitor == monitor) {
                adapter->monitorIndex = m;
                monitors.items[m].adapterOrdinal = int(ordinal);
                break;
            }
        }
        // Display modes at the desktop's refresh rate, of the candidate formats.
        DynArray<D3DFORMAT> formats;
        for (int32_t f = 0; f < adapterFormats.count; ++f) {
            const D3DFORMAT format = adapterFormats.items[f];
            bool listed = false;
            const UINT modes = direct3d->GetAdapterModeCount(ordinal, format);
            for (UINT i = 0; i < modes; ++i) {
                D3DDISPLAYMODE mode;
                if (FAILED(direct3d->EnumAdapterModes(ordinal, format, i, &mode)))
                    continue;
                // On a 60 Hz desktop, a 1920 by 1080 mode at 75 Hz is refused unless
                // anyRefreshRate is set. The size, rate and colour limits are inclusive.
                if ((!anyRefreshRate && mode.RefreshRate != adapter->desktopMode.RefreshRate) ||
                    mode.Width < minFullscreenWidth || mode.Height < minFullscreenHeight || mode.Width > maxWidth ||
                    mode.Height > maxHeight || mode.RefreshRate < minRefresh || mode.RefreshRate > maxRefresh ||
                    FormatBitsPerPixel(mode.Format) < minColourBits)
                    continue;
                if (!adapter->displayModes.Add(mode)) {
                    delete adapter;
                    return E_OUTOFMEMORY;
                }
                listed = true;
            }
            // A format counts as a candidate only if at least one of its modes passed the filter.
            if (listed)
                formats.Add(format);
        }
        // Windows are drawn in the desktop's format, so it is examined even when no mode in it
        // passed.
        if (!Contains(formats, adapter->desktopMode.Format))
            formats.Add(adapter->desktopMode.Format);
        // Both FindDisplayMode searches rely on this order, which makes their first match the one
        // with the lowest refresh rate within a format.
        if (adapter->displayModes.count > 1)
            std::qsort(adapter->displayModes.items, size_t(adapter->displayModes.count), sizeof(D3DDISPLAYMODE),
                       CompareDisplayModes);
        hr = EnumerateDevices(*adapter, formats);
        if (FAILED(hr)) {
            delete adapter;
            return hr;
        }
        if (adapter->devices.count == 0) {
            delete adapter;
            continue;
        }
        if (!adapters.Add(adapter)) {
            delete adapter;
            return E_OUTOFMEMORY;
        }
    }
    if (adapters.count == 0)
        return kNoCompatibleDevice;
    // The first adapter is the fallback; the first one with a usable hardware device replaces it.
    currentAdapter = adapters.items[0];
    for (int32_t i = 0; i < adapters.count; ++i) {
        if (adapters.items[i]->FindDeviceInfo(D3DDEVTYPE_HAL)) {
            currentAdapter = adapters.items[i];
            break;
        }
    }
    g_CurrentAdapter = currentAdapter;
    // A fresh selection is windowed and has no combination, so null makes this take the first
    // windowed one of the hardware device. Other adapters get theirs later, through
    // ApplyWindowMode.
    currentAdapter->ApplySelection(nullptr);
    return S_OK;
}

bool DXEnumeration::SelectDisplayMode(const D3DDISPLAYMODE& mode)
{
    if (!currentAdapter)
        return false;
    const D3DDISPLAYMODE* found = currentAdapter->FindDisplayMode(mode);
    // The mode is stored before the call below, which reads its format to find a full-screen
    // combination. An unlisted mode gives way to the desktop's.
    currentAdapter->selection.fullscreenMode = found ? *found : currentAdapter->desktopMode;
    return currentAdapter->ApplyWindowMode(0);
}

// Searches by colour depth instead of exact format, so 16 matches both R5G6B5 and X1R5G5B5. The
// first match of the right size is remembered, but an exact refresh rate further on still wins,
// even in another format of the same depth. Null means that no mode of this size and depth is
// listed.
const D3DDISPLAYMODE* DXEnumeration::FindDisplayMode(UINT width, UINT height, UINT bits, UINT refresh) const
{
    if (!currentAdapter)
        return nullptr;
    const D3DDISPLAYMODE* sameSize = nullptr;
    const DynArray<D3DDISPLAYMODE>& modes = currentAdapter->displayModes;
    for (int32_t i = 0; i < modes.count; ++i) {
        const D3DDISPLAYMODE& m = modes.items[i];
        if (FormatBitsPerPixel(m.Format) != bits || m.Width != width || m.Height != height)
            continue;
        if (m.RefreshRate == refresh)
            return &m;
        if (!sameSize)
            sameSize = &m;
    }
    return sameSize;
}
