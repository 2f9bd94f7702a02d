/*
 * Runs a Direct3D 9 application from window creation to shutdown. Create makes the window, picks a
 * device from the enumeration and builds the device; Run then alternates between dispatching
 * messages and rendering frames. Every reset goes through Reset3DEnvironment, which pairs the
 * invalidate and restore hooks by means of m_objectsRestored, whether the cause is a lost device,
 * a new window size or a mode switch. Pauses are counted in g_PauseCount, so independent causes
 * can overlap. Fatal errors are stored by FailAndClose and lead through WM_CLOSE and WM_DESTROY to
 * FinalCleanup, which releases everything before it shows the box.
 */
#include "render/DXApplication.h"

#include "platform/win/windows.h"
#include "render/D3DErrorBox.h"
#include "render/DXDeviceList.h"
#include "render/DXEnumeration.h"
#include "render/FrameTimer.h"
#include "render/TextureCache.h"

#include <cstring>

DXApplication* g_DXApp = nullptr;
int g_PauseCount = 0;

namespace {
constexpr DWORD kFullScreenStyle = 0x90080000u;  // WS_POPUP | WS_VISIBLE | WS_SYSMENU
constexpr DWORD kDeviceLostSleepMs = 100;

// CreateWindowExA sends messages before it returns, so this can run while m_mainWindow is still
// null; the handle is therefore passed along rather than read from the object. Without an
// application object the system's default handling applies.
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return g_DXApp ? g_DXApp->MsgProc(window, message, wparam, lparam) : DefWindowProcA(window, message, wparam, lparam);
}

// Plain function that Enumerate can take as a callback; it forwards to the virtual ConfirmDevice
// so that a derived class can turn down a device. With no application object every combination is
// accepted.
HRESULT ConfirmThroughApp(const D3DCAPS9* caps, int vertexProcessingType, D3DFORMAT adapterFormat,
                          D3DFORMAT backBufferFormat, BOOL windowed)
{
    return g_DXApp ? g_DXApp->ConfirmDevice(caps, vertexProcessingType, adapterFormat, backBufferFormat, windowed)
                   : S_OK;
}

// The refresh rate counts too: 1024 x 768 at 60 Hz and at 75 Hz are different modes, and going
// from one to the other needs a reset.
bool SameMode(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
{
    return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate && a.Format == b.Format;
}
}  // namespace

DXApplication::DXApplication()
{
    // Must be set before Create, since the window procedure and the enumeration callback both find
    // the object through it.
    g_DXApp = this;
    ++g_PauseCount;
    m_paused = 1;
    // The client area starts as 800 x 600 in the middle of the primary screen.
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // On a 1920 x 1080 screen this gives left 560, top 240, right 1360 and bottom 840. These are
    // screen coordinates only until CreateAppWindow reads the real client area back.
    m_clientRect.left = (screenWidth - 800) / 2;
    m_clientRect.top = (screenHeight - 600) / 2;
    m_clientRect.right = m_clientRect.left + 800;
    m_clientRect.bottom = m_clientRect.top + 600;
}

DXApplication::~DXApplication()
{
    // The check keeps the destructor of one object from clearing the pointer after another object
    // has taken it over.
    if (g_DXApp == this)
        g_DXApp = nullptr;
}

HRESULT DXApplication::ConfirmDevice(const D3DCAPS9*, int, D3DFORMAT, D3DFORMAT, BOOL) { return S_OK; }
HRESULT DXApplication::OneTimeSceneInit() { return S_OK; }
// Called by Create when video memory runs out. An override that returns a success code lets Create
// carry on; handing the error back makes it fatal. OnResetOutOfVideoMemory plays the same part
// after a change of window size.
HRESULT DXApplication::OnCreateOutOfVideoMemory() { return D3DERR_OUTOFVIDEOMEMORY; }
HRESULT DXApplication::OnResetOutOfVideoMemory() { return D3DERR_OUTOFVIDEOMEMORY; }
// The framework's shared device services come first and go last: every layer above loads through them.
HRESULT DXApplication::InitDeviceObjects()
{
    g_DeviceList.CreateDevices();
    g_TextureCache.OnCreateDevice();
    return S_OK;
}

