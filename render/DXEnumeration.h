// The Direct3D enumeration: every adapter with its monitor, display modes and device types, and for
// each device type every usable combination of formats, window mode, depth/stencil formats,
// multisample types, vertex processing and presentation intervals; each adapter keeps a selection.
#pragma once

#include "core/DynArray.h"
#include "platform/d3d9/d3d9.h"

struct DXAdapterInfo;
struct DXDeviceInfo;

// The framework's device check: (caps, vertex-processing type, adapter format, back-buffer format,
// windowed); a non-negative result accepts.
typedef HRESULT (*DXConfirmDeviceCallback)(const D3DCAPS9* caps, int vertexProcessingType, D3DFORMAT adapterFormat,
                                           D3DFORMAT backBufferFormat, BOOL windowed);

// Vertex-processing types and the creation flags they stand for.
enum DXVertexProcessing { DXVP_SOFTWARE = 0, DXVP_MIXED = 1, DXVP_HARDWARE = 2, DXVP_PURE_HARDWARE = 3 };
DWORD VertexProcessingFlags(int vertexProcessingType);

UINT FormatBitsPerPixel(D3DFORMAT format);
UINT FormatAlphaBits(D3DFORMAT format);
UINT FormatDepthBits(D3DFORMAT format);
UINT FormatStencilBits(D3DFORMAT format);
// Sort order of display modes: width, height, format, refresh rate, ascending (qsort style).
int CompareDisplayModes(const void* a, const void* b);

struct DXMonitorInfo {
    char deviceDescription[128];
    char monitorDescription[128];
    RECT desktopRect;
    HMONITOR monitor;  // null when not attached to the desktop
    int adapterOrdinal;  // -1 until matched
};

struct DXMultisampleInfo {
    D3DFORMAT depthFormat;
    DynArray<D3DMULTISAMPLE_TYPE> types;
    DynArray<DWORD> qualityLevels;  // one count per type
};

struct DXDeviceCombo {
    int windowed;
    D3DFORMAT adapterFormat;
    D3DFORMAT backBufferFormat;
    DXDeviceInfo* deviceInfo;
    DynArray<D3DFORMAT> depthFormats;
    DynArray<int> vertexProcessingTypes;
    DynArray<UINT> presentIntervals;
    OwnedPtrArray<DXMultisampleInfo> multisamples;

    virtual ~DXDeviceCombo() = default;
    DXMultisampleInfo* FindMultisample(D3DFORMAT depthFormat) const;
    bool SupportsNonmaskableMultisample(D3DFORMAT depthFormat) const;
};

struct DXDeviceInfo {
    D3DDEVTYPE deviceType;
    D3DCAPS9 caps;
    OwnedPtrArray<DXDeviceCombo> combos;
    DXAdapterInfo* adapter;

    virtual ~DXDeviceInfo() = default;
    DXDeviceCombo* FindWindowedCombo(int windowed) const;
    DXDeviceCombo* FindCombo(D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, int windowed) const;
};

struct DXSelection {
    DXDeviceCombo* combo = nullptr;
    int windowed = 1;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    D3DDISPLAYMODE fullscreenMode{};
    D3DFORMAT depthStencilFormat = D3DFMT_UNKNOWN;
    int vertexProcessingType = DXVP_HARDWARE;
    UINT presentInterval = 0;
    DWORD multisampleQuality = 0;
    D3DMULTISAMPLE_TYPE multisampleType = D3DMULTISAMPLE_NONE;
};

struct DXAdapterInfo {
    int monitorIndex = -1;
    UINT ordinal = 0;
    D3DDISPLAYMODE desktopMode{};
    D3DADAPTER_IDENTIFIER9 identifier{};
    DynArray<D3DDISPLAYMODE> displayModes;
    OwnedPtrArray<DXDeviceInfo> devices;
    DXSelection selection;
    IDirect3D9* direct3d = nullptr;  // the enumeration's, not counted

    virtual ~DXAdapterInfo() = default;
    // Makes the combination current (null keeps the current one, or takes the first of the selected
    // window mode when there is none) and fits the other choices to it.
    void ApplySelection(DXDeviceCombo* combo);
    bool ApplyWindowMode(int windowed);
    const D3DDISPLAYMODE* FindDisplayMode(const D3DDISPLAYMODE& mode) const;
    DXDeviceInfo* FindDeviceInfo(D3DDEVTYPE type) const;
    DXDeviceInfo* CurrentDeviceInfo() const { return FindDeviceInfo(selection.deviceType); }
    bool CheckFormat(DWORD usage, D3DRESOURCETYPE resourceType, D3DFORMAT format) const;
};

class DXEnumeration {
public:
    DXEnumeration();
    virtual ~DXEnumeration();

    HRESULT Enumerate(IDirect3D9* direct3d, DXConfirmDeviceCallback confirm);
    bool SelectDisplayMode(const D3DDISPLAYMODE& mode);
    const D3DDISPLAYMODE* FindDisplayMode(UINT width, UINT height, UINT bits, UINT refresh) const;
    // Frees the adapters (the framework's final clean-up).
    void ReleaseAdapters();

    UINT minFullscreenWidth = 640, minFullscreenHeight = 480;
    UINT maxWidth = 0xFFFFFFFFu, maxHeight = 0xFFFFFFFFu;
    UINT minRefresh = 0, maxRefresh = 0xFFFFFFFFu;
    bool anyRefreshRate = false;
    UINT minColourBits = 16, minAlphaBits = 0, minDepthBits = 15, minStencilBits = 0;
    bool allAdapters = true, referenceDevice = true, depthBuffer = true;
    bool softwareVP = true, hardwareVP = true, pureHardwareVP = false, mixedVP = false;
    bool postPixelShaderBlending = true;

    DynArray<D3DFORMAT> adapterFormats;
    DynArray<D3DFORMAT> backBufferFormats;
    DynArray<D3DFORMAT> depthStencilFormats;
    DynArray<D3DMULTISAMPLE_TYPE> multisampleTypes;
    DynArray<UINT> presentIntervals;

    DynArray<DXMonitorInfo> monitors;
    OwnedPtrArray<DXAdapterInfo> adapters;
    DXAdapterInfo* currentAdapter = nullptr;
    IDirect3D9* direct3d = nullptr;
    DXConfirmDeviceCallback confirm = nullptr;

private:
    HRESULT EnumerateMonitors();
    HRESULT EnumerateDevices(DXAdapterInfo& adapter, const DynArray<D3DFORMAT>& formats);
    HRESULT EnumerateCombo(DXDeviceCombo& combo);
};

extern DXEnumeration g_Enumeration;
// The main device's adapter (the enumeration's current adapter).
extern DXAdapterInfo* g_CurrentAdapter;
