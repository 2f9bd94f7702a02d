/*
 * Runs the saver from its start to its exit. Start reads the mode, settles with an instance
 * already running, finds the folders and creates the window; RunSaver then runs the message loop,
 * and RelaunchOnExit and ReleaseExitSemaphore follow it. Closing goes through RequestClose, which
 * in Saver mode leads to the password check of RequestStop. The fade is a small state machine in
 * m_fadeState (1 fading in, -1 fading out, 0 none), stepped by UpdateFade, whose hook
 * OnFadeOutComplete lets a derived class change the scene while the screen is black.
 */
#include "app/SaverApp.h"

#include "app/ActiveDesktopItem.h"
#include "app/GUIManager.h"

#include "core/PathString.h"
#include "core/RegistryKey.h"
#include "core/RuntimeSettings.h"
#include "core/UserSettings.h"
#include "core/WindowsHelpers.h"
#include "platform/win/windows.h"
#include "render/DXEnumeration.h"
#include "render/DeviceCaps.h"
#include "render/TextureCache.h"

#include <cstdio>

SaverApp* g_SaverApp = nullptr;

namespace {
constexpr const char* kAppPathsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";

// Paths are built with "\"; the report shows them the way this system writes them.
std::string Shown(const char* path)
{
    std::string shown = path;
    for (char& c : shown)
        if (c == '\\')
            c = '/';
    return shown;
}
}  // namespace

SaverApp::SaverApp()
{
    g_SaverApp = this;
    m_fullScreenSwapEffect = D3DSWAPEFFECT_FLIP;
}

void SaverApp::ParseCommandLine() { ParseSaverCommandLine(&m_runMode, &m_hostWindow); }

bool SaverApp::FindOtherInstance(int activate)
{
    // The first search needs class and title; the second goes by the Desktop-mode title alone,
    // with any window class.
    if (FindAndActivateWindow(m_windowClassName, m_windowTitle, activate != 0))
        return true;
    PathString desktopTitle;
    desktopTitle.Format("%s%s", m_windowTitle, kDesktopTitleSuffix);
    return FindAndActivateWindow(nullptr, desktopTitle.path, activate != 0) != nullptr;
}

int SaverApp::ClassifyOtherInstance(HWND window)
{
    char title[MAX_PATH + 1] = {};
    GetWindowTextA(window, title, sizeof(title));
    // The same title serves several modes, so the parent tells a window hosted in another one from
    // a window of its own.
    if (lstrcmpiA(title, m_windowTitle) == 0)
        return GetParent(window) ? OtherInstanceKind::Child : OtherInstanceKind::TopLevel;
    PathString desktopTitle;
    desktopTitle.Format("%s%s", m_windowTitle, kDesktopTitleSuffix);
    if (lstrcmpiA(title, desktopTitle.path) == 0)
        return OtherInstanceKind::Desktop;
    return OtherInstanceKind::Unknown;
}

bool SaverApp::CheckOtherInstance()
{
    if (!FindOtherInstance(0))
        return true;
    if (m_runMode == RunMode::Saver) {
        m_otherAction = OtherInstanceAction::LeftAlone;
        return false;
    }
    // The window the search found, never the dialog it may have open: the close request is the main
    // window's to handle.
    HWND found = GetFoundWindow();
    m_otherKind = ClassifyOtherInstance(found);
    // Kinds are compared directly with run modes, so the OtherInstanceKind numbers must match
    // those of RunMode. A different kind is asked to close and this start goes on; the same kind,
    // or any window found by a Preview start, is brought forward and this start ends.
    if (m_runMode != RunMode::Preview && m_otherKind != m_runMode) {
        // Sent, not posted, so the other instance has handled the request before this one goes on.
        SendMessageA(found, WM_APP_CLOSE, 0, 0);
        m_otherAction = OtherInstanceAction::Closed;
        return true;
    }
    RestoreAndActivateWindow(found);
    m_otherAction = OtherInstanceAction::BroughtForward;
    return false;
}

bool SaverApp::LocateInstallFolder()
{
    PathString keyPath;
    keyPath.Format("%s\\%s", kAppPathsKey, m_saverFileName);
    RegistryKey key;
    char value[MAX_PATH + 1] = {};
    // The null name reads the key's default value, which under App Paths holds the program's full
    // path. On failure g_BaseFolder keeps the current folder that Start gave it.
    if (!key.OpenRead(HKEY_LOCAL_MACHINE, keyPath.path) || !key.QueryString(nullptr, value, sizeof(value), nullptr))
        return false;
    PathString program;
    program.Set(value);
    g_BaseFolder.Set(program.Folder());
    SetCurrentDirectoryA(g_BaseFolder.path);
    return true;
}

