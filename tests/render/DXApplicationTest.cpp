// The framework on the real device, headless: the hooks around creation, loss and reset, frames from
// the render timer under a manual clock, size changes, pauses and the error box at the end.
#include "render/DXApplication.h"

#include "platform/d3d9/test_hooks.h"
#include "platform/win/test_hooks.h"
#include "platform/win/window_table.h"
#include "platform/win/windows.h"
#include "render/D3DErrorBox.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <string>
#include <vector>

namespace {
constexpr D3DCOLOR kClearColour = 0xFF2040C0u;

class TestApp : public DXApplication {
public:
    TestApp()
    {
        m_windowClassName = "Framework Test Class";
        m_windowTitle = "Framework Test";
        m_clientRect = {0, 0, 160, 120};
    }
    HRESULT OneTimeSceneInit() override { return Note("OneTimeSceneInit"); }
    HRESULT InitDeviceObjects() override { return Note("InitDeviceObjects"); }
    HRESULT DeleteDeviceObjects() override { return Note("DeleteDeviceObjects"); }
    HRESULT RestoreDeviceObjects() override { return Note("RestoreDeviceObjects"); }
    HRESULT InvalidateDeviceObjects() override { return Note("InvalidateDeviceObjects"); }
    HRESULT Render() override
    {
        ++frames;
        if (frameCostMs)
            Sleep(DWORD(frameCostMs));
        m_device->BeginScene();
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kClearColour, 1.0f, 0);
        return m_device->EndScene();
    }
    HRESULT Reset3DEnvironment(int init) override
    {
        if (!init && failResets > 0) {
            --failResets;
            hooks.push_back("Reset failed");
            return D3DERR_NOTAVAILABLE;
        }
        return DXApplication::Reset3DEnvironment(init);
    }
    HRESULT Note(const char* hook)
    {
        hooks.push_back(hook);
        return failing == hook ? E_FAIL : S_OK;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(hooks);
        return taken;
    }

    using DXApplication::m_clientRect;
    using DXApplication::m_ignoreSizeChange;
    using DXApplication::m_maximised;
    using DXApplication::m_minimised;

    std::vector<std::string> hooks;
    std::string failing;
    int frames = 0;
    int frameCostMs = 0;
    int failResets = 0;
};

class Framework : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFatalErrorBox();
        g_PauseCount = 0;
        UnregisterClassA("Framework Test Class", nullptr);
        tw::test::SetMessageBoxHook([this](const tw::test::MessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        tw::test::SetMessageBoxHook(nullptr);
        ResetFatalErrorBox();
    }
    // Lets the loop run until the window is gone.
    static void Close(TestApp& app)
    {
        if (app.MainWindow())
            DestroyWindow(app.MainWindow());
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        UnregisterClassA("Framework Test Class", nullptr);
    }

    TempFolder temp;
    PrivateRuntimeFolder runtime{temp.Path()};
    std::vector<std::string> boxes;
};

using Hooks = std::vector<std::string>;

