// The application on a real X display, a private Xvfb server started by the test: what the headless
// driver cannot show (full screen, the pointer, the keyboard).
#include "app/AquariumApp.h"
#include "core/WindowsHelpers.h"
#include "render/D3DErrorBox.h"
#include "platform/win/semaphore.h"
#include "platform/win/test_hooks.h"
#include "platform/win/windows.h"
#include "tests/app/ProgramFolder.h"
#include "tests/app/SavedSettings.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommandLine.h"
#include "tests/support/VirtualServer.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {
// The application with its frames and pointer messages counted.
class CountingApp : public AquariumApp {
public:
    using DXApplication::m_windowed;

    HRESULT Render() override
    {
        ++frames;
        return AquariumApp::Render();
    }
    LRESULT MsgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override
    {
        if (message == WM_MOUSEMOVE)
            moves.push_back({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        return AquariumApp::MsgProc(window, message, wparam, lparam);
    }

    int frames = 0;
    std::vector<POINT> moves;
};

// The allocations the host libraries keep for the process (HostLeaks.cpp), for the leak checker of the
// programs the tests start: on X11 these include the session bus's.
extern "C" const char* __lsan_default_suppressions();
std::string ProgramLeakOptions(const TempFolder& temp)
{
    return "suppressions=" + temp.Write("leaks.supp", __lsan_default_suppressions());
}

// A private home, config and runtime folder, and the display.
class RealDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_server.UseForThisProcess())
            GTEST_SKIP() << "no Xvfb server, or the video already runs on another driver in this process";
        mkdir((m_temp / "home").c_str(), 0700);
        // The application started here needs the effects; it draws no tank, which is not what is tested.
        GetCurrentDirectoryA(sizeof m_folder, m_folder);
        SetCurrentDirectoryA(MakeProgramFolderWithoutTanks(m_temp).c_str());
    }
    void TearDown() override
    {
        if (m_folder[0])
            SetCurrentDirectoryA(m_folder);
    }

    // Another program's window, as X11 tools print its number; empty when it could not be made.
    std::string StartHost(StandInProcess& host, const std::string& size = "")
    {
        std::string output = m_temp / ("host" + std::to_string(++m_hosts));
        std::vector<std::string> arguments;
        if (!size.empty())
            arguments = {size.substr(0, size.find('x')), size.substr(size.find('x') + 1)};
        return host.Start(TW_FOREIGN_HOST_PATH, arguments, "", output) ? host.FirstLine(output) : std::string();
    }
    // Starts the program; true once it has said what its start-up decided, which goes to line.
    bool StartProgram(StandInProcess& program, const std::vector<std::string>& arguments, std::string* line)
    {
        std::string output = m_temp / ("program" + std::to_string(++m_programs));
        if (!program.Start(TW_PROGRAM_PATH, arguments, m_temp.Path(), output))
            return false;
        *line = program.FirstLine(output);
        return !line->empty();
    }

    VirtualServer m_server;
    int m_hosts = 0;
    int m_programs = 0;
    TempFolder m_temp;
    PrivateRuntimeFolder m_runtime{m_temp.Path()};
    ScopedVariable m_home{"HOME", m_temp / "home"};
    ScopedVariable m_config{"XDG_CONFIG_HOME", m_temp / "config"};
    ScopedVariable m_leaks{"LSAN_OPTIONS", ProgramLeakOptions(m_temp)};
    char m_folder[MAX_PATH] = {};
};

// Runs the application's loop with a timer of the test's own that calls step every 20 ms with the seconds
// since the start. A loop that has not ended after that many milliseconds (it let no timer through, or
// nothing closed the window) is ended from outside; the result says whether it ended by itself.
bool RunDriven(CountingApp& app, int ms, std::function<void(double seconds)> step)
{
    static std::function<void(double)> s_step;
    static std::chrono::steady_clock::time_point s_start;
    s_step = std::move(step);
    s_start = std::chrono::steady_clock::now();
    UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        s_step(std::chrono::duration<double>(std::chrono::steady_clock::now() - s_start).count());
    });
    std::atomic<bool> ended{false};
    std::atomic<bool> forced{false};
    HWND window = app.MainWindow();
    std::thread watchdog([&] {
        for (int waited = 0; waited < ms && !ended; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!ended) {
            forced = true;
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
    });
    app.RunSaver();
    ended = true;
    watchdog.join();
    KillTimer(nullptr, timer);
    s_step = nullptr;
    return !forced;
}

// What the loop did while the test drove it.
struct Drive {
    int ticks = 0;
    int framesIdle = -1;        // frames when the idle half ended
    size_t movesBefore = 0;     // pointer messages before the first real motion
    std::vector<POINT> moved;   // where the real motions went
    bool closed = false;
};

