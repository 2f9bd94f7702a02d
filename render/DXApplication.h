// The base of the application object: the main window, Direct3D and the main device, the message and
// render loop, the device's life (creation, reset, loss, release) told to the layers above through
// four hooks, windowed and full-screen switching, and the fatal error box at the end.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "render/HardwareCursor.h"

// The system's private window messages.
constexpr UINT WM_APP_DEVICE_READY = WM_APP + 1;
constexpr UINT WM_APP_HOST_CLICK = WM_APP + 2;
constexpr UINT WM_APP_MEDIA_EVENT = WM_APP + 3;
constexpr UINT WM_APP_MUSIC_NEXT = WM_APP + 4;
constexpr UINT WM_APP_CLOSE = WM_APP + 5;

class DXApplication {
public:
    DXApplication();
    virtual ~DXApplication();
    DXApplication(const DXApplication&) = delete;
    DXApplication& operator=(const DXApplication&) = delete;

    // Overridable operations, in slot order.
    virtual HRESULT ConfirmDevice(const D3DCAPS9* caps, int vertexProcessingType, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed);
    virtual HRESULT OneTimeSceneInit();
    virtual HRESULT OnCreateOutOfVideoMemory();
    virtual HRESULT OnResetOutOfVideoMemory();
    virtual HRESULT InitDeviceObjects();
    virtual HRESULT DeleteDeviceObjects();
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT InvalidateDeviceObjects();
    // The frame step in seconds.
    virtual float FrameMove();
    virtual HRESULT Render();
    virtual HRESULT Present();
    virtual HRESULT CreateAppWindow();
    virtual HRESULT ChooseInitialSettings();
    virtual void ApplyInitialWindowMode();
    virtual void Cleanup3DEnvironment();
    virtual HRESULT Initialize3DEnvironment();
    virtual HRESULT Reset3DEnvironment(int init);
    virtual HRESULT Render3DEnvironment();
    // May run more than once.
    virtual void FinalCleanup();
    virtual void GetFrameStats(char* out, int maxLength);
    virtual void HandlePossibleSizeChange();
    virtual HRESULT ResetWithNewParameters();
    virtual void BuildPresentParameters();
    virtual void ApplyWindowStyle();
    virtual void ApplyWindowPlacement();
    virtual void OnSize(WPARAM sizeType);
    virtual HRESULT Create(HINSTANCE instance);
    // The exit code of WM_QUIT.
    virtual int Run();
    virtual void Pause(int pause);
    virtual void TogglePause();
    virtual void PauseForDialog(int begin);
    virtual LRESULT MsgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual void OnCommand(WPARAM wparam);

    void SetRenderTimer(UINT_PTR id, UINT milliseconds, TIMERPROC callback);
    void KillRenderTimer();
    void SetTopmost(int topmost);
    void CloseWindow();
    // Keeps the first fatal code and closes the window (the box shows from FinalCleanup), or shows the
    // box at once without a window. Returns the code.
    HRESULT FailAndClose(HRESULT code);
    int ShowMessageBox(const char* text, const char* caption, UINT type);
    // A switch that had to fall back to the previous settings answers the failure of the one asked for.
    HRESULT SwitchDisplayMode(int fullScreen, const D3DDISPLAYMODE* mode);
    void ToggleFullscreen();
    static void CALLBACK RenderTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

    HWND MainWindow() const { return m_mainWindow; }
    IDirect3DDevice9* Device() const { return m_device; }
    int IsActive() const { return m_active; }
    int IsPaused() const { return m_paused; }
    HRESULT FatalError() const { return m_fatalError; }

protected:
    int m_windowed = 1;
    DWORD m_extendedStyle = 0;
    IDirect3D9* m_direct3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    D3DPRESENT_PARAMETERS m_presentParameters{};
    D3DPRESENT_PARAMETERS* m_presentParametersPointer = &m_presentParameters;
    D3DCAPS9 m_caps{};
    D3DSURFACE_DESC m_backBufferDesc{};
    DWORD m_extraBehaviourFlags = 0;
    D3DSWAPEFFECT m_windowedSwapEffect = D3DSWAPEFFECT_COPY;
    D3DSWAPEFFECT m_fullScreenSwapEffect = D3DSWAPEFFECT_DISCARD;
    HINSTANCE m_instance = nullptr;
    WNDCLASSEXA m_windowClass{};
    const char* m_windowClassName = "DXWnd";
    const char* m_windowTitle = "DXApp";
    HWND m_mainWindow = nullptr;
    HWND m_deviceWindow = nullptr;
    HWND m_parentWindow = nullptr;
    POINT m_minTrackSize{320, 240};
    DWORD m_windowStyle = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW
    RECT m_windowRect{};
    RECT m_clientRect{};
    int m_topmost = 0;
    HMENU m_menu = nullptr;
    WORD m_acceleratorId = 0;
    WORD m_menuId = 0;
    WORD m_popupMenuId = 0;
    WORD m_iconId = 0;
    WORD m_smallIconId = 0;
    WORD m_cursorId = 0x7F00;  // IDC_ARROW
    HardwareCursor m_hardwareCursor;
    int m_mouseX = -1;
    int m_mouseY = -1;
    UINT_PTR m_renderTimerId = 0;
    UINT_PTR m_renderTimer = 0;
    UINT m_renderTimerMs = 0;
    TIMERPROC m_renderTimerCallback = nullptr;
    int m_minimised = 0;
    int m_maximised = 0;
    int m_deviceLost = 0;
    int m_active = 0;
    int m_objectsRestored = 0;
    int m_ignoreSizeChange = 0;
    int m_paused = 0;
    HRESULT m_fatalError = 0;
};

extern DXApplication* g_DXApp;
// Pauses nest: the application runs while the count is 0. The constructor's pause ends with Create.
extern int g_PauseCount;