// Undoes InitDeviceObjects in reverse order, so the textures go before the device list is
// destroyed. It also runs after an InitDeviceObjects that failed partway, so an override must cope
// with objects that were not created.
HRESULT DXApplication::DeleteDeviceObjects()
{
    m_hardwareCursor.ReleaseSurfaces();
    g_TextureCache.OnDestroyDevice();
    g_DeviceList.Destroy();
    return S_OK;
}

// Runs after the device is created and after each successful reset. Reset3DEnvironment has
// refreshed m_backBufferDesc by then, so the cursor is set up for the real size of the back
// buffer.
HRESULT DXApplication::RestoreDeviceObjects()
{
    g_DeviceList.OnRestore();
    m_hardwareCursor.ApplyForMode(m_windowed != 0, int(m_backBufferDesc.Width), int(m_backBufferDesc.Height));
    return S_OK;
}

HRESULT DXApplication::InvalidateDeviceObjects()
{
    g_DeviceList.OnInvalidate();
    return S_OK;
}

float DXApplication::FrameMove() { return 0.0f; }
HRESULT DXApplication::Render() { return S_OK; }
void DXApplication::GetFrameStats(char* out, int maxLength)
{
    if (out && maxLength > 0)
        out[0] = '\0';
}
void DXApplication::OnCommand(WPARAM) {}

// The extra devices are presented first and only the main device's result is returned;
// Render3DEnvironment reads that result to notice a lost device.
HRESULT DXApplication::Present()
{
    g_DeviceList.PresentExtraDevices();
    return m_device ? m_device->Present(nullptr, nullptr, nullptr, nullptr) : D3DERR_INVALIDCALL;
}

// The order matters: the window must exist before the device, and the enumeration must have chosen
// an adapter before Initialize3DEnvironment reads its selection. Each failure goes through
// FailAndClose, which with a window present sends WM_CLOSE and so runs the cleanup before this
// method returns.
HRESULT DXApplication::Create(HINSTANCE instance)
{
    m_instance = instance;
    HRESULT hr = CreateAppWindow();
    if (FAILED(hr))
        return FailAndClose(hr);
    m_direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m_direct3d)
        return FailAndClose(AppError::NoDirect3D);
    hr = ChooseInitialSettings();
    if (FAILED(hr))
        return FailAndClose(hr);
    g_DeviceList.CreateWindows(m_instance, m_mainWindow);
    hr = OneTimeSceneInit();
    if (FAILED(hr))
        return FailAndClose(hr);
    ApplyInitialWindowMode();
    hr = Initialize3DEnvironment();
    if (hr == D3DERR_OUTOFVIDEOMEMORY)
        hr = OnCreateOutOfVideoMemory();
    if (FAILED(hr))
        return FailAndClose(hr);
    // A render timer asked for before the window existed starts now.
    if (m_renderTimerId && !m_renderTimer)
        SetRenderTimer(m_renderTimerId, m_renderTimerMs, m_renderTimerCallback);
    g_FrameTimer.Start(30);
    // Gives back the pause taken in the constructor. Until here Run would block in GetMessageA
    // instead of rendering.
    Pause(0);
    ShowWindow(m_mainWindow, SW_SHOW);
    return S_OK;
}

