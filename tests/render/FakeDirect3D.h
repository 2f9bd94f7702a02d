// A table-driven IDirect3D9: displays, modes, caps and format answers as a test sets them.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <map>
#include <set>
#include <vector>

namespace tw::test {

// The tables are public and read afresh on each call, so a test can change an answer between two
// queries. The object's lifetime belongs to whoever declares it, not to a reference count.
class FakeDirect3D final : public IDirect3D9 {
public:
    struct Adapter {
        // Windowed device checks succeed only for this format.
        D3DDISPLAYMODE desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
        // Keyed by display format; a mode's place in its vector is the index passed to
        // EnumAdapterModes.
        std::map<D3DFORMAT, std::vector<D3DDISPLAYMODE>> modes;
        // A test must switch the reference device on before queries for it succeed.
        bool hal = true, reference = false;
        // All zero in an adapter that a test builds itself; only the constructor's adapter starts
        // with HardwareCaps.
        D3DCAPS9 halCaps{}, referenceCaps{};
    };

    FakeDirect3D();

    // Every adapter's answers.
    std::vector<Adapter> adapters;
    std::set<D3DFORMAT> depthFormats{D3DFMT_D24S8, D3DFMT_D16};
    // Quality levels of each multisample type (absent: not offered; NONE always offered, 1 level).
    std::map<DWORD, DWORD> multisampleLevels;

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Constant counts: Release destroys nothing, so the fake can live on the stack.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    UINT GetAdapterCount() override { return UINT(adapters.size()); }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT format) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override;
    HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override { return D3D_OK; }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    // Adds one so that adapter 0 gets a non-null handle: adapters 0 and 1 give 1 and 2.
    HMONITOR GetAdapterMonitor(UINT adapter) override { return reinterpret_cast<HMONITOR>(uintptr_t(adapter) + 1); }
    // Fails for every request, so the fake serves enumeration but not rendering. The device
    // pointer is not written.
    HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9**) override
    {
        return D3DERR_NOTAVAILABLE;
    }

    bool Has(UINT adapter, D3DDEVTYPE type) const;
};

// Hardware transform and lighting, vertex shader 1.1, two blend matrices, the blend caps, interval ONE.
D3DCAPS9 HardwareCaps();

}  // namespace tw::test
