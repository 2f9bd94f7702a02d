// The saver layer of the application object: run mode from the command line, the start-up sequence
// (program folder, another running instance, install folder, user-data folder, window style per mode),
// the relaunch at exit and the exit semaphore.
#pragma once

#include "app/RunMode.h"
#include "platform/win/types.h"
#include "platform/win/window.h"

#include <string>

// The close request that another instance's start-up and the set-up program send.
constexpr UINT WM_APP_CLOSE = WM_APP + 5;

// Window kinds of a running instance, as ClassifyOtherInstance tells them apart; they compare with the
// run mode.
namespace OtherInstanceKind {
enum : int { Unknown = 0, Child = 3, TopLevel = 4, Desktop = 5 };
}

class SaverApp {
public:
    SaverApp();
    virtual ~SaverApp() = default;
    SaverApp(const SaverApp&) = delete;
    SaverApp& operator=(const SaverApp&) = delete;

    virtual void ParseCommandLine();
    // True when this instance may start.
    virtual bool CheckOtherInstance();
    virtual bool LocateInstallFolder();
    virtual void ApplyModeWindowStyle();
    // False: the program ends at once.
    virtual bool Start(HINSTANCE instance);
    virtual void RelaunchOnExit();

    bool FindOtherInstance(int activate);
    int ClassifyOtherInstance(HWND window);
    void ReleaseExitSemaphore(int always);

    int GetRunMode() const { return m_runMode; }
    HWND GetHostWindow() const { return m_hostWindow; }
    // One line: the run mode, the program and user-data folders, what was done about another instance.
    std::string DescribeStartup() const;

protected:
    // The run mode as the start-up report names it.
    virtual std::string RunModeText() const;

    // What the instance check did, for the start-up report.
    enum class OtherInstanceAction { NoneFound, LeftAlone, Closed, BroughtForward };

    // Held by the framework base once it exists: module, window identity, style, window mode, parent,
    // client rectangle.
    HINSTANCE m_instance = nullptr;
    const char* m_windowClassName = "DXWnd";
    const char* m_windowTitle = "DXApp";
    DWORD m_windowStyle = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW
    int m_windowed = 1;
    WORD m_iconId = 0;
    HWND m_parentWindow = nullptr;
    RECT m_clientRect{};

    int m_runMode = 0;
    HWND m_hostWindow = nullptr;  // owner, parent or host of the main window, by mode
    int m_relaunchKind = 0;       // the run mode to start again in at exit; 0 = none
    const char* m_saverFileName = nullptr;
    int m_keyboardInput = 0;

    OtherInstanceAction m_otherAction = OtherInstanceAction::NoneFound;
    int m_otherKind = OtherInstanceKind::Unknown;
};

extern SaverApp* g_SaverApp;
