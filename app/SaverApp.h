// The saver layer of the application object. SaverApp.cpp: the run mode from the command line, the
// start-up sequence (program folder, another running instance, install folder, user-data folder, window
// style per mode), the loop in the system's saver state, the stop and close requests, the relaunch at
// exit and the exit semaphore. SaverAppDevice.cpp: the device and message layer (which devices are
// accepted, what lives with the device, the frame step and the once-a-second tick, the clear, the window
// procedure with the private, power and display messages) and the display choices made before the
// device exists.
#pragma once

#include "app/MusicList.h"
#include "app/RunMode.h"
#include "core/DynArray.h"
#include "platform/win/types.h"
#include "platform/win/window.h"
#include "render/AmbientSound.h"
#include "render/DXApplication.h"
#include "render/FadeQuad.h"
#include "render/KeyboardInput.h"
#include "render/StateBlockPair.h"
#include "render/TextLabel.h"

#include <cstdint>
#include <string>

// Window kinds of a running instance, as ClassifyOtherInstance tells them apart; they compare with the
// run mode.
namespace OtherInstanceKind {
enum : int { Unknown = 0, Child = 3, TopLevel = 4, Desktop = 5 };
}

// What a Desktop-mode window adds to the title once its device objects exist, so other instances know it.
constexpr const char* kDesktopTitleSuffix = " ActiveDesktop";

// The global word of program flags; the preview flag is the only bit ever set.
namespace ProgramFlag {
constexpr uint32_t Preview = 0x100000;
}
extern uint32_t g_ProgramFlags;
// Set between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE.
extern int g_Sizing;

// The control panel's password check of a Windows 9x saver: non-zero when the password was right.
typedef BOOL(WINAPI* VerifyScreenSavePwdProc)(HWND window);

class SaverApp : public DXApplication {
public:
    SaverApp();
    ~SaverApp() override = default;

    // Only devices that blend as the scene needs; vertex blending in hardware only with mixed or hardware
    // vertex processing, software vertex processing otherwise; never a pure device.
    HRESULT ConfirmDevice(const D3DCAPS9* caps, int vertexProcessingType, D3DFORMAT adapterFormat,
                          D3DFORMAT backBufferFormat, BOOL windowed) override;
    HRESULT OneTimeSceneInit() override;
    HRESULT InitDeviceObjects() override;
    HRESULT DeleteDeviceObjects() override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT InvalidateDeviceObjects() override;
    // The smoothed frame step (at most 1 s), after the once-a-second tick and the GUI's frame.
    float FrameMove() override;
    void FinalCleanup() override;
    void ApplyWindowStyle() override;
    void ApplyWindowPlacement() override;
    // In Program mode the window is windowed or full screen, and placed, as the settings say.
    HRESULT Create(HINSTANCE instance) override;
    LRESULT MsgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

    // Clears to black (depth 1, stencil 0); with bars around the viewport (a letterbox, or a viewport
    // sliding to one) the whole back buffer.
    virtual HRESULT Clear(DWORD flags);
    virtual void ParseCommandLine();
    // True when this instance may start.
    virtual bool CheckOtherInstance();
    virtual bool LocateInstallFolder();
    virtual void ApplyModeWindowStyle();
    // Preview 30 ms, every other windowed mode 15 ms, full screen none (the loop renders when idle).
    virtual void StartRenderTimer();
    // The saver's stop, through the password check where there is one; true when the window is closing.
    virtual bool RequestStop();
    // When the device is ready: the scene, the sounds, the render timer.
    virtual void StartContent();
    // False: the program ends at once.
    virtual bool Start(HINSTANCE instance);
    // The message loop's exit code.
    virtual int RunSaver();
    virtual void RelaunchOnExit();
    // Closes now and starts the program again at exit in that run mode.
    virtual void CloseAndRelaunch(int kind);
    // Keeps a Program window's proportions while the user sizes it; the window behaviour's, nothing here.
    virtual void ResizeKeepingAspect(int width, int height);
    // (Re)creates the keyboard device when full screen or the Windows-key setting changed.
    virtual void SetupKeyboard();
    // WM_SYSCOMMAND; the window behaviour's rules are not here yet: the framework's handling.
    virtual LRESULT OnSysCommand(WPARAM command, LPARAM lparam);
    virtual void OnKeyMessage(UINT message, WPARAM wparam, LPARAM lparam);
    // Mouse messages; the stop rules and the tools come with the window behaviour and the commands.
    virtual bool OnMouseMessage(UINT message, WPARAM wparam, LPARAM lparam);
    virtual LRESULT OnContextMenu(HWND window, WPARAM wparam, LPARAM lparam);
    virtual void OnActivate(int active);
    // WM_ACTIVATEAPP; the window behaviour's rules are not here yet.
    virtual void OnActivateApp(WPARAM active, LPARAM thread);
    virtual void OnClose();
    virtual void OnKillFocus();
    virtual LRESULT OnCtlColorBtn();

