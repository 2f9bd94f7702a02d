/*
 * Checks the start-up and exit steps of the application one at a time: from command line to run
 * mode, from mode to window style and size, the reaction to an instance already running, the
 * search for the install folder, the relaunch and the exit semaphore. Most tests set the state a
 * step reads directly on the object, call that step and look at the fields or globals it changed.
 * Where a second instance is needed, a separate process plays it and writes what it receives to a
 * report file, which the tests read back.
 */
#include "app/AquariumApp.h"
#include "core/PathString.h"
#include "core/WindowsHelpers.h"
#include "platform/win/windows.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TestCommandLine.h"
#include "tests/support/TestWindowClass.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The application object with its start-up state open to the tests.
class TestApp : public AquariumApp {
public:
    using SaverApp::m_clientRect;
    using SaverApp::m_hostWindow;
    using SaverApp::m_iconId;
    using SaverApp::m_keyboardInput;
    using SaverApp::m_parentWindow;
    using SaverApp::m_relaunchKind;
    using SaverApp::m_runMode;
    using SaverApp::m_saverFileName;
    using SaverApp::m_windowed;
    using SaverApp::m_windowStyle;
};

// A private home, config and runtime folder, so nothing of the user's own is read or written.
class StartUp : public ::testing::Test {
protected:
    // Reads the file anew on each call, so the text is only as recent as the call.
    std::string Report() const { return TempFolder::Read(m_report); }
    // Starts the second process with the report path as its first argument, then the options. It
    // returns true only after the "ready" line has appeared, so a check made afterwards cannot run
    // ahead of the other process.
    bool StartOther(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments{m_report};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return m_other.Start(TW_STANDIN_PATH, arguments) && m_other.WaitForLine(m_report, "ready");
    }

    // The order of these members matters: the later initialisers take their paths from m_temp, so
    // it is built first. Destruction runs in reverse, so the other process object goes before the
    // folder it reports into.
    TempFolder m_temp;
    PrivateRuntimeFolder m_runtime{m_temp.Path()};
    ScopedVariable m_home{"HOME", m_temp / "home"};
    ScopedVariable m_config{"XDG_CONFIG_HOME", m_temp / "config"};
    std::string m_report = m_temp / "report";
    StandInProcess m_other;
};
}  // namespace

TEST_F(StartUp, AConfigurationStartRunsAsTheProgramWindow)
{
    struct Case {
        std::vector<std::string> words;
        int mode;
        int configure;
        uintptr_t host;
    };
    // A configuration start ends up in Program mode with ConfigureStart set, and keeps its window
    // number: "/c:51" gives Program, 1 and host 51. "/S" gives the same mode with ConfigureStart
    // 0, so only that flag tells the two apart.
    const Case cases[] = {
        {{"Tidewren.scr"}, RunMode::Program, 1, 0},
        {{"Tidewren.scr", "/c:51"}, RunMode::Program, 1, 51},
        {{"Tidewren.scr", "/S"}, RunMode::Program, 0, 0},
        {{"Tidewren.scr", "/p", "8"}, RunMode::Preview, 0, 8},
        {{"", "-r", "Launch"}, RunMode::Program, 0, 0},
    };
    for (const Case& c : cases) {
        // ParseCommandLine takes no arguments and reads the process's command line, so the words
        // must be in place before the call.
        SetTestCommandLine(c.words);
        TestApp app;
        app.ParseCommandLine();
        EXPECT_EQ(app.m_runMode, c.mode) << GetCommandLineA();
        EXPECT_EQ(app.ConfigureStart, c.configure) << GetCommandLineA();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(app.m_hostWindow), c.host) << GetCommandLineA();
    }
}

TEST_F(StartUp, EachModeGetsItsWindowStyle)
{
    struct Case {
        int mode;
        DWORD style;
        int windowed;
        int keyboard;
        WORD icon;
    };
    // Program and ChangePassword differ in a single style bit: 0x10CF0000 - 0x10CE0000 =
    // 0x00010000, the maximize box. Preview is the one mode without keyboard input, and Desktop
    // the one without an icon.
    const Case cases[] = {
        {RunMode::Saver, 0x90000000, 0, 1, 110},
        {RunMode::Preview, 0x50000000, 1, 0, 110},
        {RunMode::Program, 0x10CE0000, 1, 1, 110},
        {RunMode::Desktop, 0x50000000, 1, 1, 0},
        {RunMode::ChangePassword, 0x10CF0000, 1, 1, 110},
    };
    // Just a number, with no window created for it; the test compares it to see that each mode
    // takes the host over as parent.
    HWND host = reinterpret_cast<HWND>(uintptr_t(0x3200001));
    for (const Case& c : cases) {
        TestApp app;
        app.m_runMode = c.mode;
        app.m_hostWindow = host;
        app.ApplyModeWindowStyle();
        EXPECT_EQ(app.m_windowStyle, c.style) << c.mode;
        EXPECT_EQ(app.m_windowed, c.windowed) << c.mode;
        EXPECT_EQ(app.m_keyboardInput, c.keyboard) << c.mode;
        EXPECT_EQ(app.m_iconId, c.icon) << c.mode;
        EXPECT_EQ(app.m_parentWindow, host) << c.mode;
    }
}