TEST_F(Framework, CreationRendersClearedFramesAndALostDeviceComesBackWithOneInvalidate)
{
    TestApp app;
    ASSERT_EQ(app.Create(nullptr), S_OK);
    EXPECT_EQ(app.Take(), (Hooks{"OneTimeSceneInit", "InitDeviceObjects", "RestoreDeviceObjects"}));
    EXPECT_FALSE(app.IsPaused());
    ASSERT_EQ(app.Render3DEnvironment(), S_OK);
    std::vector<uint32_t> pixels;
    UINT width = 0, height = 0;
    ASSERT_TRUE(tw::d3d9::ReadBackBuffer(app.Device(), pixels, width, height));
    EXPECT_EQ(width, 160u);
    EXPECT_EQ(height, 120u);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[width * height / 2 + width / 2], kClearColour);

    // Lost: frames are skipped; the reset fails while a default-pool buffer lives, and the retry does not
    // invalidate the objects a second time.
    tw::d3d9::ForceDeviceLost(app.Device());
    int frames = app.frames;
    IDirect3DVertexBuffer9* held = nullptr;
    ASSERT_EQ(app.Device()->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &held, nullptr), S_OK);
    EXPECT_EQ(app.Render3DEnvironment(), S_OK);  // the present reports the loss
    EXPECT_EQ(app.Render3DEnvironment(), S_OK);  // still lost: skipped
    EXPECT_TRUE(FAILED(app.Render3DEnvironment()));
    EXPECT_EQ(app.Take(), (Hooks{"InvalidateDeviceObjects"}));
    EXPECT_TRUE(FAILED(app.Render3DEnvironment()));
    EXPECT_EQ(app.Take(), Hooks{}) << "the objects were invalidated already";
    held->Release();
    EXPECT_EQ(app.Render3DEnvironment(), S_OK);
    EXPECT_EQ(app.Take(), (Hooks{"RestoreDeviceObjects"}));
    EXPECT_EQ(app.frames, frames + 2);
    EXPECT_EQ(app.Render3DEnvironment(), S_OK);
    Close(app);
    EXPECT_EQ(app.Take(), (Hooks{"InvalidateDeviceObjects", "DeleteDeviceObjects"}));
    EXPECT_TRUE(boxes.empty());
}
}  // namespace