    // A tank by name; nothing to load at this level.
    virtual bool LoadScene(const char* name, int apply);
    // False when name is the current tank (ignoring case); else LoadScene (name, 0) and true.
    bool LoadSceneIfChanged(const char* name);
    // The once-a-second work; busy while the GUI is open or moving.
    virtual void PeriodicTick(int busy);

    // The fade to black around a tank change, over the runtime record's fade time. A fade-out is
    // ignored while one runs; begun during a fade-in it darkens on from the brightness reached.
    void BeginFadeOut();
    void BeginFadeIn();
    // Advances a running fade: a fade-in that ends stops (the quad keeps its alpha and is no longer
    // drawn); a fade-out that ends calls OnFadeOutComplete. Then the quad's alpha follows the fade.
    void UpdateFade(float dt);
    // When the screen is black: here only the fade-in.
    virtual void OnFadeOutComplete();
    virtual void ResetFade();
    bool IsFading() const { return m_fadeState != 0; }

    // The part of the back buffer the scene uses: aspect mode 1 is 16:10, 2 is 16:9, any other the whole
    // back buffer unless that is wider than 16:9; a band centred across the other direction. The GUI
    // gets it as its area here, where it is computed.
    void ComputeLetterbox(int aspectMode);
    const RECT& Letterbox() const { return m_letterbox; }

    bool FindOtherInstance(int activate);
    int ClassifyOtherInstance(HWND window);
    void ReleaseExitSemaphore(int always);
    // Any close request of the program (commands, the GUI, deactivation, a display change in Desktop
    // mode); true when the window is closing.
    bool RequestClose();
    // In Desktop mode only: the saver's Active Desktop item is switched off.
    void UncheckDesktopItem();
    // Saver mode on a system whose saver asks for a password; answers "no verifier" everywhere else.
    void LoadPasswordVerifier();
    // Program mode only: the settings' windowed flag and window rectangle from the window.
    void StoreWindowRect();
    // The full-screen mode from the settings (or the desktop's), applied at once or chosen for the device
    // to come; false when a switch asked for failed.
    bool SelectFullscreenMode(int applyNow);
    // With the settings' vertical-sync flag the default interval, else immediate.
    void ApplyPresentInterval(int apply);
    // With the settings' antialiasing flag the non-maskable type at the settings' quality, else none.
    void ApplyMultisample(int apply);
    // The window back in front with the keyboard: after a dialog, and whenever the window is placed.
    void Reactivate();
    // Once a second, from FrameMove.
    void OnSecondElapsed();

    int GetRunMode() const { return m_runMode; }
    HWND GetHostWindow() const { return m_hostWindow; }
    // One line: the run mode, the program and user-data folders, what was done about another instance.
    std::string DescribeStartup() const;

protected:
    // The run mode as the start-up report names it.
    virtual std::string RunModeText() const;

    // What the instance check did, for the start-up report.
    enum class OtherInstanceAction { NoneFound, LeftAlone, Closed, BroughtForward };

    int m_runMode = 0;
    HWND m_hostWindow = nullptr;  // owner, parent or host of the main window, by mode
    int m_relaunchKind = 0;       // the run mode to start again in at exit; 0 = none
    const char* m_saverFileName = nullptr;
    HMODULE m_passwordModule = nullptr;
    VerifyScreenSavePwdProc m_verifyPassword = nullptr;
    int m_verifying = 0;       // the password dialog is up
    int m_mouseMoveCount = 0;  // counted by the Saver-mode stop rule
    int m_keyboardInput = 0;   // keyboard polling is on (not in Preview)
    float m_resizeAspect = 0.75f;  // height / width kept while sizing
    KeyboardInput m_keyboard;
    TextLabel m_textBoxes[3];  // statistics, key help, information
    DynArray<D3DDISPLAYMODE> m_displayModes;
    MusicList m_musicList;
    AmbientSound m_ambientSound;
    StateBlockPair m_sceneStates;
    StateBlockPair m_2dStates;

    int m_fadeState = 0;  // 1 fading in from black, -1 fading out to black, 0 none
    float m_fadeElapsed = 0.f;
    FadeQuad m_fadeQuad;
    RECT m_letterbox{};  // back-buffer pixels

    OtherInstanceAction m_otherAction = OtherInstanceAction::NoneFound;
    int m_otherKind = OtherInstanceKind::Unknown;
};

extern SaverApp* g_SaverApp;
