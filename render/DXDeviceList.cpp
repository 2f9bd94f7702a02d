/*
 * Runs extra Direct3D devices beside the main one, so that a full-screen scene can be drawn on
 * several monitors. CreateWindows fills the list with entry 0 for the main window and a popup
 * window for each further adapter that qualifies; CopyPresentParameters then derives the entries'
 * parameters from the main ones, and CreateDevices builds devices from them, so the three run in
 * that order. RenderExtraDevices points the current-device globals at one extra device after
 * another around a callback, and PresentExtraDevices shows the results. Both do nothing while
 * multiDevice is zero, which OnRestore and OnInvalidate switch. Destroy undoes the set-up but
 * keeps entry 0.
 */
#include "render/DXDeviceList.h"

#include "platform/win/cursor.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "core/GlobalOrder.h"

#include <new>

DXDeviceList g_DeviceList TW_GLOBAL_RENDER;
// MakeCurrent copies the pointer without AddRef, so this global owns nothing; the list entries
// hold the counted references.
IDirect3DDevice9* g_CurrentDevice = nullptr;
int g_CurrentDeviceIndex = 0;

namespace {

constexpr const char* kWindowClass = "MultiDeviceWindow";

// The extra monitors' windows show no cursor of their own.
LRESULT CALLBACK MultiDeviceWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Returning TRUE ends the message here; DefWindowProcA would otherwise go on to choose a
    // cursor itself.
    if (message == WM_SETCURSOR) {
        SetCursor(nullptr);
        return TRUE;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

DXDeviceList::~DXDeviceList()
{
    // The array stores plain pointers, so the entries are deleted by hand, each after its device
    // reference is given back.
    for (int32_t i = 0; i < count; ++i) {
        if (items[i]->device)
            items[i]->device->Release();
        delete items[i];
    }
    RemoveAll();
}

void DXDeviceList::MakeCurrent(int index) const
{
    // The index changes even when the entry has no device, while the device pointer then keeps its
    // last value. With an empty list, MakeCurrent(0) therefore leaves the main device in place.
    g_CurrentDeviceIndex = index;
    if (index >= 0 && index < count && items[index]->device)
        g_CurrentDevice = items[index]->device;
}

// Returns true when the list holds at least one extra entry. A later call, with classInstance
// already set, only refreshes entry 0 and makes no second set of windows.
bool DXDeviceList::CreateWindows(HINSTANCE instance, HWND mainWindow)
{
    auto monitorOf = [](const DXAdapterInfo* adapter) -> DXMonitorInfo* {
        if (!adapter || adapter->monitorIndex < 0 || adapter->monitorIndex >= g_Enumeration.monitors.count)
            return nullptr;
        // The pointer leads into the enumeration's monitor array, so it is good only until the
        // monitors are enumerated again.
        return &g_Enumeration.monitors.items[adapter->monitorIndex];
    };
    if (count == 0) {
        auto* entry = new (std::nothrow) DXDeviceEntry();
        if (!entry || !Add(entry)) {
            delete entry;
            return false;
        }
    }
    DXDeviceEntry& main = *items[0];
    main.window = mainWindow;
    main.adapter = g_CurrentAdapter;
    main.monitor = monitorOf(g_CurrentAdapter);
    // The cap counts entry 0 too: with cap 99 there can be at most 98 extra devices.
    if (g_Enumeration.adapters.count <= 1 || count >= cap || classInstance)
        return count > 1;

    if (!instance)
        instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = MultiDeviceWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassExA(&windowClass))
        return false;
    // A non-null classInstance records that the class is registered; Destroy needs it to
    // unregister the class and clears it so that windows can be made again.
    classInstance = instance;
    const DXDeviceInfo* mainHal = g_CurrentAdapter ? g_CurrentAdapter->FindDeviceInfo(D3DDEVTYPE_HAL) : nullptr;
    // Shader versions are packed so that a newer one is the larger number: 2.0 is 0xFFFF0200 and
    // 3.0 is 0xFFFF0300. A main adapter at 3.0 thus rules out a 2.0 adapter below, and 0 rules out
    // none.
    const DWORD mainShaders = mainHal ? mainHal->caps.PixelShaderVersion : 0;
    for (int32_t a = 0; a < g_Enumeration.adapters.count && count < cap; ++a) {
        DXAdapterInfo* adapter = g_Enumeration.adapters.items[a];
        const DXDeviceInfo* hal = adapter->FindDeviceInfo(D3DDEVTYPE_HAL);
        if (adapter == g_CurrentAdapter || !monitorOf(adapter) || !hal || hal->caps.PixelShaderVersion < mainShaders)
            continue;
        // The main window owns the popup, so Windows keeps it above the main window and destroys
        // it along with that window.
        HWND window = CreateWindowExA(WS_EX_TOPMOST, kWindowClass, "", WS_POPUP | WS_VISIBLE, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, mainWindow, nullptr, instance,
                                      nullptr);
        auto* entry = window ? new (std::nothrow) DXDeviceEntry() : nullptr;
        // An adapter whose window or entry fails is passed over and the loop goes on with the next
        // one; deleting a null entry does nothing.
        if (!entry || !Add(entry)) {
            delete entry;
            if (window)
                DestroyWindow(window);
            continue;
        }
        entry->window = window;
        entry->adapter = adapter;
        entry->monitor = monitorOf(adapter);
    }
    return count > 1;
}

void DXDeviceList::ShowForMode(DXDeviceEntry& entry)
{
    ShowWindow(entry.window, entry.presentParameters.Windowed ? SW_HIDE : SW_SHOW);
}

void DXDeviceList::CreateDevices()
{
    if (count == 0)
        return;
    // Entry 0 takes a reference of its own to the main device, which Destroy gives back. When the
    // pointer is unchanged the count must stay as it is.
    if (items[0]->device != g_CurrentDevice) {
        if (items[0]->device)
            items[0]->device->Release();
        items[0]->device = g_CurrentDevice;
        if (g_CurrentDevice)
            g_CurrentDevice->AddRef();
    }
    IDirect3D9* d3d = g_Enumeration.direct3d;
    // The step is at the loop's end because a removal moves the later entries down. If entry 1 of
    // 0, 1, 2 fails, the old entry 2 becomes entry 1 and i stays 1 to visit it.
    for (int32_t i = 1; i < count;) {
        DXDeviceEntry& entry = *items[i];
        // Starting from a failure drops an entry that has no adapter, or when there is no Direct3D
        // object. An entry that already has a device skips creation and is kept by the test below.
        HRESULT hr = D3DERR_INVALIDCALL;
        if (d3d && entry.adapter && !entry.device) {
            // CreateDevice may write into the structure it gets, so it works on a copy and the
            // entry's parameters stay as CopyPresentParameters left them.
            D3DPRESENT_PARAMETERS pp = entry.presentParameters;
            hr = d3d->CreateDevice(entry.adapter->ordinal, entry.adapter->selection.deviceType, entry.window,
                                   VertexProcessingFlags(entry.adapter->selection.vertexProcessingType), &pp,
                                   &entry.device);
        }
        if (FAILED(hr) && !entry.device) {
            // An extra device that cannot be made is dropped with its window.
            if (entry.window)
                DestroyWindow(entry.window);
            delete items[i];
            RemoveAt(uint32_t(i), 1);
            continue;
        }
        ShowForMode(entry);
        entry.device->Reset(&entry.presentParameters);
        ++i;
    }
    MakeCurrent(0);
}

// Entry 0 takes the main parameters unchanged. The others are rebuilt from zero, because their
// adapters may support other formats, modes and intervals.
void DXDeviceList::CopyPresentParameters(const D3DPRESENT_PARAMETERS& main)
{
    if (count == 0)
        return;
    items[0]->presentParameters = main;
    const DXSelection* mainSelection = items[0]->adapter ? &items[0]->adapter->selection : nullptr;
    for (int32_t i = 1; i < count; ++i) {
        DXDeviceEntry& entry = *items[i];
        if (!entry.adapter)
            continue;
        DXSelection& s = entry.adapter->selection;
        // These are wishes taken from the main adapter. They must be set before ApplyWindowMode,
        // which replaces those the chosen combination does not support.
        if (mainSelection) {
            s.vertexProcessingType = mainSelection->vertexProcessingType;
            s.depthStencilFormat = mainSelection->depthStencilFormat;
            s.presentInterval = mainSelection->presentInterval;
        }
        s.multisampleType = D3DMULTISAMPLE_NONE;
        s.multisampleQuality = 0;
        entry.adapter->ApplyWindowMode(main.Windowed);
        D3DPRESENT_PARAMETERS& pp = entry.presentParameters;
        pp = D3DPRESENT_PARAMETERS{};
        pp.BackBufferCount = 1;
        pp.Windowed = main.Windowed;
        pp.EnableAutoDepthStencil = main.EnableAutoDepthStencil;
        pp.AutoDepthStencilFormat = s.depthStencilFormat;
        pp.Flags = main.Flags;
        pp.hDeviceWindow = entry.window;
        pp.BackBufferFormat = s.combo ? s.combo->backBufferFormat : main.BackBufferFormat;
        pp.SwapEffect = main.SwapEffect;
        // A windowed device gets a back buffer of its monitor's size: a rectangle from 1920 to
        // 3840 gives a width of 1920, wherever the monitor lies on the desktop. The refresh rate
        // stays 0, as Direct3D requires for windows.
        if (main.Windowed) {
            if (entry.monitor) {
                pp.BackBufferWidth = UINT(entry.monitor->desktopRect.right - entry.monitor->desktopRect.left);
                pp.BackBufferHeight = UINT(entry.monitor->desktopRect.bottom - entry.monitor->desktopRect.top);
            }
        } else {
            pp.BackBufferWidth = s.fullscreenMode.Width;
            pp.BackBufferHeight = s.fullscreenMode.Height;
            pp.FullScreen_RefreshRateInHz = s.fullscreenMode.RefreshRate;
            pp.MultiSampleType = s.multisampleType;
            pp.MultiSampleQuality = s.multisampleQuality;
            pp.PresentationInterval = s.presentInterval;
            // ApplyWindowMode can move the type off D3DMULTISAMPLE_NONE when the combination lacks
            // it, and Direct3D accepts multisampling only with the discard swap effect.
            if (pp.MultiSampleType != D3DMULTISAMPLE_NONE || pp.MultiSampleQuality != 0)
                pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        }
    }
}

void DXDeviceList::ResetDevices()
{
    for (int32_t i = 1; i < count; ++i) {
        DXDeviceEntry& entry = *items[i];
        ShowForMode(entry);
        if (entry.device)
            entry.device->Reset(&entry.presentParameters);
    }
}

void DXDeviceList::RenderExtraDevices(void (*callback)(int index))
{
    if (!multiDevice || !callback)
        return;
    for (int32_t i = 1; i < count; ++i) {
        DXDeviceEntry& entry = *items[i];
        if (!entry.device)
            continue;
        HRESULT hr = entry.device->TestCooperativeLevel();
        // A lost device cannot be reset yet, so it sits out this round; once it reports
        // D3DERR_DEVICENOTRESET, the step below brings it back.
        if (hr == D3DERR_DEVICELOST)
            continue;
        if (hr == D3DERR_DEVICENOTRESET) {
            ShowForMode(entry);
            if (FAILED(entry.device->Reset(&entry.presentParameters)))
                continue;
        }
        MakeCurrent(i);
        callback(i);
    }
    // Code that runs afterwards expects the main device, so the globals go back to entry 0 after
    // the extra ones.
    MakeCurrent(0);
}

void DXDeviceList::PresentExtraDevices()
{
    if (!multiDevice)
        return;
    for (int32_t i = 1; i < count; ++i)
        if (items[i]->device)
            items[i]->device->Present(nullptr, nullptr, nullptr, nullptr);
}

void DXDeviceList::OnRestore()
{
    // Extra devices draw only in full screen. This reads entry 0's parameters, so
    // CopyPresentParameters must have stored the new mode first.
    if (count > 1)
        multiDevice = !items[0]->presentParameters.Windowed;
}

void DXDeviceList::OnInvalidate()
{
    if (count > 1)
        multiDevice = 0;
}

void DXDeviceList::Destroy()
{
    // Going from the end keeps the indices still to be visited valid while entries are removed.
    // Each device is released before the window it presents to is destroyed.
    for (int32_t i = count - 1; i >= 1; --i) {
        if (items[i]->device)
            items[i]->device->Release();
        if (items[i]->window)
            DestroyWindow(items[i]->window);
        delete items[i];
        RemoveAt(uint32_t(i), 1);
    }
    if (count > 0 && items[0]->device) {
        items[0]->device->Release();
        items[0]->device = nullptr;
    }
    // Windows refuses to unregister a class that still has windows, so this follows the loop that
    // destroys them.
    if (classInstance) {
        UnregisterClassA(kWindowClass, classInstance);
        classInstance = nullptr;
    }
    multiDevice = 0;
}
