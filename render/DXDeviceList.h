// The device list: one entry per device, entry 0 the main window and main device. Every per-device
// resource is indexed by g_CurrentDeviceIndex and drawn on g_CurrentDevice.
#pragma once

#include "core/DynArray.h"
#include "platform/d3d9/d3d9.h"
#include "render/DXEnumeration.h"

struct DXDeviceEntry {
    HWND window = nullptr;
    IDirect3DDevice9* device = nullptr;  // the entry's reference
    DXAdapterInfo* adapter = nullptr;
    DXMonitorInfo* monitor = nullptr;
    D3DPRESENT_PARAMETERS presentParameters{};
};

class DXDeviceList : public DynArray<DXDeviceEntry*> {
public:
    DXDeviceList() = default;
    ~DXDeviceList() override;

    bool CreateWindows(HINSTANCE instance, HWND mainWindow);
    void CreateDevices();
    void CopyPresentParameters(const D3DPRESENT_PARAMETERS& main);
    void ResetDevices();
    void RenderExtraDevices(void (*callback)(int index));
    void PresentExtraDevices();
    void OnRestore();
    void OnInvalidate();
    // Releases the extra devices and entries; entry 0 stays, without its device, so that the device
    // objects made again afterwards still find one device.
    void Destroy();

    // Devices the per-device arrays hold elements for (at least the main device).
    int DeviceCount() const { return count > 0 ? count : 1; }
    // Makes device i current (its entry's device, or the main device for index 0).
    void MakeCurrent(int index) const;

    int cap = 99;
    int multiDevice = 0;
    HINSTANCE classInstance = nullptr;

private:
    void ShowForMode(DXDeviceEntry& entry);
};

extern DXDeviceList g_DeviceList;
// The device being drawn (null without a device) and its index in the list (0 = main device).
extern IDirect3DDevice9* g_CurrentDevice;
extern int g_CurrentDeviceIndex;
