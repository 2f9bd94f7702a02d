// The adapter object: one HAL adapter per SDL display, with the modes, formats and caps that the
// layer really supports.
#pragma once

#include "platform/win/com_object.h"
#include "platform/d3d9/interfaces.h"

namespace tw::d3d9 {

class Direct3D9 final : public host::ComObject<IDirect3D9> {
public:
    static Direct3D9* Create();

    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT format) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HMONITOR GetAdapterMonitor(UINT adapter) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

    // The multisample sample counts that GL offers (the quality levels of NONMASKABLE), highest first.
    static int MaxSamples();

private:
    Direct3D9() = default;
    ~Direct3D9() override;
    bool ValidAdapter(UINT adapter) const;
};

// The caps the layer reports for every adapter.
void FillCaps(UINT adapter, D3DCAPS9& caps);
// Lowers the shader level the caps report (0 none .. 3 shader model 3), so that every technique and
// fallback can be run.
void SetReportedShaderLevel(int level);

}  // namespace tw::d3d9
