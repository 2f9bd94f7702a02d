// The saver layer of the application object: run mode from the command line, the start-up sequence
// (program folder, another running instance, install folder, user-data folder, window style per mode),
// the relaunch at exit and the exit semaphore.
#pragma once

#include "app/RunMode.h"
#include "platform/win/types.h"
#include "platform/win/window.h"
#include "render/DXApplication.h"
#include "render/FadeQuad.h"

#include <string>

// Window kinds of a running instance, as ClassifyOtherInstance tells them apart; they compare with the
// run mode.
namespace OtherInstanceKind {
enum : int { Unknown = 0, Child = 3, TopLevel = 4, Desktop = 5 };
}

class SaverApp : public DXApplication {
public:
    SaverApp();
    ~SaverApp() override = default;

    // In Program mode the window is windowed or full screen, and placed, as the settings say.
    HRESULT Create(HINSTANCE instance) override;
    HRESULT InitDeviceObjects() override;
    LRESULT MsgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    // Clears the whole target in black.
    virtual HRESULT Clear();

    virtual void ParseCommandLine();
    // True when this instance may start.
    virtual bool CheckOtherInstance();
    virtual bool LocateInstallFolder();
    virtual void ApplyModeWindowStyle();
    // Preview 30 ms, every other windowed mode 15 ms, full screen none (the loop renders when idle).
    virtual void StartRenderTimer();
    // When the device is ready: for now the render timer.
    virtual void StartContent();
    // False: the program ends at once.
    virtual bool Start(HINSTANCE instance);
    // The message loop's exit code.
    virtual int RunSaver();
    virtual void RelaunchOnExit();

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
    // back buffer unless that is wider than 16:9; a band centred across the other direction.
    void ComputeLetterbox(int aspectMode);
    const RECT& Letterbox() const { return m_letterbox; }

    bool FindOtherInstance(int activate);
    int ClassifyOtherInstance(HWND window);
    void ReleaseExitSemaphore(int always);
    // Program mode only: the settings' windowed flag and window rectangle from the window.
    void StoreWindowRect();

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
    int m_keyboardInput = 0;

    int m_fadeState = 0;  // 1 fading in from black, -1 fading out to black, 0 none
    float m_fadeElapsed = 0.f;
    FadeQuad m_fadeQuad;
    RECT m_letterbox{};  // back-buffer pixels

    OtherInstanceAction m_otherAction = OtherInstanceAction::NoneFound;
    int m_otherKind = OtherInstanceKind::Unknown;
};

extern SaverApp* g_SaverApp;
