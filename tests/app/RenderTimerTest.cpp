// The render timer of each run mode, and the program window's frames on the headless device.
#include "app/AquariumApp.h"

#include "platform/d3d9/test_hooks.h"
#include "platform/win/windows.h"
#include "core/PathString.h"
#include "tests/app/ProgramFolder.h"
#include "tests/app/SavedSettings.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// The using-declarations make inherited members public, so a test can set the run mode by hand and
// read the timer fields without a command line.
class TimerApp : public AquariumApp {
public:
    using DXApplication::m_renderTimerId;
    using DXApplication::m_renderTimerMs;
    using DXApplication::m_windowed;
    using SaverApp::m_runMode;
    using DXApplication::m_clientRect;
};

TEST(RenderTimer, PreviewThirtyOtherWindowedModesFifteenFullScreenNone)
{
    struct Case {
        int runMode;
        int windowed;
        UINT_PTR id;
        UINT milliseconds;
    };
    const Case cases[] = {
        {RunMode::Preview, 1, 1, 30}, {RunMode::Program, 1, 1, 15}, {RunMode::Desktop, 1, 1, 15},
        {RunMode::Program, 0, 0, 0},  {RunMode::Saver, 0, 0, 0},
    };
    // Each row gets a new application object, so a timer left by one row cannot pass for the
    // result of the next.
    for (const Case& c : cases) {
        TimerApp app;
        app.m_runMode = c.runMode;
        app.m_windowed = c.windowed;
        app.StartRenderTimer();
        EXPECT_EQ(app.m_renderTimerId, c.id) << c.runMode << "/" << c.windowed;
        EXPECT_EQ(app.m_renderTimerMs, c.milliseconds) << c.runMode << "/" << c.windowed;
    }
}

TEST(ProgramFrames, TheProgramWindowRendersFramesClearedToBlack)
{
    TempFolder temp;
    PrivateRuntimeFolder runtime(temp.Path());
    ScopedVariable home("HOME", temp / "home");
    // The size saved here has to agree with the 320 x 200 back buffer expected below. It must be
    // on disk before Create.
    ASSERT_TRUE(SaveSettingsForHome(temp / "home", true, 0, 0, 320, 200));
    g_UserFolder.Set((temp / "home/Marelune Tidewren Demo/").c_str());
    // Without tanks there is nothing to draw but the clear.
    PathString savedBase;
    // The base folder is a global shared with the other tests, so its path is kept here and put
    // back at the end.
    savedBase.Set(g_BaseFolder.path);
    g_BaseFolder.Set(MakeProgramFolderWithoutTanks(temp).c_str());
    TimerApp app;
    app.m_runMode = RunMode::Program;
    app.ApplyModeWindowStyle();
    ASSERT_EQ(app.Create(nullptr), S_OK);
    ASSERT_NE(app.Device(), nullptr);
    // The device is ready: the content starts, here the render timer of a windowed program.
    MSG message;
    // PM_REMOVE takes each message off the queue; without it the loop would see the same one
    // forever.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
    EXPECT_EQ(app.m_renderTimerMs, 15u);
    // Something else first, so that the clear is seen to happen.
    app.Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
    ASSERT_EQ(app.Render3DEnvironment(), S_OK);
    std::vector<uint32_t> pixels;
    UINT width = 0, height = 0;
    ASSERT_TRUE(tw::d3d9::ReadBackBuffer(app.Device(), pixels, width, height));
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 200u);
    ASSERT_EQ(pixels.size(), size_t(width) * height);
    EXPECT_EQ(pixels[0], 0xFF000000u);
    // The middle pixel: 64000 / 2 + 160 = 32160, which is row 100, column 160.
    EXPECT_EQ(pixels[pixels.size() / 2 + width / 2], 0xFF000000u);
    DestroyWindow(app.MainWindow());
    // A class can only be unregistered once its windows are gone, hence after DestroyWindow.
    UnregisterClassA("Marelune Tidewren Class", nullptr);
    g_BaseFolder.Set(savedBase.path);
}
}  // namespace