namespace {
void CALLBACK StopLoop(HWND window, UINT, UINT_PTR, DWORD) { PostMessageA(window, WM_CLOSE, 0, 0); }

TEST_F(Framework, FramesComeFromTheRenderTimerOrFromEveryIdleTurn)
{
    struct Case {
        UINT timerMs;  // 0: no render timer
        int frameCostMs;
        int expectedFrames;
    };
    // Frames slower than the timer follow one another (15 ms, then every 40 ms, one more once the second has
    // passed before the stop tick is due): no backlog of ticks. Without a timer every idle turn renders.
    const Case cases[] = {{15, 0, 66}, {30, 0, 33}, {15, 40, 26}, {0, 5, 200}};
    for (const Case& c : cases) {
        tw::test::ManualClock clock;
        TestApp app;
        ASSERT_EQ(app.Create(nullptr), S_OK);
        app.frames = 0;
        app.frameCostMs = c.frameCostMs;
        if (c.timerMs)
            app.SetRenderTimer(1, c.timerMs, nullptr);
        SetTimer(app.MainWindow(), 99, 1000, StopLoop);
        EXPECT_EQ(app.Run(), 0);
        EXPECT_EQ(app.frames, c.expectedFrames) << c.timerMs << " ms timer, frames of " << c.frameCostMs << " ms";
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Framework, SizeChangesResetOnlyWhenTheSizeChangedAndPausesNest)
{
    TestApp app;
    ASSERT_EQ(app.Create(nullptr), S_OK);
    app.Take();
    HWND window = app.MainWindow();
    const Hooks reset = {"InvalidateDeviceObjects", "RestoreDeviceObjects"};
    struct Step {
        const char* what;
        int sizeType;     // -1: WM_EXITSIZEMOVE instead
        int newWidth;     // 0: the size stays
        bool resets;
        int pauseCount;
    };
    const Step steps[] = {
        {"minimise", SIZE_MINIMIZED, 0, false, 1},
        {"restore at the same size", SIZE_RESTORED, 0, false, 0},
        {"maximise", SIZE_MAXIMIZED, 300, true, 0},
        {"restore from maximised", SIZE_RESTORED, 200, true, 0},
        {"a drag step", SIZE_RESTORED, 240, false, 0},
        {"the drag ends", -1, 0, true, 0},
    };
    for (const Step& step : steps) {
        if (step.newWidth) {
            RECT rect{};
            GetWindowRect(window, &rect);
            // Resized behind the framework's back, as the window manager does, then told.
            tw::host::FindWindowEntry(window)->rect.right = rect.left + step.newWidth;
        }
        if (step.sizeType >= 0)
            app.OnSize(WPARAM(step.sizeType));
        else
            app.MsgProc(window, WM_EXITSIZEMOVE, 0, 0);
        EXPECT_EQ(app.Take(), step.resets ? reset : Hooks{}) << step.what;
        EXPECT_EQ(g_PauseCount, step.pauseCount) << step.what;
    }
    app.m_ignoreSizeChange = 1;
    tw::host::FindWindowEntry(window)->rect.right += 50;
    app.HandlePossibleSizeChange();
    EXPECT_EQ(app.Take(), Hooks{}) << "a display switch ignores size changes";
    app.m_ignoreSizeChange = 0;

    app.Pause(1);
    app.Pause(1);
    app.Pause(0);
    EXPECT_TRUE(app.IsPaused());
    app.Pause(0);
    app.Pause(0);
    EXPECT_EQ(g_PauseCount, 0);
    EXPECT_FALSE(app.IsPaused());
    Close(app);
}

TEST_F(Framework, ADeviceStillHeldAtExitEndsWithTheLeakBox)
{
    TestApp app;
    ASSERT_EQ(app.Create(nullptr), S_OK);
    app.Device()->AddRef();
    IDirect3DDevice9* leaked = app.Device();
    Close(app);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("A D3D object has a non-zero reference count", 0), 0u);
    EXPECT_EQ(app.FatalError(), AppError::NonZeroRefCount);
    // The held device stays held, as in a program that leaked it: its window is gone.
#if defined(__SANITIZE_ADDRESS__)
    __lsan_ignore_object(leaked);
#else
    (void)leaked;
#endif
}

TEST_F(Framework, FailingHooksUndoTheirHalfAndEndWithOneFatalBox)
{
    struct Case {
        const char* failing;
        Hooks expected;
    };
    const Case cases[] = {
        {"InitDeviceObjects", {"OneTimeSceneInit", "InitDeviceObjects", "DeleteDeviceObjects"}},
        {"RestoreDeviceObjects",
         {"OneTimeSceneInit", "InitDeviceObjects", "RestoreDeviceObjects", "InvalidateDeviceObjects"}},
    };
    for (const Case& c : cases) {
        ResetFatalErrorBox();
        UnregisterClassA("Framework Test Class", nullptr);
        boxes.clear();
        TestApp app;
        app.failing = c.failing;
        EXPECT_EQ(app.Create(nullptr), E_FAIL) << c.failing;
        Hooks hooks = app.Take();
        ASSERT_GE(hooks.size(), c.expected.size()) << c.failing;
        EXPECT_EQ(Hooks(hooks.begin(), hooks.begin() + long(c.expected.size())), c.expected) << c.failing;
        EXPECT_EQ(app.MainWindow(), nullptr) << "the window closed";
        ASSERT_EQ(boxes.size(), 1u) << c.failing;
        EXPECT_EQ(boxes[0], "Generic application error.\n\nThis application will now exit.");
        Close(app);
    }
}

TEST_F(Framework, ADisplaySwitchThatFellBackReportsItsFailure)
{
    TestApp app;
    ASSERT_EQ(app.Create(nullptr), S_OK);
    app.Take();
    // The switch's reset fails, the previous settings come back: the switch did not happen.
    app.failResets = 1;
    HRESULT switched = app.SwitchDisplayMode(1, nullptr);
    EXPECT_EQ(switched, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(app.Take(), (Hooks{"Reset failed", "InvalidateDeviceObjects", "RestoreDeviceObjects"}));
    EXPECT_EQ(g_PauseCount, 0);
    // Both resets failing leave the program to close with the reset failure.
    app.failResets = 2;
    EXPECT_EQ(app.SwitchDisplayMode(1, nullptr), AppError::ResetFailed);
    app.Take();
    Close(app);
}
}  // namespace