// Adopts m_deviceWindow if it was set beforehand, otherwise registers a class and creates a
// window. Both paths end by reading style and rectangles back from the window, because later style
// changes and back buffer sizes rely on the actual values.
HRESULT DXApplication::CreateAppWindow()
{
    if (m_deviceWindow) {
        m_menu = GetMenu(m_deviceWindow);
    } else {
        m_windowClass = {};
        m_windowClass.cbSize = 48;
        m_windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        m_windowClass.lpfnWndProc = WindowProcedure;
        m_windowClass.hInstance = m_instance;
        if (m_iconId)
            m_windowClass.hIcon = LoadIconA(m_instance, MAKEINTRESOURCEA(m_iconId));
        if (m_smallIconId)
            m_windowClass.hIconSm = LoadIconA(m_instance, MAKEINTRESOURCEA(m_smallIconId));
        if (m_cursorId)
            m_windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(m_cursorId));
        m_windowClass.lpszClassName = m_windowClassName;
        if (!RegisterClassExA(&m_windowClass)) {
            // A cleared class record tells Run that there is no class to unregister.
            m_windowClass = {};
            return E_FAIL;
        }
        if (m_menuId)
            m_menu = LoadMenuA(m_instance, MAKEINTRESOURCEA(m_menuId));
        // AdjustWindowRect grows the wanted client area by the borders, caption and menu bar. Only
        // the resulting width and height are used; the position stays that of m_clientRect.
        RECT rect = m_clientRect;
        AdjustWindowRect(&rect, m_windowStyle, m_menu != nullptr);
        m_deviceWindow = CreateWindowExA(m_extendedStyle, m_windowClassName, m_windowTitle, m_windowStyle,
                                         m_clientRect.left, m_clientRect.top, rect.right - rect.left,
                                         rect.bottom - rect.top, m_parentWindow, m_menu, m_instance, nullptr);
        if (!m_deviceWindow)
            return AppError::NoWindow;
    }
    m_mainWindow = m_deviceWindow;
    m_hardwareCursor.SetWindow(m_mainWindow);
    m_windowStyle = DWORD(GetWindowLongA(m_mainWindow, GWL_STYLE));
    GetWindowRect(m_mainWindow, &m_windowRect);
    // From here on left and top are 0, so right and bottom are the width and height.
    // BuildPresentParameters and HandlePossibleSizeChange depend on that.
    GetClientRect(m_mainWindow, &m_clientRect);
    return S_OK;
}

// Prefers the hardware device and falls back to the reference device only if the user agrees. The
// choice is left in the adapter's selection, where Initialize3DEnvironment picks it up.
HRESULT DXApplication::ChooseInitialSettings()
{
    HRESULT hr = g_Enumeration.Enumerate(m_direct3d, ConfirmThroughApp);
    if (FAILED(hr))
        return hr;
    DXAdapterInfo* adapter = g_CurrentAdapter;
    if (!adapter)
        return AppError::NoCompatibleDevices;
    DXDeviceInfo* hal = adapter->FindDeviceInfo(D3DDEVTYPE_HAL);
    DXDeviceInfo* reference = adapter->FindDeviceInfo(D3DDEVTYPE_REF);
    HRESULT noted = 0;
    if (m_windowed) {
        // A 24-bit desktop, for instance, ends here with NoDesktopHal when starting in a window. A
        // full-screen start skips the test because it does not depend on the desktop format.
        UINT bits = FormatBitsPerPixel(adapter->desktopMode.Format);
        if (bits != 16 && bits != 32)
            return AppError::NoDesktopHal;
        if (hal && !hal->FindWindowedCombo(1)) {
            // Not an error yet: the code is kept as the reason shown in the question about the
            // reference device. If there was no hardware device at all, noted stays 0 and
            // NoHardwareDevice is shown instead.
            noted = AppError::NoWindowedHal;
            hal = nullptr;
        }
    }
    if (hal) {
        adapter->selection.deviceType = D3DDEVTYPE_HAL;
        adapter->ApplyWindowMode(m_windowed);
        return S_OK;
    }
    if (!reference)
        return AppError::NoCompatibleDevices;
    if (ShowD3DErrorBox(m_windowTitle, noted ? noted : AppError::NoHardwareDevice, kErrorBoxReferenceDevice) != IDOK)
        return AppError::ReferenceDeviceDeclined;
    adapter->selection.deviceType = D3DDEVTYPE_REF;
    adapter->ApplyWindowMode(m_windowed);
    return S_OK;
}