void SaverApp::ApplyModeWindowStyle()
{
    m_keyboardInput = 1;
    switch (m_runMode) {
    case RunMode::Saver:
        m_windowStyle = WS_POPUP | WS_VISIBLE;
        m_windowed = 0;
        break;
    case RunMode::Preview:
        m_windowStyle = WS_CHILD | WS_VISIBLE;
        m_keyboardInput = 0;
        // The child fills the preview area.
        GetClientRect(m_hostWindow, &m_clientRect);
        break;
    case RunMode::Program:
        m_windowStyle = 0x10CE0000;  // WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX
        break;
    case RunMode::Desktop:
        m_windowStyle = WS_CHILD | WS_VISIBLE;
        m_iconId = 0;
        m_clientRect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        break;
    default:
        break;
    }
    m_parentWindow = m_hostWindow;
}

bool SaverApp::Start(HINSTANCE instance)
{
    m_instance = instance;
    g_BaseFolder.SetCurrentFolder();
    ParseCommandLine();
    tw::SetInstanceRunMode(m_runMode);
    // Comes before the folders and the window, so a start that gives way to another instance has
    // created nothing.
    if (!CheckOtherInstance())
        return false;
    LocateInstallFolder();
    // Without a documents folder, user data goes beside the program.
    if (!g_UserFolder.SetDocumentsFolder(m_windowTitle))
        g_UserFolder.Set(g_BaseFolder.path);
    g_UserFolder.AddBackslash();
    ApplyModeWindowStyle();
    return SUCCEEDED(Create(instance));
}

void SaverApp::StoreWindowRect()
{
    if (m_runMode != RunMode::Program)
        return;
    g_Settings->flags.Set(UserFlag::Windowed, 0, m_windowed);
    // The framework keeps the windowed placement in these while the view is full screen.
    g_Settings->windowLeft = m_windowRect.left;
    g_Settings->windowTop = m_windowRect.top;
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    g_Settings->windowWidth = m_clientRect.right;
    g_Settings->windowHeight = m_clientRect.bottom;
}

void SaverApp::StartRenderTimer()
{
    constexpr UINT_PTR kRenderTimerId = 1;
    // Preview is tested first, so it gets its own value whatever m_windowed says.
    if (m_runMode == RunMode::Preview)
        SetRenderTimer(kRenderTimerId, 30, nullptr);
    else if (m_windowed)
        SetRenderTimer(kRenderTimerId, 15, nullptr);
    else
        SetRenderTimer(0, 0, nullptr);
}

void SaverApp::StartContent()
{
    if (m_device) {
        LoadScene(g_Settings->tankName, 1);
        m_ambientSound.Reload();
        // Posted, so the music starts from the message loop, after this method has returned.
        PostMessageA(m_mainWindow, WM_APP_MUSIC_NEXT, 0, 0);
        StartRenderTimer();
    }
    // Outside the device test, so a process waiting on the semaphore is released even when no
    // content could be started.
    if (m_runMode == RunMode::Preview)
        ReleaseExitSemaphore(0);
}


int SaverApp::RunSaver()
{
    // Tells Windows that a saver is running; every path below must reach the matching FALSE call
    // at the end.
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);
    int result = 0;
    if (m_runMode == RunMode::ChangePassword) {
        // The system's password dialog, where there is one; the window stays until the process ends.
        typedef DWORD(WINAPI * ChangePassword)(LPCSTR, HWND, DWORD, LPVOID);
        // Looked up at run time, so the program still starts on systems where the library lacks
        // this function.
        if (HMODULE module = LoadLibraryA("MPR.DLL")) {
            if (auto change = reinterpret_cast<ChangePassword>(GetProcAddress(module, "PwdChangePasswordA")))
                change("SCRSAVE", m_hostWindow, 0, nullptr);
            FreeLibrary(module);
        }
    } else {
        // Must come before Run, because RequestStop asks for a password only when m_verifyPassword
        // is set.
        if (m_runMode == RunMode::Saver)
            LoadPasswordVerifier();
        result = Run();
    }
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
    return result;
}