TEST_F(StartUp, APreviewFillsItsHostAndADesktopWindowTheScreen)
{
    ASSERT_TRUE(RegisterTestClass("Host Class", DefWindowProcA));
    HWND host = CreateWindowExA(0, "Host Class", "Display settings", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    RECT area{};
    // The expected size is read from the host, because 400 x 300 is its outer size and not its
    // client area.
    ASSERT_TRUE(GetClientRect(host, &area));

    TestApp preview;
    preview.m_runMode = RunMode::Preview;
    preview.m_hostWindow = host;
    preview.ApplyModeWindowStyle();
    EXPECT_EQ(preview.m_clientRect.left, 0);
    EXPECT_EQ(preview.m_clientRect.top, 0);
    EXPECT_EQ(preview.m_clientRect.right, area.right);
    EXPECT_EQ(preview.m_clientRect.bottom, area.bottom);
    // Guards the comparisons above: with an empty host area they would also hold for a preview
    // that never got a size.
    EXPECT_GT(area.right, 0);

    TestApp desktop;
    desktop.m_runMode = RunMode::Desktop;
    // The same host as for the preview, yet the expected size now comes from the screen metrics.
    desktop.m_hostWindow = host;
    desktop.ApplyModeWindowStyle();
    EXPECT_EQ(desktop.m_clientRect.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(desktop.m_clientRect.bottom, GetSystemMetrics(SM_CYSCREEN));
    DestroyWindow(host);
}

TEST_F(StartUp, RunningWindowsAreClassifiedByTitleAndParent)
{
    ASSERT_TRUE(RegisterTestClass("Any Class", DefWindowProcA));
    HWND host = reinterpret_cast<HWND>(uintptr_t(0x3200001));
    struct Case {
        const char* title;
        DWORD style;
        HWND parent;
        int kind;
    };
    // Case does not matter in a title, but the whole title does: "Marelune Tidewren" alone is
    // Unknown. The ActiveDesktop title gives Desktop with or without a parent, while the plain
    // title gives Child or TopLevel depending on whether the window is a child.
    const Case cases[] = {
        {"Marelune Tidewren Demo", WS_VISIBLE, nullptr, OtherInstanceKind::TopLevel},
        {"MARELUNE TIDEWREN DEMO", WS_POPUP | WS_VISIBLE, nullptr, OtherInstanceKind::TopLevel},
        {"Marelune Tidewren Demo", WS_CHILD | WS_VISIBLE, host, OtherInstanceKind::Child},
        {"Marelune Tidewren Demo ActiveDesktop", WS_CHILD | WS_VISIBLE, host, OtherInstanceKind::Desktop},
        {"marelune tidewren demo activedesktop", WS_VISIBLE, nullptr, OtherInstanceKind::Desktop},
        {"Marelune Tidewren", WS_VISIBLE, nullptr, OtherInstanceKind::Unknown},
        {"", WS_VISIBLE, nullptr, OtherInstanceKind::Unknown},
    };
    TestApp app;
    for (const Case& c : cases) {
        HWND window = CreateWindowExA(0, "Any Class", c.title, c.style, 0, 0, 1, 1, c.parent, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(app.ClassifyOtherInstance(window), c.kind) << c.title;
        DestroyWindow(window);
    }
    EXPECT_EQ(app.ClassifyOtherInstance(nullptr), OtherInstanceKind::Unknown);
}

TEST_F(StartUp, WithoutAnotherInstanceEveryModeStarts)
{
    for (int mode : {RunMode::Saver, RunMode::Preview, RunMode::Program, RunMode::Desktop}) {
        TestApp app;
        app.m_runMode = mode;
        // True means that this start may go on; false, as in the decision table below, means that
        // it gives way to the running instance.
        EXPECT_TRUE(app.CheckOtherInstance()) << mode;
    }
}

namespace {
// What the running instance is, what this one starts as, and what must happen.
struct Decision {
    // Used only in failure messages; what really runs is set by the options.
    const char* running;
    std::vector<std::string> options;
    int ownMode;
    bool starts;
    const char* seen;  // the stand-in's report line after the check, or null for none
};

// A Saver start gives way without a word to whatever runs. Otherwise a start of the same mode
// brings the running window forward and ends. A Desktop start closes a running Program or Preview
// and goes on, and a Program start does so with a Preview or Desktop, but it only brings a running
// Saver forward.
const Decision kDecisions[] = {
    {"Program", {"--mode", "4"}, RunMode::Saver, false, nullptr},
    {"Program", {"--mode", "4"}, RunMode::Preview, false, "forward"},
    {"Program", {"--mode", "4"}, RunMode::Program, false, "forward"},
    {"Program", {"--mode", "4"}, RunMode::Desktop, true, "close main"},
    {"Program", {"--mode", "4"}, RunMode::ChangePassword, true, "close main"},
    {"Saver", {"--mode", "1"}, RunMode::Program, false, "forward"},
    {"Saver", {"--mode", "1"}, RunMode::Saver, false, nullptr},
    {"Preview", {"--mode", "3", "--parent", "1234"}, RunMode::Program, true, "close main"},
    {"Preview", {"--mode", "3", "--parent", "1234"}, RunMode::Desktop, true, "close main"},
    {"Preview", {"--mode", "3", "--parent", "1234"}, RunMode::Preview, false, "forward"},
    {"Desktop", {"--mode", "5", "--parent", "1234", "--title", "Marelune Tidewren Demo ActiveDesktop"},
     RunMode::Program, true, "close main"},
    {"Desktop", {"--mode", "5", "--parent", "1234", "--title", "Marelune Tidewren Demo ActiveDesktop"},
     RunMode::Desktop, false, "forward"},
    {"Desktop", {"--mode", "5", "--parent", "1234", "--title", "Marelune Tidewren Demo ActiveDesktop"},
     RunMode::Saver, false, nullptr},
};
}  // namespace

TEST_F(StartUp, AnotherInstanceIsClosedBroughtForwardOrLeftAlone)
{
    for (const Decision& d : kDecisions) {
        std::string what = std::string(d.running) + " running, starting as " + RunModeName(d.ownMode);
        // Removes the previous row's report first; its old "ready" line would otherwise end the
        // wait in StartOther too early.
        unlink(m_report.c_str());
        ASSERT_TRUE(StartOther(d.options)) << what;
        TestApp app;
        app.m_runMode = d.ownMode;
        EXPECT_EQ(app.CheckOtherInstance(), d.starts) << what;
        bool closed = d.seen && std::string(d.seen) == "close main";
        if (closed) {
            // The request was answered only once handled, so the report is there already.
            EXPECT_TRUE(HasLine(Report(), "close main")) << what;
            // Waiting for the exit also makes sure that no instance is left over when the next row
            // starts its own.
            EXPECT_EQ(m_other.Wait(), 0) << what;
            continue;
        }
        if (d.seen) {
            // This line may arrive after CheckOtherInstance has returned, so it is waited for
            // instead of read once.
            EXPECT_TRUE(m_other.WaitForLine(m_report, d.seen)) << what;
        }
        EXPECT_FALSE(HasLine(Report(), "close main")) << what;
        // Finding the window shows that the instance survived the check. The test then closes it
        // itself, so that the next row starts with none running.
        HWND still = FindAndActivateWindow(nullptr, nullptr, false);
        ASSERT_NE(still, nullptr) << what;
        SendMessageA(still, WM_APP_CLOSE, 0, 0);
        EXPECT_EQ(m_other.Wait(), 0) << what;
        // Checked only after the process has ended, when no late "forward" line can be added any
        // more.
        if (!d.seen) {
            EXPECT_FALSE(HasLine(Report(), "forward")) << what;
        }
    }
}

TEST_F(StartUp, TheCloseRequestGoesToTheMainWindowNotToItsDialog)
{
    // Uses a pairing from the table that closes the running instance, now with a dialog open as
    // well, so the request has two windows it could reach.
    ASSERT_TRUE(StartOther({"--mode", "4", "--dialog"}));
    TestApp app;
    app.m_runMode = RunMode::Desktop;
    EXPECT_TRUE(app.CheckOtherInstance());
    EXPECT_TRUE(HasLine(Report(), "close main"));
    EXPECT_FALSE(HasLine(Report(), "close dialog"));
    EXPECT_EQ(m_other.Wait(), 0);
}

TEST_F(StartUp, TheInstallFolderComesFromTheAppPathsEntry)
{
    // Points the machine registry at a temporary folder, so that the entry written below stays
    // inside this test.
    tw::host::SetRegistryFolder(HKEY_LOCAL_MACHINE, m_temp / "machine");
    std::string installed = m_temp / "installed";
    mkdir(installed.c_str(), 0700);
    // LocateInstallFolder changes the working folder of the whole process, so the present one is
    // kept for the end.
    char before[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(sizeof(before), before), 0u);
    std::string programFolder = tw::host::ProgramFolder();
    std::string programName = std::filesystem::path(tw::host::ProgramPath()).filename().string();

    // No entry for a file that is not beside the running program: everything stays.
    TestApp app;
    app.m_saverFileName = "NotBesideTheProgram.scr";
    // A marker path: if it is still there after the call, the failed search left the base folder
    // alone.
    g_BaseFolder.Set("/start/");
    EXPECT_FALSE(app.LocateInstallFolder());
    EXPECT_STREQ(g_BaseFolder.path, "/start/");

    // The entry of the running program answers its own folder, from any working folder.
    app.m_saverFileName = programName.c_str();
    EXPECT_TRUE(app.LocateInstallFolder());
    EXPECT_EQ(std::string(g_BaseFolder.path), programFolder + "/");
    EXPECT_EQ(std::filesystem::current_path().string(), programFolder);

    // A folder stored in the entry wins.
    HKEY key;
    std::string entry = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + programName;
    // RegOpenKeyA opens a key but never creates one, so success here also shows that the entry
    // exists by now.
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, entry.c_str(), &key), ERROR_SUCCESS);
    std::string value = installed + "\\" + programName;
    // The size of a REG_SZ value counts the terminating null, hence the + 1.
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(app.LocateInstallFolder());
    // The base folder is the stored path up to and including its last separator, here the
    // backslash; the working folder is the same one without it.
    EXPECT_EQ(std::string(g_BaseFolder.path), installed + "\\");
    EXPECT_EQ(std::filesystem::current_path().string(), installed);

    // Leaves the temporary folder before the fixture removes it, and gives later tests the working
    // folder they expect.
    SetCurrentDirectoryA(before);
    tw::host::SetRegistryFolder(HKEY_LOCAL_MACHINE, "");
}

TEST_F(StartUp, TheRelaunchStartsTheProgramAgainAsAProgramWindow)
{
    std::string folder = m_temp / "program";
    std::string seen = m_temp / "seen";
    // The script stands in for the program and appends its arguments as one line. Because it
    // appends, a second start would show as a second line.
    std::string script = m_temp.Write("program/Tidewren.scr", "#!/bin/sh\necho \"$*\" >> '" + seen + "'\n");
    // Without the execute permission the script could not be started as a program.
    chmod(script.c_str(), 0700);
    g_BaseFolder.Set(folder.c_str());
    g_BaseFolder.AddBackslash();

    TestApp app;
    // Kind 0 goes first, so a start made by mistake would have the whole wait below in which to
    // leave its line.
    app.m_relaunchKind = 0;
    app.RelaunchOnExit();
    app.m_relaunchKind = RunMode::Program;
    app.RelaunchOnExit();
    // Never started; it is here only for its WaitForLine, as the relaunched script runs on its own
    // and writes at some later moment.
    StandInProcess none;
    EXPECT_TRUE(none.WaitForLine(seen, "-r Launch")) << TempFolder::Read(seen);
    // Nothing was started for kind 0: the one line is the relaunch's.
    EXPECT_EQ(TempFolder::Read(seen), "-r Launch\n");
}

TEST_F(StartUp, TheExitSemaphoreIsReleasedAtExitAndInPreview)
{
    struct Case {
        int mode;
        int always;
        int released;
    };
    // The semaphore is released when the argument is nonzero or the mode is Preview: Saver with 0
    // leaves the count at 0, Preview with 0 raises it to 1.
    const Case cases[] = {
        {RunMode::Saver, 0, 0},   {RunMode::Program, 0, 0}, {RunMode::Preview, 0, 1},
        {RunMode::Saver, 1, 1},   {RunMode::Program, 1, 1}, {RunMode::Desktop, 1, 1},
    };
    // A name of this test's own: the semaphores are shared by every process of the user.
    std::string saverName = "Tidewren-" + std::to_string(getpid()) + ".scr";
    std::string name = tw::host::SemaphoreHostName(saverName.c_str());
    for (const Case& c : cases) {
        // Clears a leftover of the same name, since O_EXCL makes sem_open fail if one exists. The
        // new semaphore starts at 0, so its count afterwards equals the number of releases.
        sem_unlink(name.c_str());
        sem_t* semaphore = sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 0);
        ASSERT_NE(semaphore, SEM_FAILED);
        TestApp app;
        app.m_saverFileName = saverName.c_str();
        app.m_runMode = c.mode;
        app.ReleaseExitSemaphore(c.always);
        // Starts at -1, so a failed sem_getvalue cannot pass for a count of 0.
        int count = -1;
        sem_getvalue(semaphore, &count);
        EXPECT_EQ(count, c.released) << c.mode << " " << c.always;
        sem_close(semaphore);
        // sem_close only ends this process's use of it; unlinking removes the name, which the last
        // step of the test relies on.
        sem_unlink(name.c_str());
    }
    // Without the semaphore the step does nothing.
    TestApp app;
    app.m_saverFileName = saverName.c_str();
    // There is no result to compare: the test passes if the call returns normally.
    app.ReleaseExitSemaphore(1);
}