void DXApplication::ApplyInitialWindowMode()
{
    if (g_CurrentAdapter)
        g_CurrentAdapter->ApplyWindowMode(m_windowed);
    if (!m_windowed)
        SetWindowPos(m_mainWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Creates the device from the current selection, then lets Reset3DEnvironment(1) build the device
// objects. The style is set before the parameters are filled, and the window is placed only once
// the device exists. m_active becomes 1 only if all of it worked, which is what allows Run to
// render.
HRESULT DXApplication::Initialize3DEnvironment()
{
    DXAdapterInfo* adapter = g_CurrentAdapter;
    if (!adapter || !m_direct3d)
        return AppError::NoCompatibleDevices;
    m_windowed = adapter->selection.windowed;
    ApplyWindowStyle();
    BuildPresentParameters();
    DWORD flags = VertexProcessingFlags(adapter->selection.vertexProcessingType) | m_extraBehaviourFlags;
    IDirect3DDevice9* device = nullptr;
    HRESULT hr = m_direct3d->CreateDevice(adapter->ordinal, adapter->selection.deviceType, m_mainWindow, flags,
                                          &m_presentParameters, &device);
    if (FAILED(hr))
        return hr;
    m_device = device;
    g_CurrentDevice = device;
    g_CurrentDeviceIndex = 0;
    m_device->GetDeviceCaps(&m_caps);
    ApplyWindowPlacement();
    hr = Reset3DEnvironment(1);
    if (SUCCEEDED(hr))
        m_active = 1;
    return hr;
}

// Fills the structure afresh from the adapter's selection, so edits made directly to it, such as
// the size set in HandlePossibleSizeChange, last only until the next call. With no adapter it
// stays zeroed.
void DXApplication::BuildPresentParameters()
{
    DXAdapterInfo* adapter = g_CurrentAdapter;
    m_presentParameters = {};
    if (!adapter)
        return;
    const DXSelection& selection = adapter->selection;
    D3DPRESENT_PARAMETERS& p = m_presentParameters;
    p.hDeviceWindow = m_deviceWindow;
    p.BackBufferCount = 1;
    p.Windowed = selection.windowed;
    if (g_Enumeration.depthBuffer) {
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = selection.depthStencilFormat;
        // With this flag the depth buffer's contents are undefined after Present, so a frame must
        // not rely on depth values of the one before.
        p.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
    }
    D3DFORMAT backFormat = selection.combo ? selection.combo->backBufferFormat : adapter->desktopMode.Format;
    if (selection.windowed) {
        // Refresh rate, multisampling and presentation interval keep their zero defaults in a
        // window; Direct3D 9 requires a refresh rate of 0 there.
        p.BackBufferWidth = UINT(m_clientRect.right);
        p.BackBufferHeight = UINT(m_clientRect.bottom);
        p.BackBufferFormat = backFormat;
        p.SwapEffect = m_windowedSwapEffect;
    } else {
        p.BackBufferWidth = selection.fullscreenMode.Width;
        p.BackBufferHeight = selection.fullscreenMode.Height;
        p.FullScreen_RefreshRateInHz = selection.fullscreenMode.RefreshRate;
        p.BackBufferFormat = backFormat;
        p.MultiSampleType = selection.multisampleType;
        p.MultiSampleQuality = selection.multisampleQuality;
        p.PresentationInterval = selection.presentInterval;
        // Direct3D 9 allows multisampling only with the discard swap effect, so a multisampled
        // selection overrides m_fullScreenSwapEffect.
        p.SwapEffect = (selection.multisampleType || selection.multisampleQuality) ? D3DSWAPEFFECT_DISCARD
                                                                                  : m_fullScreenSwapEffect;
    }
    g_DeviceList.CopyPresentParameters(p);
}

// With init set the device is new, so the reset is skipped and the device objects are created
// first; otherwise the objects are invalidated, the device is reset and they are restored.
// Direct3D 9 refuses a reset while default-pool resources are alive, so whatever an override
// creates in RestoreDeviceObjects from that pool must go in InvalidateDeviceObjects.
HRESULT DXApplication::Reset3DEnvironment(int init)
{
    // Objects are invalidated once per restore: a second reset in the same lost-device wait finds them
    // invalidated already.
    bool wereRestored = m_objectsRestored;
    // Cleared at the start and set again only at the very end, so every early return leaves it 0
    // and the next attempt does not invalidate a second time.
    m_objectsRestored = 0;
    if (!m_device)
        return D3DERR_INVALIDCALL;
    if (!init) {
        if (wereRestored)
            InvalidateDeviceObjects();
        HRESULT hr = m_device->Reset(&m_presentParameters);
        if (FAILED(hr))
            return hr;
        g_DeviceList.ResetDevices();
    }
    IDirect3DSurface9* backBuffer = nullptr;
    if (SUCCEEDED(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) && backBuffer) {
        backBuffer->GetDesc(&m_backBufferDesc);
        backBuffer->Release();
    }
    if (init) {
        HRESULT hr = InitDeviceObjects();
        if (FAILED(hr)) {
            DeleteDeviceObjects();
            return hr;
        }
    }
    HRESULT hr = RestoreDeviceObjects();
    if (FAILED(hr)) {
        // Releases what a partly finished restore has already created. The flag is still 0, so
        // neither a later reset nor Cleanup3DEnvironment repeats this.
        InvalidateDeviceObjects();
        return hr;
    }
    m_objectsRestored = 1;
    return S_OK;
}

// Draws one frame, first recovering the device if it was lost. While Direct3D still reports the
// device as lost there is nothing to do, and S_OK is returned without drawing. m_deviceLost is
// cleared only after a successful reset, so a failed one is repeated on a later call.
HRESULT DXApplication::Render3DEnvironment()
{
    if (!m_device)
        return D3DERR_INVALIDCALL;
    if (m_deviceLost) {
        HRESULT hr = m_device->TestCooperativeLevel();
        if (hr == D3DERR_DEVICELOST)
            return S_OK;
        if (hr == D3DERR_DEVICENOTRESET) {
            // The desktop format may differ from the one in the old parameters, and a windowed
            // back buffer follows the desktop here.
            if (m_windowed && g_CurrentAdapter)
                m_presentParameters.BackBufferFormat = g_CurrentAdapter->desktopMode.Format;
            hr = Reset3DEnvironment(0);
            if (FAILED(hr))
                return hr;
        } else if (FAILED(hr)) {
            return hr;
        }
        m_deviceLost = 0;
    }
    g_FrameTimer.Tick(0);
    FrameMove();
    Render();
    if (Present() == D3DERR_DEVICELOST)
        m_deviceLost = 1;
    return S_OK;
}

// Messages come before frames: after each one handled the loop starts over, and a frame is drawn
// only when the queue is empty.
int DXApplication::Run()
{
    HACCEL accelerators = m_acceleratorId ? LoadAcceleratorsA(m_instance, MAKEINTRESOURCEA(m_acceleratorId)) : nullptr;
    MSG message{};
    message.message = WM_NULL;
    while (message.message != WM_QUIT) {
        // While paused, GetMessageA blocks and the loop uses no processor time; otherwise
        // PeekMessageA returns at once. GetMessageA gives 0 for WM_QUIT, which still counts as a
        // message here and reaches the test below.
        bool got = m_paused ? GetMessageA(&message, nullptr, 0, 0) != -1 : PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
        if (got) {
            if (message.message == WM_QUIT)
                break;
            if (!accelerators || !m_mainWindow || !TranslateAcceleratorA(m_mainWindow, accelerators, &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            continue;
        }
        // Limits the polling of a lost device to about ten attempts a second.
        if (m_deviceLost)
            Sleep(kDeviceLostSleepMs);
        // With a render timer running, frames come from RenderTimerProc or the caller's own
        // callback, so the loop just sleeps until the next message.
        if (m_renderTimer)
            WaitMessage();
        else if (m_active && !m_paused)
            Render3DEnvironment();  // a reset that failed is tried again on the next frame
    }
    if (accelerators)
        DestroyAcceleratorTable(accelerators);
    // Set only if CreateAppWindow registered the class itself; an adopted window's class is left
    // alone.
    if (m_windowClass.lpszClassName) {
        UnregisterClassA(m_windowClassName, m_instance);
        m_windowClass = {};
    }
    return int(message.wParam);
}

// The old timer is stopped first because KillRenderTimer needs the old id. The request is stored
// even without a window, so that Create can start it later. An id of 0 just stops the timer.
void DXApplication::SetRenderTimer(UINT_PTR id, UINT milliseconds, TIMERPROC callback)
{
    KillRenderTimer();
    m_renderTimerId = id;
    m_renderTimerMs = milliseconds;
    m_renderTimerCallback = callback;
    if (id && m_mainWindow)
        m_renderTimer = ::SetTimer(m_mainWindow, id, milliseconds, callback ? callback : RenderTimerProc);
}

void DXApplication::KillRenderTimer()
{
    if (m_renderTimer && m_mainWindow)
        KillTimer(m_mainWindow, m_renderTimerId);
    m_renderTimer = 0;
}

// Timer messages are also dispatched by loops other than Run, such as that of a message box, so
// the active and paused states are checked again here.
void CALLBACK DXApplication::RenderTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    DXApplication* app = g_DXApp;
    if (app && app->m_active && app->m_renderTimer && !app->m_paused)
        app->Render3DEnvironment();
}

// A nonzero argument adds a pause and 0 takes one away, never going below 0. Minimising the window
// while a dialog is open gives a count of 2; closing the dialog leaves 1, so rendering stays
// stopped until the window is restored.
void DXApplication::Pause(int pause)
{
    if (pause)
        ++g_PauseCount;
    else if (g_PauseCount > 0)
        --g_PauseCount;
    m_paused = g_PauseCount > 0;
    g_FrameTimer.Pause(m_paused != 0);
}

// Moves the count by one step only: at a count of 2 a toggle leaves 1 and the application is still
// paused.
void DXApplication::TogglePause() { Pause(!m_paused); }

// Leaves full screen before a dialog and returns to it afterwards, since an ordinary dialog may
// not be visible over an exclusive full-screen device. The static flag carries the decision from
// the opening call to the closing one, so the calls must come in pairs.
void DXApplication::PauseForDialog(int begin)
{
    static int s_leftFullScreen = 0;
    if (!m_mainWindow)
        return;
    if (begin)
        s_leftFullScreen = m_active && m_objectsRestored && !m_windowed;
    Pause(begin);
    if (s_leftFullScreen)
        ToggleFullscreen();
}

int DXApplication::ShowMessageBox(const char* text, const char* caption, UINT type)
{
    PauseForDialog(1);
    int answer = MessageBoxA(m_mainWindow ? m_mainWindow : GetDesktopWindow(), text, caption ? caption : m_windowTitle,
                             type);
    PauseForDialog(0);
    return answer;
}

// Messages that end in break still reach DefWindowProcA; those that return a value here are kept
// from it.
LRESULT DXApplication::MsgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SIZE:
        OnSize(wparam);
        break;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        // ApplyWindowStyle detaches the menu in full screen, and a detached menu is not destroyed
        // along with its window.
        if (m_menu) {
            DestroyMenu(m_menu);
            m_menu = nullptr;
        }
        FinalCleanup();
        PostQuitMessage(0);
        // Cleared only after FinalCleanup, because KillRenderTimer needs the handle to stop the
        // timer.
        m_mainWindow = nullptr;
        return 0;
    case WM_SETCURSOR:
        if (m_device && (!m_windowed || (m_hardwareCursor.windowed && LOWORD(lparam) == HTCLIENT))) {
            SetCursor(nullptr);
            m_device->ShowCursor(TRUE);
            // Answering TRUE keeps the default handling from putting the class cursor back over
            // the one the device draws.
            return TRUE;
        }
        break;
    case WM_MOUSEMOVE:
        m_mouseX = GET_X_LPARAM(lparam);
        m_mouseY = GET_Y_LPARAM(lparam);
        if (m_device && !m_windowed)
            m_device->SetCursorPosition(m_mouseX, m_mouseY, 0);
        break;
    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = m_minTrackSize;
        break;
    case WM_COMMAND:
        OnCommand(wparam);
        return 0;
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
        Pause(1);
        break;
    case WM_EXITMENULOOP:
        Pause(0);
        break;
    case WM_EXITSIZEMOVE:
        // Moving or sizing is over, so a drag causes at most one reset, however many sizes it
        // passed through.
        Pause(0);
        HandlePossibleSizeChange();
        break;
    case WM_SYSCOMMAND:
        // The low four bits are used by the system and must be masked off: a caption drag arrives
        // as 0xF012, which becomes 0xF010, SC_MOVE.
        switch (wparam & 0xFFF0) {
        case SC_SIZE:
        case SC_MOVE:
        case SC_MAXIMIZE:
        case SC_KEYMENU:
        case SC_MONITORPOWER:
            if (!m_windowed)
                return 1;
            break;
        default:
            break;
        }
        break;
    case WM_NCHITTEST:
        if (!m_windowed)
            return 1;
        break;
    case WM_POWERBROADCAST:
        if (wparam == PBT_APMQUERYSUSPEND || wparam == PBT_APMRESUMESUSPEND)
            return 1;
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Minimising takes one pause, and leaving that state, to either maximised or normal size, gives it
// back. SIZE_RESTORED also arrives during a drag with neither flag set; it is ignored then, as
// WM_EXITSIZEMOVE deals with the final size.
void DXApplication::OnSize(WPARAM sizeType)
{
    switch (sizeType) {
    case SIZE_MINIMIZED:
        ClipCursor(nullptr);
        Pause(1);
        m_minimised = 1;
        m_maximised = 0;
        break;
    case SIZE_MAXIMIZED:
        if (m_minimised)
            Pause(0);
        m_minimised = 0;
        m_maximised = 1;
        HandlePossibleSizeChange();
        break;
    case SIZE_RESTORED:
        if (m_maximised) {
            m_maximised = 0;
            HandlePossibleSizeChange();
        } else if (m_minimised) {
            Pause(0);
            m_minimised = 0;
            HandlePossibleSizeChange();
        }
        break;
    default:
        break;
    }
}

// Resets the device to the new client size. An empty client area, as when minimised, is skipped,
// and so is an unchanged one; a plain move therefore costs no reset but still records the window's
// position for ApplyWindowPlacement.
void DXApplication::HandlePossibleSizeChange()
{
    if (m_ignoreSizeChange || !m_mainWindow)
        return;
    RECT client{};
    GetWindowRect(m_mainWindow, &m_windowRect);
    GetClientRect(m_mainWindow, &client);
    if (client.right <= 0 || client.bottom <= 0)
        return;
    if (client.right == m_clientRect.right && client.bottom == m_clientRect.bottom)
        return;
    m_clientRect = client;
    Pause(1);
    m_presentParameters.BackBufferWidth = UINT(client.right);
    m_presentParameters.BackBufferHeight = UINT(client.bottom);
    if (m_device) {
        HRESULT hr = Reset3DEnvironment(0);
        if (hr == D3DERR_OUTOFVIDEOMEMORY) {
            hr = OnResetOutOfVideoMemory();
            if (FAILED(hr))
                FailAndClose(hr);
        } else if (FAILED(hr)) {
            FailAndClose(AppError::ResetFailed);
        }
    }
    Pause(0);
}

// Rebuilds the parameters from the current selection and resets. Window style and placement are
// untouched, so a change between window and full screen belongs in SwitchDisplayMode.
HRESULT DXApplication::ResetWithNewParameters()
{
    BuildPresentParameters();
    Pause(1);
    HRESULT hr = Reset3DEnvironment(0);
    Pause(0);
    return hr;
}

void DXApplication::ApplyWindowStyle()
{
    if (!m_mainWindow)
        return;
    if (m_windowed) {
        SetWindowLongA(m_mainWindow, GWL_STYLE, LONG(m_windowStyle));
        if (m_menu)
            SetMenu(m_mainWindow, m_menu);
    } else {
        // m_windowStyle is left as it is, so the windowed style can be put back later.
        SetWindowLongA(m_mainWindow, GWL_STYLE, LONG(kFullScreenStyle));
        SetMenu(m_mainWindow, nullptr);
    }
}

void DXApplication::ApplyWindowPlacement()
{
    if (!m_mainWindow)
        return;
    if (m_windowed)
        SetWindowPos(m_mainWindow, m_topmost ? HWND_TOPMOST : HWND_NOTOPMOST, m_windowRect.left, m_windowRect.top,
                     m_windowRect.right - m_windowRect.left, m_windowRect.bottom - m_windowRect.top, SWP_SHOWWINDOW);
    else
        SetWindowPos(m_mainWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

// Remembered in full screen as well, but applied only by the next windowed ApplyWindowPlacement.
void DXApplication::SetTopmost(int topmost)
{
    m_topmost = topmost;
    if (m_windowed && m_mainWindow)
        SetWindowPos(m_mainWindow, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void DXApplication::CloseWindow()
{
    if (m_mainWindow)
        SendMessageA(m_mainWindow, WM_CLOSE, 0, 0);
}

// Only the first code is kept, since later ones are often its consequences, and the early return
// also stops a second close from starting inside the cleanup. SendMessageA is synchronous, so the
// window's handling of WM_CLOSE is over when this returns.
HRESULT DXApplication::FailAndClose(HRESULT code)
{
    if (m_fatalError)
        return code;
    m_fatalError = code;
    if (m_mainWindow)
        SendMessageA(m_mainWindow, WM_CLOSE, 0, 0);
    else
        ShowD3DErrorBox(m_windowTitle, code, kErrorBoxFatal);
    return code;
}

// Changes the adapter's selection, then the window style, then the device, and places the window
// last. It answers S_OK without doing anything while minimised, inactive or between resets, so
// success alone does not prove that the mode changed.
HRESULT DXApplication::SwitchDisplayMode(int fullScreen, const D3DDISPLAYMODE* mode)
{
    DXAdapterInfo* adapter = g_CurrentAdapter;
    if (m_minimised || !m_active || !m_objectsRestored || !adapter)
        return S_OK;
    // Copied before SelectDisplayMode or ApplyWindowMode can alter the selection, as the fallback
    // below needs the old one.
    const DXSelection previous = adapter->selection;
    const D3DDISPLAYMODE kept = adapter->selection.fullscreenMode;
    D3DDISPLAYMODE wanted = mode ? *mode : kept;
    // A rate of 0 means no preference: 1024 x 768 at 0 Hz with a stored mode of 75 Hz asks for 75
    // Hz.
    if (mode && mode->RefreshRate == 0)
        wanted.RefreshRate = kept.RefreshRate;
    if (fullScreen) {
        if (!m_windowed && SameMode(wanted, kept))
            return S_OK;
        if (!g_Enumeration.SelectDisplayMode(wanted))
            return AppError::NoHalThisMode;
    } else if (!adapter->ApplyWindowMode(1)) {
        return adapter->FindDeviceInfo(D3DDEVTYPE_HAL) ? AppError::NoWindowedHal : AppError::NoWindowableDevices;
    }
    m_windowed = !fullScreen;
    adapter->selection.windowed = m_windowed;
    ApplyWindowStyle();
    BuildPresentParameters();
    Pause(1);
    // Changing the device can resize the window; without this flag HandlePossibleSizeChange could
    // start another reset inside this one.
    m_ignoreSizeChange = 1;
    HRESULT result = Reset3DEnvironment(0);
    if (FAILED(result)) {
        // Back to what was running; the switch reports its failure even when that works.
        adapter->selection = previous;
        if (!previous.windowed)
            adapter->selection.fullscreenMode = kept;
        m_windowed = previous.windowed;
        ApplyWindowStyle();
        BuildPresentParameters();
        if (FAILED(Reset3DEnvironment(0)))
            return AppError::ResetFailed;
    }
    m_ignoreSizeChange = 0;
    Pause(0);
    ApplyWindowPlacement();
    return result;
}

// The current windowed flag doubles as the request: 1 asks for full screen, 0 for a window. Other
// failures are dropped, because the previous mode is still running then.
void DXApplication::ToggleFullscreen()
{
    if (SwitchDisplayMode(m_windowed, nullptr) == AppError::ResetFailed)
        FailAndClose(AppError::ResetFailed);
}

// Objects are invalidated, then deleted, and the device is released last. Invalidation is skipped
// if a failed reset has done it already.
void DXApplication::Cleanup3DEnvironment()
{
    m_active = 0;
    if (m_device) {
        if (m_objectsRestored)
            InvalidateDeviceObjects();
        m_objectsRestored = 0;
        DeleteDeviceObjects();
        ULONG remaining = m_device->Release();
        // Cleared before the error is reported, so cleanup entered again from there does not
        // release the device twice. A count above 0 means some object still holds the device.
        m_device = nullptr;
        if (remaining)
            FailAndClose(AppError::NonZeroRefCount);
    }
    g_CurrentDevice = nullptr;
}

// Pointers are cleared as they are released, which lets a second run pass over them. The box comes
// last, when the device is gone and can no longer cover it, and a repeated run shows no second one
// because ShowD3DErrorBox remembers the first.
void DXApplication::FinalCleanup()
{
    Cleanup3DEnvironment();
    if (m_direct3d) {
        m_direct3d->Release();
        m_direct3d = nullptr;
    }
    g_Enumeration.ReleaseAdapters();
    KillRenderTimer();
    if (m_menu) {
        DestroyMenu(m_menu);
        m_menu = nullptr;
    }
    if (m_fatalError)
        ShowD3DErrorBox(m_windowTitle, m_fatalError, kErrorBoxFatal);
}