void SaverApp::LoadPasswordVerifier()
{
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    // Only the Windows 95 line leaves the password to the saver; on NT systems Windows itself
    // locks the session.
    if (m_runMode != RunMode::Saver || !GetVersionExA(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS)
        return;
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_CURRENT_USER, "Control Panel\\Desktop", &key) != ERROR_SUCCESS)
        return;
    DWORD usePassword = 0;
    DWORD size = sizeof usePassword;
    LONG read = RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, nullptr, reinterpret_cast<BYTE*>(&usePassword),
                                 &size);
    RegCloseKey(key);
    // Anything but a readable, non-zero DWORD counts as no password, and the saver then closes
    // without asking.
    if (read != ERROR_SUCCESS || size != sizeof usePassword || !usePassword)
        return;
    // The module has to stay loaded as long as m_verifyPassword points into it.
    m_passwordModule = LoadLibraryA("PASSWORD.CPL");
    if (m_passwordModule)
        m_verifyPassword =
            reinterpret_cast<VerifyScreenSavePwdProc>(GetProcAddress(m_passwordModule, "VerifyScreenSavePwd"));
}

bool SaverApp::RequestStop()
{
    // The password dialog handles messages while it is open, so input can lead back here; the flag
    // keeps a second dialog from opening.
    if (m_verifying)
        return false;
    if (m_verifyPassword) {
        m_verifying = 1;
        // The device goes so that the system's dialog can show over the saver's window.
        Cleanup3DEnvironment();
        ShowWindow(m_mainWindow, SW_RESTORE);
        ShowWindow(m_mainWindow, SW_MAXIMIZE);
        // A wrong or cancelled password brings the saver back: the window is placed first, then
        // the device is built again for it, and the mouse count restarts so that earlier moves do
        // not add to the next request.
        if (!m_verifyPassword(m_mainWindow)) {
            SetCursor(nullptr);
            ApplyWindowPlacement();
            Initialize3DEnvironment();
            m_verifying = 0;
            m_mouseMoveCount = 0;
            return false;
        }
        m_verifying = 0;
    }
    CloseWindow();
    return true;
}

bool SaverApp::RequestClose()
{
    // Saver mode must not skip the password, so its close request can be refused; the other modes
    // close at once.
    if (m_runMode == RunMode::Saver)
        return RequestStop();
    UncheckDesktopItem();
    CloseWindow();
    return true;
}

void SaverApp::UncheckDesktopItem()
{
    if (m_runMode != RunMode::Desktop)
        return;
    ActiveDesktopItem item;
    // Works only while the desktop item carries the window title as its friendly name.
    item.Uncheck(m_windowTitle);
}

void SaverApp::CloseAndRelaunch(int kind)
{
    UncheckDesktopItem();
    m_relaunchKind = kind;
    // Taken before FinalCleanup, which writes the settings and runs its saving part only once.
    m_musicList.SavePosition(1);
    // Its saving part runs once, so the call at WM_DESTROY does not save again.
    FinalCleanup();
    if (m_runMode == RunMode::Saver)
        RequestStop();
    else
        RequestClose();
}

void SaverApp::RelaunchOnExit()
{
    // Only a relaunch as Program starts a process; other kinds just close.
    if (m_relaunchKind != RunMode::Program)
        return;
    PathString program;
    program.Set(g_BaseFolder.path);
    program.Append(m_saverFileName);
    // The letter r is none that ParseSaverCommandLineText knows, so once the program name is
    // skipped the new process comes up in Program mode.
    RunProgram(program.path, " -r Launch", CREATE_NEW_PROCESS_GROUP);
}

void SaverApp::ReleaseExitSemaphore(int always)
{
    // With 0 only a preview signals; the call at the end of the program passes 1 and signals in
    // every mode. The semaphore is opened, never created, so nothing happens when nobody has made
    // one.
    if (!always && m_runMode != RunMode::Preview)
        return;
    HANDLE semaphore = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, m_saverFileName);
    if (!semaphore)
        return;
    ReleaseSemaphore(semaphore, 1, nullptr);
    CloseHandle(semaphore);
}

std::string SaverApp::RunModeText() const { return RunModeName(m_runMode); }

