// SaverApp's device and message layer (see SaverApp.h).
#include "app/GUIManager.h"
#include "app/SaverApp.h"

#include "core/PathString.h"
#include "core/RuntimeSettings.h"
#include "core/UserSettings.h"
#include "models/MeshCache.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/win/windows.h"
#include "render/DXDeviceList.h"
#include "render/DXEnumeration.h"
#include "render/DeviceCaps.h"
#include "render/FrameTimer.h"
#include "render/TextureCache.h"

uint32_t g_ProgramFlags = 0;
int g_Sizing = 0;

namespace {
constexpr float kLongestFrameStep = 1.0f;

void SetStageModulate(IDirect3DDevice9* device, DWORD stage)
{
    device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

// Minifying and magnifying are linear in either use; only the mip filter differs. The scene passes
// linear and blends between mip levels, the 2D states pass none and sample the top level alone.
void SetSamplerFilters(IDirect3DDevice9* device, DWORD sampler, DWORD mipFilter)
{
    device->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, mipFilter);
}

// The states every scene pass starts from.
void RecordSceneStates(int)
{
    // The callback receives no device, so it works on the global one. It therefore may only run
    // while a device exists, which is why the recording is done in RestoreDeviceObjects.
    IDirect3DDevice9* device = g_CurrentDevice;
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    const D3DMATERIAL9 material{};
    device->SetMaterial(&material);
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    // Light 0 is switched on while lighting as a whole stays off, so neither it nor the zeroed
    // material affects a pass until that pass enables D3DRS_LIGHTING. Direct3D supplies a default
    // white directional light when none was set for the index.
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // The blend factors are set although blending is off here: a translucent pass that wants
    // ordinary alpha blending needs to turn on D3DRS_ALPHABLENDENABLE and nothing more.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // With GREATER and a reference of 1 a pixel needs an alpha of at least 2 out of 255 to be
    // drawn. The 2D states use 0 instead, so there an alpha of 1 still passes and only fully
    // transparent pixels are dropped.
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    SetSamplerFilters(device, 0, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    SetStageModulate(device, 0);
    // Stage 1 carries the caustics on devices that multitexture without pixel shaders.
    if (g_DeviceCaps.flags & DeviceCaps::kFixedMultitexture) {
        SetSamplerFilters(device, 1, D3DTEXF_LINEAR);
        // The second texture multiplies what stage 0 produced (D3DTA_CURRENT), not the vertex
        // colour again: a stage 0 result of 0.8 under a stage 1 texel of 0.5 gives 0.4.
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    }
}

// The states of the fade quad, the GUI and the text boxes.
void Record2DStates(int)
{
    IDirect3DDevice9* device = g_CurrentDevice;
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    // 2D drawing neither tests nor writes depth, so it is layered purely by draw order: what is
    // drawn later lies on top.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 0);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    SetSamplerFilters(device, 0, D3DTEXF_NONE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    SetStageModulate(device, 0);
}
}  // namespace

// Judges one combination of device and vertex processing type, so the same device is refused for
// some types and accepted for others. The formats and the windowed flag play no part in the
// decision.
HRESULT SaverApp::ConfirmDevice(const D3DCAPS9* caps, int vertexProcessingType, D3DFORMAT, D3DFORMAT, BOOL)
{
    if (!caps)
        return E_FAIL;
    // Both source factors must be present, hence the comparison with the whole mask. A plain
    // non-zero test would accept a device that has only one of them.
    const DWORD sourceBlends = D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA;
    if ((caps->SrcBlendCaps & sourceBlends) != sourceBlends || !(caps->DestBlendCaps & D3DPBLENDCAPS_INVSRCALPHA))
        return E_FAIL;
    // All three conditions are needed. A HAL device with 4 blend matrices but no vertex shader 1.1
    // counts as not blending in hardware and is then accepted with software vertex processing
    // alone.
    bool blendsInHardware = caps->DeviceType == D3DDEVTYPE_HAL && caps->MaxVertexBlendMatrices >= 2 &&
                            caps->VertexShaderVersion >= D3DVS_VERSION(1, 1);
    // Each branch also refuses the other's types: a device that can blend is not accepted with
    // software processing, so the enumeration cannot settle on the slower path for it. A pure
    // device matches neither branch and fails in both.
    if (blendsInHardware)
        return vertexProcessingType == DXVP_MIXED || vertexProcessingType == DXVP_HARDWARE ? S_OK : E_FAIL;
    return vertexProcessingType == DXVP_SOFTWARE ? S_OK : E_FAIL;
}

HRESULT SaverApp::Create(HINSTANCE instance)
{
    // These must be set before the base class creates the window. The settings hold a position and
    // a size while the rectangle wants edges: left 100 and width 800 give a right edge of 900.
    if (m_runMode == RunMode::Program) {
        m_windowed = (g_Settings->flags.low & UserFlag::Windowed) ? 1 : 0;
        m_clientRect = {g_Settings->windowLeft, g_Settings->windowTop, g_Settings->windowLeft + g_Settings->windowWidth,
                        g_Settings->windowTop + g_Settings->windowHeight};
    }
    HRESULT hr = DXApplication::Create(instance);
    // Full screen starts with the pointer in the middle, 960, 540 on a 1920 by 1080 back buffer.
    // The members get the same position as the real cursor, so the two agree from the start. The
    // back buffer's size is read only after creation has succeeded.
    if (SUCCEEDED(hr) && !m_windowed) {
        m_mouseX = int(m_backBufferDesc.Width / 2);
        m_mouseY = int(m_backBufferDesc.Height / 2);
        SetCursorPos(m_mouseX, m_mouseY);
    }
    return hr;
}

HRESULT SaverApp::OneTimeSceneInit()
{
    if (m_runMode == RunMode::Preview)
        g_ProgramFlags |= ProgramFlag::Preview;
    // Master vertex buffers in system memory, index buffers managed: both outlive a device reset.
    g_MeshCache.vertexUsage = 0;
    g_MeshCache.indexUsage = 0;
    g_MeshCache.vertexPool = D3DPOOL_SYSTEMMEM;
    g_MeshCache.indexPool = D3DPOOL_MANAGED;
    if (g_GUIManager)
        g_GUIManager->captureWindow = m_mainWindow;
    PathString musicList;
    musicList.Set(g_UserFolder.path);
    musicList.Append("Musics.txt");
    m_musicList.Initialize(m_mainWindow, musicList.path, &g_Settings->music);
    PathString soundFolder;
    soundFolder.Set(g_BaseFolder.path);
    soundFolder.Append("Sound\\");
    m_ambientSound.Initialize(m_mainWindow, soundFolder.path, &g_Settings->sound);
    // Before the device exists these only choose the values it will be made with.
    ApplyPresentInterval(0);
    ApplyMultisample(0);
    SelectFullscreenMode(0);
    return S_OK;
}

HRESULT SaverApp::InitDeviceObjects()
{
    HRESULT hr = DXApplication::InitDeviceObjects();
    if (FAILED(hr))
        return hr;
    bool software = g_CurrentAdapter && g_CurrentAdapter->selection.vertexProcessingType == DXVP_SOFTWARE;
    // The flag is written both ways because g_DeviceCaps is global and outlives the device: a bit
    // left from a software device would otherwise still be set after a change to hardware
    // processing.
    g_DeviceCaps.flags = software ? (g_DeviceCaps.flags | DeviceCaps::kSoftwareVertexProcessing)
                                  : (g_DeviceCaps.flags & ~DeviceCaps::kSoftwareVertexProcessing);
    g_DeviceCaps.Set(m_caps);
    if (g_DeviceCaps.shaderLevel < 2) {
        // Without the shader paths that use them, companion maps are not loaded at all.
        g_TextureCache.SetCompanionSuffix(nullptr);
        // This changes the user's setting itself, not a copy. Nothing here turns it on again when
        // a later device has a higher shader level.
        g_Settings->flags.low &= ~UserFlag::BumpMapping;
    }
    m_fadeQuad.SetColor(0xFF000000u, false);
    if (g_GUIManager)
        g_GUIManager->LoadResources();
    // Another instance knows a Desktop-mode window by this title.
    if (m_runMode == RunMode::Desktop) {
        PathString title;
        title.Format("%s%s", m_windowTitle, kDesktopTitleSuffix);
        SetWindowTextA(m_mainWindow, title.path);
    }
    // The content starts (again, after the device was made anew) from the loop.
    if (m_mainWindow)
        PostMessageA(m_mainWindow, WM_APP_DEVICE_READY, 0, 0);
    return S_OK;
}

HRESULT SaverApp::RestoreDeviceObjects()
{
    HRESULT hr = DXApplication::RestoreDeviceObjects();
    if (FAILED(hr))
        return hr;
    // InvalidateDeviceObjects releases both blocks before a reset, so they have to be recorded
    // again each time the device comes back.
    m_sceneStates.Record(RecordSceneStates);
    m_2dStates.Record(Record2DStates);
    // The quad spans the whole back buffer rather than the letterbox, so a fade covers the bars
    // too. The size may have changed with the reset, hence the new rectangle here.
    m_fadeQuad.SetRect(0, 0, int(m_backBufferDesc.Width), int(m_backBufferDesc.Height), true);
    // The GUI's area is the letterbox, which is handed over where it is computed (ComputeLetterbox).
    SetupKeyboard();
    // The antialiasing the device was made with, as the display page shows it.
    if (g_CurrentAdapter && g_CurrentAdapter->selection.multisampleType == D3DMULTISAMPLE_NONMASKABLE) {
        g_Settings->flags.low |= UserFlag::Antialias;
        g_Settings->multisampleQuality = uint8_t(g_CurrentAdapter->selection.multisampleQuality);
    } else {
        // Only the flag is cleared; the stored quality stays, so switching antialiasing on again
        // through ApplyMultisample starts from the last quality used.
        g_Settings->flags.low &= ~UserFlag::Antialias;
    }
    return S_OK;
}

HRESULT SaverApp::InvalidateDeviceObjects()
{
    // A state block left alive would make the device's reset fail.
    m_sceneStates.Release();
    m_2dStates.Release();
    if (g_GUIManager)
        g_GUIManager->ReleaseSurfaces();
    return DXApplication::InvalidateDeviceObjects();
}

// Releases what has to go with the device itself, as opposed to what a reset requires. The meshes
// belong here and not in InvalidateDeviceObjects because their memory pools survive a reset but
// not the end of the device. The base class comes last, after everything of this layer is gone.
HRESULT SaverApp::DeleteDeviceObjects()
{
    m_fadeQuad.ReleaseBuffer();
    if (g_GUIManager)
        g_GUIManager->ReleaseResources();
    for (TextLabel& box : m_textBoxes)
        box.Clear();
    // The models go with the device, after the aquarium layer has let go of them.
    g_MeshCache.DeleteAll();
    return DXApplication::DeleteDeviceObjects();
}

float SaverApp::FrameMove()
{
    // The cap keeps fades and GUI motion from jumping after a stall: a frame that took 3 s
    // advances them by 1 s. The tick below reads the uncapped run time instead.
    float dt = float(std::min(g_FrameTimer.frameTime, double(kLongestFrameStep)));
    // Missed seconds are not caught up: after a stall the tick runs once.
    if (g_FrameTimer.runTime >= g_FrameTimer.secondMark + 1.0) {
        // The mark moves to the present time, not on by one second. With a mark of 10.0 and a run
        // time of 14.5 there is one tick, and the next comes no earlier than 15.5. Adding 1.0
        // instead would make the following frames tick in quick succession.
        g_FrameTimer.secondMark = g_FrameTimer.runTime;
        OnSecondElapsed();
    }
    UpdateFade(dt);
    if (g_GUIManager)
        g_GUIManager->Update(dt);
    return dt;
}

void SaverApp::OnSecondElapsed()
{
    // Without keyboard polling, or while a dialog is open, the second is dropped entirely:
    // PeriodicTick is not called even as busy, and the cursor's idle time does not grow.
    if (!m_keyboardInput || (g_Runtime->flags.low & RuntimeFlag::DialogOpen))
        return;
    if (g_GUIManager && (g_GUIManager->enabled || g_GUIManager->IsToolBarShown())) {
        PeriodicTick(1);
        return;
    }
    // Reached only with the GUI closed and the tool bar hidden, so time spent in them does not
    // count as idle. The step is a fixed 1.0 per tick, so a long stall also adds just one second.
    if (g_GUIManager && m_hardwareCursor.visible)
        g_GUIManager->UpdateCursorIdle(1.0f);
    PeriodicTick(0);
}

HRESULT SaverApp::Clear(DWORD flags)
{
    if (!g_CurrentDevice)
        return D3DERR_INVALIDCALL;
    IDirect3DDevice9* device = g_CurrentDevice;
    // The viewport in use is the camera's: it may still be sliding towards the letterbox.
    D3DVIEWPORT9 viewport{};
    // Direct3D clips a clear to the current viewport. With a 1280 by 800 viewport at Y 112 on a
    // 1280 by 1024 back buffer, the 112 rows above and below would keep old pixels. The viewport
    // is therefore saved here, widened for the clear and put back after it.
    device->GetViewport(&viewport);
    const DWORD width = m_backBufferDesc.Width, height = m_backBufferDesc.Height;
    bool wholeViewport = viewport.X == 0 && viewport.Y == 0 && viewport.Width == width && viewport.Height == height;
    // Left and top are enough to detect bars, because the letterbox is centred: a bar on the right
    // or at the bottom has its counterpart on the left or at the top.
    if (m_letterbox.left == 0 && m_letterbox.top == 0 && wholeViewport)
        return device->Clear(0, nullptr, flags, 0xFF000000u, 1.0f, 0);
    const D3DVIEWPORT9 whole{0, 0, width, height, 0.0f, 1.0f};
    device->SetViewport(&whole);
    HRESULT hr = device->Clear(0, nullptr, flags, 0xFF000000u, 1.0f, 0);
    // Restored even when the clear failed, so the caller goes on drawing in the camera's viewport
    // either way.
    device->SetViewport(&viewport);
    return hr;
}

void SaverApp::ApplyWindowStyle()
{
    if (g_GUIManager)
        g_GUIManager->SetOwnWindow(nullptr);
    m_deviceWindow = m_mainWindow;
    DXApplication::ApplyWindowStyle();
}

void SaverApp::ApplyWindowPlacement()
{
    DXApplication::ApplyWindowPlacement();
    if (m_runMode == RunMode::Desktop) {
        // Behind everything of the host's, which stays the active window.
        SetWindowPos(m_mainWindow, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetActiveWindow(m_hostWindow);
    } else {
        SetActiveWindow(m_mainWindow);
        BringWindowToTop(m_mainWindow);
    }
    Reactivate();
}

void SaverApp::Reactivate()
{
    // OnKillFocus disables the window in this mode, and a disabled window cannot take the keyboard
    // focus, so enabling has to come before SetFocus.
    if (m_runMode == RunMode::Desktop)
        EnableWindow(m_mainWindow, TRUE);
    SetFocus(m_mainWindow);
    SetForegroundWindow(m_mainWindow);
    // Called directly because Windows sends no WM_ACTIVATE when the window was active already, and
    // the keyboard must be acquired in that case too.
    OnActivate(1);
}

LRESULT SaverApp::MsgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // A case that breaks also hands the message to the framework at the end; a case that returns
    // keeps it from the framework. Changing one into the other changes what the base class and the
    // system's default handling get to see.
    switch (message) {
    case WM_SIZE:
        // The sizing flag limits this to the user dragging the frame. Size changes made by the
        // program or by maximizing arrive outside the size loop and are left as they are.
        if (m_runMode == RunMode::Program && m_windowed && g_Sizing)
            ResizeKeepingAspect(LOWORD(lparam), HIWORD(lparam));
        break;
    case WM_ENTERSIZEMOVE:
        g_Sizing = 1;
        break;
    case WM_EXITSIZEMOVE:
        g_Sizing = 0;
        break;
    case WM_ACTIVATE:
        // Only the low word tells the activation; the high word tells whether the window is
        // minimized. A minimized window losing activation can send 0x00010000, which is non-zero
        // as a whole yet means inactive.
        OnActivate(LOWORD(wparam) != WA_INACTIVE);
        break;
    case WM_KILLFOCUS:
        OnKillFocus();
        break;
    case WM_CLOSE:
        OnClose();
        break;
    case WM_ACTIVATEAPP:
        OnActivateApp(wparam, lparam);
        break;
    case WM_INPUTLANGCHANGE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_SETCONTEXT:
        OnKeyMessage(message, wparam, lparam);
        break;
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_NOTIFY:
        OnKeyMessage(message, wparam, lparam);
        // The framework does not get these, so the system's default composition handling is not
        // applied on top of what the GUI does with them. The start and context messages above do
        // go on to it.
        return 0;
    case WM_CONTEXTMENU:
        return OnContextMenu(window, wparam, lparam);
    case WM_DISPLAYCHANGE:
        if (m_runMode == RunMode::Desktop)
            RequestClose();
        break;
    case WM_SYSCOMMAND:
        return OnSysCommand(wparam, lparam);
    case WM_CTLCOLORBTN:
        return OnCtlColorBtn();
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MOUSEWHEEL:
        OnMouseMessage(message, wparam, lparam);
        break;
    case WM_POWERBROADCAST:
        // The system is going to sleep: the program closes, unless a password guards the saver.
        if (wparam == PBT_APMSUSPEND && !m_verifyPassword)
            RequestStop();
        break;
    case WM_APP_DEVICE_READY:
        StartContent();
        break;
    case WM_APP_MEDIA_EVENT:
        m_musicList.HandleGraphEvents();
        return 0;
    case WM_APP_MUSIC_NEXT:
        m_musicList.PlayNext();
        if (g_GUIManager)
            g_GUIManager->OnMusicChanged();
        return 0;
    case WM_APP_CLOSE:
        // Another process asks: no password check.
        SendMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    default:
        break;
    }
    return DXApplication::MsgProc(window, message, wparam, lparam);
}

void SaverApp::OnKeyMessage(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (g_GUIManager)
        g_GUIManager->OnKey(message, wparam, lparam);
}

// A windowed program swallows the message. Otherwise it goes straight to the system's default
// procedure, past the framework, and that procedure passes it on to a parent window if there is
// one.
LRESULT SaverApp::OnContextMenu(HWND window, WPARAM wparam, LPARAM lparam)
{
    if (m_runMode == RunMode::Program && m_windowed)
        return 0;
    return DefWindowProcA(window, WM_CONTEXTMENU, wparam, lparam);
}

void SaverApp::OnActivate(int active)
{
    // DirectInput takes the keyboard away when the window loses the foreground, so it is acquired
    // again at each activation. Doing so while it is still held is harmless.
    if (active && m_keyboard.device)
        m_keyboard.device->Acquire();
}

void SaverApp::OnClose() { UncheckDesktopItem(); }

void SaverApp::OnKillFocus()
{
    // The host's own window takes the clicks while the desktop window is not focused.
    if (m_runMode == RunMode::Desktop)
        EnableWindow(m_mainWindow, FALSE);
}

// The system fills a button's background with the returned brush, and a hollow one leaves what is
// behind it visible. The brush stays the GUI manager's; Windows does not delete it.
LRESULT SaverApp::OnCtlColorBtn() { return g_GUIManager ? reinterpret_cast<LRESULT>(g_GUIManager->hollowBrush) : 0; }

LRESULT SaverApp::OnSysCommand(WPARAM command, LPARAM lparam)
{
    // The call names the base class on purpose: a virtual call to MsgProc would land in the
    // WM_SYSCOMMAND case again and recurse without end.
    return DXApplication::MsgProc(m_mainWindow, WM_SYSCOMMAND, command, lparam);
}

bool SaverApp::OnMouseMessage(UINT, WPARAM, LPARAM) { return false; }
void SaverApp::OnActivateApp(WPARAM, LPARAM) {}
void SaverApp::ResizeKeepingAspect(int, int) {}

void SaverApp::FinalCleanup()
{
    // Sound and music stop before the base class cleans up, since both were initialized with the
    // main window.
    m_ambientSound.Release();
    m_musicList.Shutdown();
    if (g_GUIManager)
        g_GUIManager->SetEnabled(0);
    DXApplication::FinalCleanup();
}

void SaverApp::SetupKeyboard()
{
    // Both values are exactly 0 or 1, so they can be compared directly. The runtime flag remembers
    // how the present device was made. Going from full screen to a window with the setting on
    // turns 1 into 0, and the device is made anew; a plain device reset changes nothing and keeps
    // it.
    int noWinKey = !m_windowed && (g_Settings->flags.low & UserFlag::NoWindowsKeys);
    int created = (g_Runtime->flags.low & RuntimeFlag::KeyboardWithoutWinKeys) ? 1 : 0;
    if (m_keyboard.device && noWinKey == created)
        return;
    g_Runtime->flags.Set(RuntimeFlag::KeyboardWithoutWinKeys, 0, noWinKey);
    m_keyboard.Create(m_mainWindow, false, true, noWinKey != 0);
}

bool SaverApp::SelectFullscreenMode(int applyNow)
{
    DXAdapterInfo* adapter = g_CurrentAdapter;
    if (!adapter)
        return false;
    const D3DDISPLAYMODE& desktop = adapter->desktopMode;
    if (!adapter->FindDisplayMode(desktop))
        g_Settings->flags.low &= ~UserFlag::DesktopMode;
    D3DDISPLAYMODE mode = g_Settings->fullScreenMode;
    // The desktop's mode is the fallback as well as the choice: if the settings ask for 1600 by
    // 1200 and the adapter does not list it, the desktop's mode is used even with the flag off.
    if ((g_Settings->flags.low & UserFlag::DesktopMode) || !adapter->FindDisplayMode(mode))
        mode = desktop;
    // In a window the result is false whatever was asked, and nothing is stored. In full screen
    // with applyNow the result is that of the switch, and the settings' mode is not written here.
    // Only full screen without applyNow reaches the lines below, which store the mode and select
    // it for the device to come.
    if (applyNow || m_windowed)
        return applyNow && !m_windowed && SUCCEEDED(SwitchDisplayMode(1, &mode));
    g_Settings->fullScreenMode = mode;
    g_Enumeration.SelectDisplayMode(mode);
    return true;
}

void SaverApp::ApplyPresentInterval(int apply)
{
    if (!g_CurrentAdapter)
        return;
    g_CurrentAdapter->selection.presentInterval =
        (g_Settings->flags.low & UserFlag::VSync) ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
    if (apply) {
        // The present interval is fixed when a device is created or reset, so a running device
        // picks up the new value only through a reset. With apply 0 the selection just waits for
        // the next one.
        ResetWithNewParameters();
        StartRenderTimer();
    }
}

void SaverApp::ApplyMultisample(int apply)
{
    if (!g_CurrentAdapter)
        return;
    DXSelection& selection = g_CurrentAdapter->selection;
    if (g_Settings->flags.low & UserFlag::Antialias) {
        selection.multisampleType = D3DMULTISAMPLE_NONMASKABLE;
        selection.multisampleQuality = g_Settings->multisampleQuality;
    } else {
        selection.multisampleType = D3DMULTISAMPLE_NONE;
        // Quality is zeroed along with the type so that no level from an antialiased selection
        // stays behind. The user's own quality remains in the settings.
        selection.multisampleQuality = 0;
    }
    if (apply)
        ResetWithNewParameters();
}
