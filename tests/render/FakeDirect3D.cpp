/*
 * Answers Direct3D 9 enumeration queries from plain tables, with no driver or display behind them.
 * The constructor supplies one adapter with hardware caps and four modes, and later answers follow
 * whatever the public tables hold at the time of the call. Device queries pass through Has first,
 * which checks both the adapter index and the device type, so the indexing after it stays in
 * range. Queries about displays and modes need no device and check just the index.
 */
#include "tests/render/FakeDirect3D.h"

#include "render/DXEnumeration.h"

#include <cstdio>

namespace tw::test {

D3DCAPS9 HardwareCaps()
{
    // The braces zero the structure, so a capability not set below reads as absent.
    D3DCAPS9 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    caps.MaxVertexBlendMatrices = 2;
    caps.SrcBlendCaps = D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA;
    caps.DestBlendCaps = D3DPBLENDCAPS_INVSRCALPHA;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO | D3DPRESENT_INTERVAL_IMMEDIATE;
    return caps;
}

FakeDirect3D::FakeDirect3D()
{
    Adapter a;
    a.halCaps = HardwareCaps();
    a.referenceCaps = HardwareCaps();
    a.referenceCaps.DeviceType = D3DDEVTYPE_REF;
    // Both formats get the same two resolutions at 60 Hz, so full-screen queries can succeed at 32
    // and at 16 bits.
    for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
        a.modes[f] = {{640, 480, 60, f}, {1024, 768, 60, f}};
    adapters.push_back(a);
}

bool FakeDirect3D::Has(UINT adapter, D3DDEVTYPE type) const
{
    if (adapter >= adapters.size())
        return false;
    // Device types other than HAL and REF end up false here, whatever the two flags say.
    return type == D3DDEVTYPE_HAL ? adapters[adapter].hal : type == D3DDEVTYPE_REF && adapters[adapter].reference;
}

HRESULT FakeDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier)
{
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    *identifier = {};
    std::snprintf(identifier->Description, sizeof identifier->Description, "Fake %u", adapter);
    return D3D_OK;
}

UINT FakeDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    if (adapter >= adapters.size())
        return 0;
    // Uses find because operator[] would add an empty mode list for each format asked about.
    auto found = adapters[adapter].modes.find(format);
    return found == adapters[adapter].modes.end() ? 0 : UINT(found->second.size());
}

HRESULT FakeDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode)
{
    // The count is 0 for an unknown adapter or format, so this one test rejects those as well as a
    // mode past the end. With two modes, index 2 fails. It also means operator[] below finds an
    // existing entry.
    if (mode >= GetAdapterModeCount(adapter, format))
        return D3DERR_INVALIDCALL;
    *displayMode = adapters[adapter].modes[format][mode];
    return D3D_OK;
}

HRESULT FakeDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    *mode = adapters[adapter].desktop;
    return D3D_OK;
}

HRESULT FakeDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                                      BOOL windowed)
{
    // Must come first, since the windowed branch indexes adapters. That branch leaves the back
    // buffer format out of the decision.
    if (!Has(adapter, type))
        return D3DERR_NOTAVAILABLE;
    // Windows use the desktop's format; full screen keeps the mode's depth.
    if (windowed ? adapterFormat != adapters[adapter].desktop.Format
                 : FormatBitsPerPixel(adapterFormat) != FormatBitsPerPixel(backBufferFormat))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT FakeDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE,
                                        D3DFORMAT format)
{
    if (!Has(adapter, type))
        return D3DERR_NOTAVAILABLE;
    // The table is consulted only for depth-stencil usage; other usages succeed on a device that
    // exists.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return depthFormats.count(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT FakeDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, BOOL,
                                                 D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels)
{
    if (!Has(adapter, type))
        return D3DERR_NOTAVAILABLE;
    DWORD levels = 0;
    if (multiSample == D3DMULTISAMPLE_NONE) {
        levels = 1;
    } else {
        auto found = multisampleLevels.find(multiSample);
        if (found == multisampleLevels.end())
            return D3DERR_NOTAVAILABLE;
        levels = found->second;
    }
    // The pointer may be null when the caller wants just the yes or no. On failure it is left
    // unwritten.
    if (qualityLevels)
        *qualityLevels = levels;
    return D3D_OK;
}

HRESULT FakeDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps)
{
    // Has lets through only HAL and REF, so "not HAL" below means the reference device.
    if (!Has(adapter, type))
        return D3DERR_NOTAVAILABLE;
    *caps = type == D3DDEVTYPE_HAL ? adapters[adapter].halCaps : adapters[adapter].referenceCaps;
    return D3D_OK;
}

}  // namespace tw::test