std::string SaverApp::DescribeStartup() const
{
    const char* kind = m_otherKind == OtherInstanceKind::Desktop  ? "Desktop"
                       : m_otherKind == OtherInstanceKind::Child  ? "child"
                       : m_otherKind == OtherInstanceKind::TopLevel ? "Program"
                                                                    : "unknown";
    std::string other;
    switch (m_otherAction) {
    case OtherInstanceAction::NoneFound:
        other = "no other instance running";
        break;
    case OtherInstanceAction::LeftAlone:
        other = "another instance is running, left alone; not starting";
        break;
    case OtherInstanceAction::Closed:
        other = std::string("asked the running ") + kind + " window to close";
        break;
    case OtherInstanceAction::BroughtForward:
        other = std::string("brought the running ") + kind + " window forward; not starting";
        break;
    }
    std::string line = "Tidewren: run mode " + RunModeText();
    // Start-up that ends at the instance check has not looked for its folders.
    if (m_otherAction == OtherInstanceAction::NoneFound || m_otherAction == OtherInstanceAction::Closed)
        line += ", program folder " + Shown(g_BaseFolder.path) + ", user-data folder " + Shown(g_UserFolder.path);
    return line + ", " + other;
}

bool SaverApp::LoadScene(const char*, int) { return false; }

bool SaverApp::LoadSceneIfChanged(const char* name)
{
    // False means nothing was loaded: no name, or the current tank in another letter case. True
    // says that a load was tried, not that the named tank is the one shown.
    if (!name || lstrcmpiA(name, g_Settings->tankName) == 0)
        return false;
    LoadScene(name, 0);
    return true;
}

void SaverApp::PeriodicTick(int) {}

void SaverApp::BeginFadeOut()
{
    if (m_fadeState == -1)
        return;
    // Turning a fade-in round keeps the brightness: with a fade time of 2 and 0.5 elapsed, alpha
    // is 1 - 0.25 = 0.75, and the fade-out starts at 1.5, which is again 0.75. A fade-out already
    // under way is left to finish.
    m_fadeElapsed = m_fadeState == 1 ? g_Runtime->fadeTime - m_fadeElapsed : 0.f;
    m_fadeState = -1;
}

void SaverApp::BeginFadeIn()
{
    m_fadeState = 1;
    m_fadeElapsed = 0.f;
}

void SaverApp::UpdateFade(float dt)
{
    if (m_fadeState == 0)
        return;
    const float fadeTime = g_Runtime->fadeTime;
    m_fadeElapsed += dt;
    if (m_fadeElapsed > fadeTime) {
        if (m_fadeState == 1) {
            m_fadeState = 0;
            return;
        }
        // The hook normally starts the fade-in, so the lines below see state 1 with 0 elapsed and
        // set alpha to 1: the frame of the change is still fully black.
        OnFadeOutComplete();
    }
    // A fade time of 0 counts as finished, which also avoids the division by zero.
    const float share = fadeTime > 0.f ? m_fadeElapsed / fadeTime : 1.f;
    m_fadeQuad.SetAlpha(m_fadeState == -1 ? share : 1.f - share, true);
}

void SaverApp::OnFadeOutComplete() { BeginFadeIn(); }

void SaverApp::ResetFade()
{
    m_fadeState = 0;
    m_fadeElapsed = 0.f;
    m_fadeQuad.SetAlpha(0.f, true);
}

// Fits a centred picture into the back buffer: mode 1 is 16:10, mode 2 is 16:9, and other modes
// keep the whole buffer unless it is wider than 16:9. In mode 2, 1920x1200 gives diff -1920, so
// the height becomes 1080 with top 60 and bottom 1140. In mode 0, 2560x1080 gives diff 5760, so
// the width becomes 1920 with left 320 and right 2240.
void SaverApp::ComputeLetterbox(int aspectMode)
{
    const LONG width = LONG(m_backBufferDesc.Width), height = LONG(m_backBufferDesc.Height);
    m_letterbox = {0, 0, width, height};
    const LONG k = aspectMode == 1 ? 10 : 9;
    const bool whole = aspectMode != 1 && aspectMode != 2 && 16 * height >= 9 * width;
    // Cross-multiplied to stay in whole numbers: positive means too wide, negative too tall, and 0
    // leaves the full buffer.
    const LONG diff = whole ? 0 : k * width - 16 * height;
    if (diff > 0) {
        const LONG newWidth = 16 * height / k;
        m_letterbox.left = (width - newWidth) / 2;
        m_letterbox.right = m_letterbox.left + newWidth;
    } else if (diff < 0) {
        const LONG newHeight = k * width / 16;
        m_letterbox.top = (height - newHeight) / 2;
        m_letterbox.bottom = m_letterbox.top + newHeight;
    }
    if (g_GUIManager)
        g_GUIManager->OnResize(m_letterbox.left, m_letterbox.top, m_letterbox.right, m_letterbox.bottom);
}