constexpr POINT kMotions[] = {{100, 100}, {220, 140}, {340, 260}, {460, 300}, {580, 420}};
}  // namespace

TEST_F(RealDisplay, FullScreenRendersAndRunsTimersWithThePointerIdleAndMoving)
{
    struct Case {
        const char* what;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"the saver", {"Tidewren.scr", "/s"}},
        {"the configuration", {"Tidewren.scr"}},
        {"a Program window in full screen", {"Tidewren.scr", "/S"}},
    };
    for (const Case& c : cases) {
        SetTestCommandLine(c.words);
        CountingApp app;
        ASSERT_TRUE(app.Start(nullptr)) << c.what;
        EXPECT_EQ(app.m_windowed, 0) << c.what;
        // Half a second idle, then one real motion every 100 ms, then a close request. Each phase also waits
        // for its frames, so that a slow machine (or a sanitizer build) stretches the run, not the counts.
        Drive d;
        double lastMove = 0;
        int framesAtMove = 0;
        RunDriven(app, 20000, [&](double seconds) {
            ++d.ticks;
            if (d.closed)
                return;
            if (d.framesIdle < 0) {
                if (seconds < 0.5 || app.frames < 10)
                    return;
                d.framesIdle = app.frames;
                d.movesBefore = app.moves.size();
            }
            const bool due = seconds >= lastMove + 0.1 && app.frames >= framesAtMove + 2;
            if (d.moved.size() < std::size(kMotions) && due) {
                POINT to = kMotions[d.moved.size()];
                m_server.MovePointer(to.x, to.y);
                d.moved.push_back(to);
                lastMove = seconds;
                framesAtMove = app.frames;
            } else if (d.moved.size() == std::size(kMotions) && seconds > lastMove + 0.3 &&
                       app.frames >= d.framesIdle + 10) {
                d.closed = true;
                PostMessageA(app.MainWindow(), WM_CLOSE, 0, 0);
            }
        });
        EXPECT_TRUE(d.closed) << c.what << ": the loop never let the test's timer through";
        EXPECT_GE(d.ticks, 20) << c.what;
        EXPECT_GE(d.framesIdle, 10) << c.what << ": frames with the pointer idle";
        EXPECT_GE(app.frames - d.framesIdle, 10) << c.what << ": frames with the pointer moving";
        // Before any real motion: the window appearing under the pointer, and start-up putting the pointer at
        // the centre, as on Windows.
        ASSERT_GE(d.movesBefore, 1u) << c.what;
        EXPECT_LE(d.movesBefore, 2u) << c.what;
        EXPECT_EQ(app.moves[d.movesBefore - 1].x, 400) << c.what;
        EXPECT_EQ(app.moves[d.movesBefore - 1].y, 300) << c.what;
        ASSERT_EQ(app.moves.size() - d.movesBefore, d.moved.size()) << c.what;
        for (size_t i = 0; i < d.moved.size(); ++i) {
            EXPECT_EQ(app.moves[d.movesBefore + i].x, d.moved[i].x) << c.what << " " << i;
            EXPECT_EQ(app.moves[d.movesBefore + i].y, d.moved[i].y) << c.what << " " << i;
        }
    }
}

TEST_F(RealDisplay, APreviewOrDesktopWhoseHostGoesAwayEndsCleanly)
{
    struct Case {
        const char* mode;
        int releases;  // a preview releases the exit semaphore once its content runs, and every mode at exit
    };
    const Case cases[] = {{"/p", 2}, {"/d", 1}};
    std::string semaphoreName = tw::host::SemaphoreHostName("Tidewren.scr");
    sem_unlink(semaphoreName.c_str());
    sem_t* semaphore = sem_open(semaphoreName.c_str(), O_CREAT | O_EXCL, 0600, 0);
    ASSERT_NE(semaphore, SEM_FAILED);
    for (const Case& c : cases) {
        for (int run = 0; run < 20; ++run) {
            std::string what = std::string(c.mode) + " run " + std::to_string(run);
            StandInProcess host;
            std::string number = StartHost(host);
            ASSERT_FALSE(number.empty()) << what;
            StandInProcess program;
            std::string line;
            ASSERT_TRUE(StartProgram(program, {c.mode, number}, &line)) << what;
            unsigned long window = std::strtoul(number.c_str(), nullptr, 16);
            for (int i = 0; i < 6000 && m_server.ChildCount(window) < 1; ++i)
                usleep(10 * 1000);
            ASSERT_EQ(m_server.ChildCount(window), 1) << what << ": the program's window inside the host";
            // The host goes at a different moment of the program's frames each time.
            usleep(useconds_t(20 + (run * 37) % 200) * 1000);
            kill(host.Pid(), SIGKILL);
            host.Wait();
            EXPECT_EQ(program.Wait(), 0) << what << ": " << line;
            int count = -1;
            sem_getvalue(semaphore, &count);
            EXPECT_EQ(count, c.releases) << what;
            while (sem_trywait(semaphore) == 0) {
            }
        }
    }
    sem_close(semaphore);
    sem_unlink(semaphoreName.c_str());
}

