// The render timer of each run mode.
#include "app/AquariumApp.h"

#include <gtest/gtest.h>

namespace {
class TimerApp : public AquariumApp {
public:
    using DXApplication::m_renderTimerId;
    using DXApplication::m_renderTimerMs;
    using DXApplication::m_windowed;
    using SaverApp::m_runMode;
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
    for (const Case& c : cases) {
        TimerApp app;
        app.m_runMode = c.runMode;
        app.m_windowed = c.windowed;
        app.StartRenderTimer();
        EXPECT_EQ(app.m_renderTimerId, c.id) << c.runMode << "/" << c.windowed;
        EXPECT_EQ(app.m_renderTimerMs, c.milliseconds) << c.runMode << "/" << c.windowed;
    }
}
}  // namespace