TEST_F(RealDisplay, AltF4ClosesAProgramWindowAndTheConfigurationsFullScreenIsKept)
{
    ASSERT_TRUE(SaveSettingsForHome(m_temp / "home", true, 40, 30, 480, 270));

    struct Case {
        const char* what;
        std::vector<std::string> words;
        int windowed;
        LONG width, height;
    };
    // A Program start opens as the settings say; the configuration runs full screen and saves that.
    const Case cases[] = {
        {"a Program start", {"Tidewren.scr", "/S"}, 1, 480, 270},
        {"the configuration", {"Tidewren.scr", "/c"}, 0, 800, 600},
        {"the next Program start", {"Tidewren.scr", "/S"}, 0, 800, 600},
    };
    for (const Case& c : cases) {
        SetTestCommandLine(c.words);
        CountingApp app;
        ASSERT_TRUE(app.Start(nullptr)) << c.what;
        EXPECT_EQ(app.m_windowed, c.windowed) << c.what;
        RECT client{};
        GetClientRect(app.MainWindow(), &client);
        EXPECT_EQ(client.right, c.width) << c.what;
        EXPECT_EQ(client.bottom, c.height) << c.what;
        if (c.windowed) {
            POINT origin{0, 0};
            ClientToScreen(app.MainWindow(), &origin);
            RECT frame{0, 0, 0, 0};
            AdjustWindowRect(&frame, 0x10CE0000, FALSE);
            EXPECT_EQ(origin.x, 40 - frame.left) << c.what;
            EXPECT_EQ(origin.y, 30 - frame.top) << c.what;
            // A windowed Program window closes on Alt+F4.
            // The keys go to the window under the pointer.
            bool pressed = false;
            EXPECT_TRUE(RunDriven(app, 3000, [&](double seconds) {
                if (seconds > 0.2 && !pressed) {
                    pressed = true;
                    m_server.MovePointer(50, 50);
                    m_server.PressKeys({XK_Alt_L, XK_F4});
                }
            })) << c.what << ": Alt+F4 did not close it";
        } else {
            EXPECT_FALSE(RunDriven(app, 600, [](double) {})) << c.what;
        }
    }
}

TEST_F(RealDisplay, ADesktopWindowCoversTheScreenAndASecondDesktopDefersToIt)
{
    StandInProcess host;
    std::string number = StartHost(host, "640x360");
    ASSERT_FALSE(number.empty());
    StandInProcess desktop;
    std::string line;
    ASSERT_TRUE(StartProgram(desktop, {"/d", number}, &line));
    EXPECT_NE(line.find("run mode Desktop"), std::string::npos) << line;
    // Once its device objects exist, other instances know it by its title.
    // It is a child of its host, so the search goes through the children too.
    HWND found = WaitForWindow(
        [] { return FindAndActivateWindow("Marelune Tidewren Class", "Marelune Tidewren Demo ActiveDesktop", false); },
        60 * 1000);
    ASSERT_NE(found, nullptr);
    // Sized to the screen, not to its host, which clips it.
    int width = 0, height = 0;
    EXPECT_EQ(m_server.ChildCount(std::strtoul(number.c_str(), nullptr, 16), &width, &height), 1);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);

    struct Case {
        std::vector<std::string> arguments;
        const char* decision;
        bool starts;
    };
    StandInProcess otherHost;
    std::string otherNumber = StartHost(otherHost);
    const Case cases[] = {
        {{"/d", otherNumber}, "brought the running Desktop window forward; not starting", false},
        {{"/p", otherNumber}, "brought the running Desktop window forward; not starting", false},
        {{"/s"}, "another instance is running, left alone; not starting", false},
        {{"/S"}, "asked the running Desktop window to close", true},
    };
    for (const Case& c : cases) {
        StandInProcess second;
        ASSERT_TRUE(StartWhileAnotherRuns(
            second, [&](std::string* start) { return StartProgram(second, c.arguments, start); }, &line))
            << c.arguments[0];
        EXPECT_NE(line.find(c.decision), std::string::npos) << c.arguments[0] << ": " << line;
        if (!c.starts) {
            EXPECT_EQ(second.Wait(), 0) << c.arguments[0];
            continue;
        }
        EXPECT_EQ(desktop.Wait(), 0) << "the Desktop instance closed on the request";
        kill(second.Pid(), SIGTERM);
        EXPECT_EQ(second.Wait(), 0);
    }
}

TEST(EightBitDisplay, SaysItCannotFindACompatibleDevice)
{
    VirtualServer server(800, 600, 8);
    if (!server.UseForThisProcess())
        GTEST_SKIP() << "no Xvfb server, or the video already runs on another driver in this process";
    TempFolder temp;
    PrivateRuntimeFolder runtime(temp.Path());
    ScopedVariable home("HOME", temp.Path());
    ScopedVariable config("XDG_CONFIG_HOME", temp / "config");
    std::vector<std::string> boxes;
    tw::test::SetMessageBoxHook([&](const tw::test::MessageBoxCall& call) {
        boxes.push_back(call.text);
        return IDOK;
    });
    for (const char* mode : {"/s", "/S"}) {
        boxes.clear();
        ResetFatalErrorBox();
        SetTestCommandLine({"Tidewren.scr", mode});
        CountingApp app;
        EXPECT_FALSE(app.Start(nullptr)) << mode;
        UnregisterClassA("Marelune Tidewren Class", nullptr);
        EXPECT_EQ(boxes, std::vector<std::string>{
                             "Could not find any compatible Direct3D devices.\n\nThis application will now exit."})
            << mode;
    }
    tw::test::SetMessageBoxHook(nullptr);
}

namespace {
// The application that notes the display changes it is told of.
class DisplayApp : public CountingApp {
public:
    LRESULT MsgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override
    {
        if (message == WM_DISPLAYCHANGE)
            displayChanges.push_back({int(LOWORD(lparam)), int(HIWORD(lparam))});
        return CountingApp::MsgProc(window, message, wparam, lparam);
    }
    std::vector<std::pair<int, int>> displayChanges;
};

}  // namespace

TEST_F(RealDisplay, ASuspendClosesTheProgram)
{
    ASSERT_TRUE(SaveSettingsForHome(m_temp / "home", true, 40, 30, 480, 270));
    for (const char* mode : {"/S", "/s"}) {
        SetTestCommandLine({"Tidewren.scr", mode});
        CountingApp app;
        ASSERT_TRUE(app.Start(nullptr)) << mode;
        bool suspended = false;
        EXPECT_TRUE(RunDriven(app, 3000, [&](double seconds) {
            if (seconds > 0.25 && !suspended) {
                suspended = true;
                tw::test::SimulateSuspend();
            }
        })) << mode;
    }
}

TEST_F(RealDisplay, ADisplayChangeClosesADesktopWindowAndLeavesAProgramWindowOpen)
{
    ASSERT_TRUE(SaveSettingsForHome(m_temp / "home", true, 40, 30, 480, 270));
    char host[32];
    std::snprintf(host, sizeof host, "0x%lx", m_server.CreateWindow(640, 360));
    struct Case {
        std::vector<std::string> words;
        bool closes;
        int width, height;
    };
    const Case cases[] = {
        {{"Tidewren.scr", "/S"}, false, 640, 480},
        {{"Tidewren.scr", "/d", host}, true, 720, 540},
    };
    for (const Case& c : cases) {
        SetTestCommandLine(c.words);
        DisplayApp app;
        ASSERT_TRUE(app.Start(nullptr)) << c.words[1];
        bool changed = false;
        EXPECT_EQ(RunDriven(app, 1500, [&](double seconds) {
            if (seconds > 0.25 && !changed) {
                changed = true;
                EXPECT_TRUE(m_server.SetScreenSize(c.width, c.height));
            }
        }), c.closes) << c.words[1];
        // The test's server passes through its largest size on the way, which the loop may see too.
        ASSERT_FALSE(app.displayChanges.empty()) << c.words[1];
        EXPECT_EQ(app.displayChanges.back(), std::make_pair(c.width, c.height)) << c.words[1];
    }
}

TEST_F(RealDisplay, ACloseRequestFromAnotherProcessClosesTheProgram)
{
    StandInProcess program;
    std::string line;
    ASSERT_TRUE(StartProgram(program, {"/S"}, &line));
    HWND found = WaitForInstanceWindow("Marelune Tidewren Class", "Marelune Tidewren Demo", 60 * 1000);
    ASSERT_NE(found, nullptr) << line;
    SendMessageA(found, WM_APP_CLOSE, 0, 0);
    // The request returned once handled: the window is gone already.
    EXPECT_FALSE(IsWindow(found));
    EXPECT_EQ(program.Wait(), 0);
}
