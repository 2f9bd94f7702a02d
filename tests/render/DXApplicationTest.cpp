// The framework on the real device, headless: the hooks around creation, loss and reset, frames from
// the render timer under a manual clock, size changes, pauses and the error box at the end.
#include "render/DXApplication.h"

#include "platform/d3d9/test_hooks.h"
#include "platform/win/test_hooks.h"
#include "platform/win/window_table.h"
#include "platform/win/windows.h"
#include "render/D3DErrorBox.h"
#include "render/DXEnumeration.h"
#include "tests/render/FakeDirect3D.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
// The centre pixel read back from the back buffer is compared with this whole value, alpha
// included.
constexpr D3DCOLOR kClearColour = 0xFF2040C0u;

// An application that records the order of its framework hooks, draws nothing but a clear, and can
// be told to fail a hook, a number of resets or a windowed HAL. Tests drive it directly and
// compare the recorded names.
class TestApp : public DXApplication {
public:
    // The client size must stay in step with the 160 by 120 back buffer expected after creation,
    // and the class name with the one the fixture unregisters.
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
        // Counted on entry, so a frame that the framework skips while the device is lost does not
        // count, while one whose present fails does.
        ++frames;
        if (frameCostMs)
            Sleep(DWORD(frameCostMs));
        m_device->BeginScene();
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kClearColour, 1.0f, 0);
        return m_device->EndScene();
    }
    // A HAL that cannot draw into a window, as some accelerators could not.
    HRESULT ConfirmDevice(const D3DCAPS9* caps, int vertexProcessingType, D3DFORMAT adapterFormat,
                          D3DFORMAT backBufferFormat, BOOL windowed) override
    {
        // Only the windowed HAL is refused. The same HAL in full screen and the reference device
        // still go through the base check, which is what makes the choice fall to the question
        // about the reference device.
        if (halRejectsWindows && caps->DeviceType == D3DDEVTYPE_HAL && windowed)
            return E_FAIL;
        return DXApplication::ConfirmDevice(caps, vertexProcessingType, adapterFormat, backBufferFormat, windowed);
    }
    // Chooses among the given fake's devices instead of the real ones.
    HRESULT ChooseFrom(IDirect3D9* direct3d)
    {
        // The member is swapped for the length of the choice only and put back whether it succeeds
        // or not, so the application never keeps a pointer to the caller's fake.
        IDirect3D9* real = m_direct3d;
        m_direct3d = direct3d;
        HRESULT hr = ChooseInitialSettings();
        m_direct3d = real;
        return hr;
    }
    HRESULT Reset3DEnvironment(int init) override
    {
        // Calls with init set pass straight through. A forced failure returns before the base
        // class runs, so it records "Reset failed" but no InvalidateDeviceObjects. With failResets
        // at 1 the first reset fails and the one that follows it works.
        if (!init && failResets > 0) {
            --failResets;
            hooks.push_back("Reset failed");
            return D3DERR_NOTAVAILABLE;
        }
        return DXApplication::Reset3DEnvironment(init);
    }
    HRESULT Note(const char* hook)
    {
        // Recorded before the result is decided, so a hook told to fail still shows up in the
        // order.
        hooks.push_back(hook);
        return failing == hook ? E_FAIL : S_OK;
    }
    std::vector<std::string> Take()
    {
        // The swap leaves hooks empty, so each check sees only what was called since the previous
        // Take.
        std::vector<std::string> taken;
        taken.swap(hooks);
        return taken;
    }

    using DXApplication::m_clientRect;
    using DXApplication::m_windowed;
    using DXApplication::m_ignoreSizeChange;
    using DXApplication::m_maximised;
    using DXApplication::m_minimised;

    std::vector<std::string> hooks;
    // Name of the hook that returns E_FAIL, compared by text with the names passed to Note.
    std::string failing;
    int frames = 0;
    int frameCostMs = 0;
    // How many of the coming non-initial resets fail; each failure counts it down.
    int failResets = 0;
    bool halRejectsWindows = false;
};

// The pause count, the fatal-box state and the window class are shared by the whole process, so
// they are brought back to a known state before each test. Boxes are recorded and answered by the
// hook.
class Framework : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFatalErrorBox();
        g_PauseCount = 0;
        // A failed ASSERT leaves a test before it reaches Close, which would leave the class
        // registered for the next one.
        UnregisterClassA("Framework Test Class", nullptr);
        tw::test::SetMessageBoxHook([this](const tw::test::MessageBoxCall& call) {
            boxes.push_back(call.text);
            calls.push_back(call);
            // The member is looked up at each call, so a test can set or replace the answer after
            // SetUp has installed the hook.
            return answer ? answer(call) : IDOK;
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
        // An application whose creation failed has closed its window already; the rest of Close
        // still has to run for it.
        if (app.MainWindow())
            DestroyWindow(app.MainWindow());
        MSG message;
        // Without a filter this also takes out a waiting WM_QUIT, which would otherwise end the
        // message loop of the next application in this thread.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        // Comes after the window is destroyed because Windows refuses to unregister a class that
        // still has windows.
        UnregisterClassA("Framework Test Class", nullptr);
    }

    // Has to be declared before runtime, which is built from its path; members are constructed in
    // order of declaration.
    TempFolder temp;
    PrivateRuntimeFolder runtime{temp.Path()};
    // Just the texts, for tests that need no caption, type or owner; calls holds the full records.
    std::vector<std::string> boxes;
    std::vector<tw::test::MessageBoxCall> calls;
    // Answers the boxes; unset: OK.
    std::function<int(const tw::test::MessageBoxCall&)> answer;
};

using Hooks = std::vector<std::string>;

TEST_F(Framework, CreationRendersClearedFramesAndALostDeviceComesBackWithOneInvalidate)
{
    TestApp app;
    ASSERT_EQ(app.Create(nullptr), S_OK);
    // Objects that live as long as the device are made first, then those that must be remade after
    // every reset.
    EXPECT_EQ(app.Take(), (Hooks{"OneTimeSceneInit", "InitDeviceObjects", "RestoreDeviceObjects"}));
    EXPECT_FALSE(app.IsPaused());
    ASSERT_EQ(app.Render3DEnvironment(), S_OK);
    std::vector<uint32_t> pixels;
    UINT width = 0, height = 0;
    ASSERT_TRUE(tw::d3d9::ReadBackBuffer(app.Device(), pixels, width, height));
    EXPECT_EQ(width, 160u);
    EXPECT_EQ(height, 120u);
    ASSERT_FALSE(pixels.empty());
    // Index 160 * 120 / 2 + 80 = 9680 is row 60, column 80, the middle of the picture.
    EXPECT_EQ(pixels[width * height / 2 + width / 2], kClearColour);

    // Lost: frames are skipped; the reset fails while a default-pool buffer lives, and the retry does not
    // invalidate the objects a second time.
    tw::d3d9::ForceDeviceLost(app.Device());
    int frames = app.frames;
    IDirect3DVertexBuffer9* held = nullptr;
    // Direct3D 9 refuses to reset a device while a default-pool resource exists, so holding this
    // buffer makes the resets below fail until it is released.
    ASSERT_EQ(app.Device()->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &held, nullptr), S_OK);
    EXPECT_EQ(app.Render3DEnvironment(), S_OK);  // the present reports the loss
    EXPECT_EQ(app.Render3DEnvironment(), S_OK);  // still lost: skipped
    EXPECT_TRUE(FAILED(app.Render3DEnvironment()));
    // The objects are invalidated before the reset is tried, so a failed reset leaves them
    // invalidated and no restore is recorded.
    EXPECT_EQ(app.Take(), (Hooks{"InvalidateDeviceObjects"}));
    EXPECT_TRUE(FAILED(app.Render3DEnvironment()));
    EXPECT_EQ(app.Take(), Hooks{}) << "the objects were invalidated already";
    held->Release();
    EXPECT_EQ(app.Render3DEnvironment(), S_OK);
    EXPECT_EQ(app.Take(), (Hooks{"RestoreDeviceObjects"}));
    // The two frames are the one whose present reported the loss and the one drawn right after the
    // successful reset. The skipped call and both failed resets never reached Render.
    EXPECT_EQ(app.frames, frames + 2);
    EXPECT_EQ(app.Render3DEnvironment(), S_OK);
    Close(app);
    // Teardown runs in the reverse order of creation.
    EXPECT_EQ(app.Take(), (Hooks{"InvalidateDeviceObjects", "DeleteDeviceObjects"}));
    EXPECT_TRUE(boxes.empty());
}
}  // namespace

namespace {
// Posts the close instead of destroying the window, so Run ends through the ordinary message path.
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
    // The counts follow from the 1000 ms stop timer. Ticks of 15 ms give 66 frames, the last at
    // 990 ms, and ticks of 30 ms give 33. Slow frames start at 15, 55 and so on; the 25th starts
    // at 975 and ends at 1015, and one more gets in. Idle frames of 5 ms fit 200 times.
    for (const Case& c : cases) {
        // Declared before the application, so it is destroyed after it, and made anew for each row
        // so that timings do not carry over.
        tw::test::ManualClock clock;
        TestApp app;
        ASSERT_EQ(app.Create(nullptr), S_OK);
        // Drops whatever was drawn during creation, so only the frames of Run are compared.
        app.frames = 0;
        app.frameCostMs = c.frameCostMs;
        if (c.timerMs)
            app.SetRenderTimer(1, c.timerMs, nullptr);
        // Identifier 99 keeps the stop timer apart from the render timer, which uses 1.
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
    // What one successful reset leaves in the record.
    const Hooks reset = {"InvalidateDeviceObjects", "RestoreDeviceObjects"};
    struct Step {
        const char* what;
        int sizeType;     // -1: WM_EXITSIZEMOVE instead
        int newWidth;     // 0: the size stays
        bool resets;
        int pauseCount;
    };
    // The rows build on one another. Minimising pauses and restoring at the same size only ends
    // that pause. Leaving the maximised state resets at once, but a later plain SIZE_RESTORED with
    // a new width counts as part of a drag: its reset waits for WM_EXITSIZEMOVE, so dragging does
    // not reset the device at every step.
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
        // Take also empties the record, so a reset that came one step late would fail the next
        // row.
        EXPECT_EQ(app.Take(), step.resets ? reset : Hooks{}) << step.what;
        EXPECT_EQ(g_PauseCount, step.pauseCount) << step.what;
    }
    // The width really grows by 50 here, so only the flag can be what holds back the reset.
    app.m_ignoreSizeChange = 1;
    tw::host::FindWindowEntry(window)->rect.right += 50;
    app.HandlePossibleSizeChange();
    EXPECT_EQ(app.Take(), Hooks{}) << "a display switch ignores size changes";
    app.m_ignoreSizeChange = 0;

    // The count goes 2, then 1 after the first release, so the application is still paused. The
    // next release brings it to 0, and the surplus one must leave it there: a negative count would
    // swallow a later pause.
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
    // The extra reference keeps the device's count above zero when the application lets go of it.
    app.Device()->AddRef();
    // Fetched before Close, because the application gives up its device on the way out and the
    // test still has to release its own reference.
    IDirect3DDevice9* leaked = app.Device();
    Close(app);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("A D3D object has a non-zero reference count", 0), 0u);
    EXPECT_EQ(app.FatalError(), AppError::NonZeroRefCount);
    // Its window is gone, and it still releases cleanly.
    EXPECT_EQ(leaked->Release(), 0u);
}

TEST_F(Framework, FailingHooksUndoTheirHalfAndEndWithOneFatalBox)
{
    struct Case {
        const char* failing;
        Hooks expected;
    };
    // A failure in InitDeviceObjects is undone by DeleteDeviceObjects, one in RestoreDeviceObjects
    // by InvalidateDeviceObjects: the failed hook's own counterpart runs, so it must cope with
    // objects that were only partly made.
    const Case cases[] = {
        {"InitDeviceObjects", {"OneTimeSceneInit", "InitDeviceObjects", "DeleteDeviceObjects"}},
        {"RestoreDeviceObjects",
         {"OneTimeSceneInit", "InitDeviceObjects", "RestoreDeviceObjects", "InvalidateDeviceObjects"}},
    };
    for (const Case& c : cases) {
        // The previous row ended with a fatal box, which would suppress this row's.
        ResetFatalErrorBox();
        UnregisterClassA("Framework Test Class", nullptr);
        boxes.clear();
        TestApp app;
        app.failing = c.failing;
        EXPECT_EQ(app.Create(nullptr), E_FAIL) << c.failing;
        Hooks hooks = app.Take();
        // Closing may add further hooks after the expected ones, so only the beginning is
        // compared. The size check keeps the iterator below within the vector.
        ASSERT_GE(hooks.size(), c.expected.size()) << c.failing;
        EXPECT_EQ(Hooks(hooks.begin(), hooks.begin() + long(c.expected.size())), c.expected) << c.failing;
        EXPECT_EQ(app.MainWindow(), nullptr) << "the window closed";
        ASSERT_EQ(boxes.size(), 1u) << c.failing;
        // E_FAIL has no text of its own and gets the generic one.
        EXPECT_EQ(boxes[0], "Generic application error.\n\nThis application will now exit.");
        // The window is gone already; this empties the message queue and frees the class name for
        // the next row.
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
    // The caller gets the code of the reset that failed, although the device is usable again.
    EXPECT_EQ(switched, D3DERR_NOTAVAILABLE);
    // The forced failure never reached the base class; the hook pair after it belongs to the
    // second reset, the one that brought the old settings back.
    EXPECT_EQ(app.Take(), (Hooks{"Reset failed", "InvalidateDeviceObjects", "RestoreDeviceObjects"}));
    // The switch pauses and resumes in balance on the failing path too.
    EXPECT_EQ(g_PauseCount, 0);
    // Both resets failing leave the program to close with the reset failure.
    app.failResets = 2;
    // With no settings left to return to, the result is ResetFailed and not the code of the single
    // reset.
    EXPECT_EQ(app.SwitchDisplayMode(1, nullptr), AppError::ResetFailed);
    app.Take();
    Close(app);
}
}  // namespace

namespace {
// Runs the device choice alone against a fake with chosen devices, without creating a window or
// device first. Only IDOK accepts the reference device; Cancel and a box that could not be shown,
// for which MessageBox returns 0, both decline it.
TEST_F(Framework, TheReferenceDeviceIsTakenOnlyWhenTheQuestionIsAnsweredOk)
{
    const std::string question = "\n\nSwitching to the reference rasterizer,\na software device that implements the "
                                 "entire\nDirect3D feature set, but runs very slowly.";
    const std::string noHardware = "No hardware accelerated Direct3D devices were found.";
    const std::string noWindowedHal = "The hardware accelerator cannot run at window mode.";
    struct Case {
        const char* what;
        int windowed;
        bool hal, halRejectsWindows, reference;
        int reply;               // the answer to the question
        std::string asked;       // the text before the reference sentence; empty: no question
        HRESULT expected;
        D3DDEVTYPE chosen;       // checked when the choice succeeds
    };
    // Rows that must not ask mostly reply Cancel, so a question asked by mistake would also change
    // the result. The windowed restriction does not apply in full screen, so that HAL is taken
    // without a question. With neither HAL nor reference device there is nothing to offer, and the
    // choice fails unasked.
    const Case cases[] = {
        {"no HAL, windowed, OK", 1, false, false, true, IDOK, noHardware, S_OK, D3DDEVTYPE_REF},
        {"no HAL, windowed, Cancel", 1, false, false, true, IDCANCEL, noHardware, HRESULT(0x8200000Fu), {}},
        {"no HAL, the box could not be shown", 1, false, false, true, 0, noHardware, HRESULT(0x8200000Fu), {}},
        {"no HAL, full screen, OK", 0, false, false, true, IDOK, noHardware, S_OK, D3DDEVTYPE_REF},
        {"no HAL, full screen, Cancel", 0, false, false, true, IDCANCEL, noHardware, HRESULT(0x8200000Fu), {}},
        {"HAL without windows, OK", 1, true, true, true, IDOK, noWindowedHal, S_OK, D3DDEVTYPE_REF},
        {"HAL without windows, Cancel", 1, true, true, true, IDCANCEL, noWindowedHal, HRESULT(0x8200000Fu), {}},
        {"HAL without windows, full screen", 0, true, true, true, IDCANCEL, "", S_OK, D3DDEVTYPE_HAL},
        {"HAL", 1, true, false, true, IDCANCEL, "", S_OK, D3DDEVTYPE_HAL},
        {"no device at all", 1, false, false, false, IDOK, "", HRESULT(0x82000003u), {}},
    };
    for (const Case& c : cases) {
        ResetFatalErrorBox();
        calls.clear();
        // Refers to the row, so it has to be set again for each one.
        answer = [&c](const tw::test::MessageBoxCall&) { return c.reply; };
        // Declared before the application so that it outlives it.
        tw::test::FakeDirect3D direct3d;
        direct3d.adapters[0].hal = c.hal;
        direct3d.adapters[0].reference = c.reference;
        TestApp app;
        app.m_windowed = c.windowed;
        app.halRejectsWindows = c.halRejectsWindows;
        HRESULT hr = app.ChooseFrom(&direct3d);
        EXPECT_EQ(hr, c.expected) << c.what;
        if (c.asked.empty()) {
            EXPECT_TRUE(calls.empty()) << c.what;
        } else {
            ASSERT_EQ(calls.size(), 1u) << c.what;
            EXPECT_EQ(calls[0].text, c.asked + question) << c.what;
            EXPECT_EQ(calls[0].caption, "Framework Test") << c.what;
            EXPECT_EQ(calls[0].type, UINT(MB_OKCANCEL | MB_ICONWARNING)) << c.what;
        }
        if (SUCCEEDED(c.expected)) {
            ASSERT_NE(g_CurrentAdapter, nullptr) << c.what;
            EXPECT_EQ(g_CurrentAdapter->selection.deviceType, c.chosen) << c.what;
            EXPECT_EQ(g_CurrentAdapter->selection.windowed, c.windowed) << c.what;
        }
        // Creation ends a failed choice through the fatal box: a declined question is not followed by one.
        if (FAILED(hr)) {
            // Drops the question, so that the count below covers the fatal box alone.
            calls.clear();
            app.FailAndClose(hr);
            // Code 0x8200000F means the user has just declined and needs no second box; the other
            // failure has not been reported yet and gets one.
            EXPECT_EQ(calls.size(), hr == HRESULT(0x8200000Fu) ? 0u : 1u) << c.what;
        }
    }
}

TEST_F(Framework, AMessageBoxPausesAndShowsFullScreenProgramsInAWindow)
{
    TestApp app;
    ASSERT_EQ(app.Create(nullptr), S_OK);
    app.Take();
    struct Seen {
        int pauseCount, paused, windowed;
        HWND owner;
    };
    std::vector<Seen> seen;
    // Captures the state at the moment the box is up, which is gone again once ShowMessageBox
    // returns. Answering IDNO, unlike the fixture's default IDOK, shows that the reply is passed
    // through.
    answer = [&](const tw::test::MessageBoxCall& call) {
        seen.push_back({g_PauseCount, app.IsPaused(), app.m_windowed, call.owner});
        return IDNO;
    };

    // Windowed: only the pause, nested in any pause already running.
    app.Pause(1);
    EXPECT_EQ(app.ShowMessageBox("Question?", nullptr, MB_YESNO), IDNO);
    ASSERT_EQ(seen.size(), 1u);
    // One pause from the test and one from the box; afterwards only the test's own is left.
    EXPECT_EQ(seen[0].pauseCount, 2);
    EXPECT_EQ(seen[0].windowed, 1);
    EXPECT_EQ(seen[0].owner, app.MainWindow());
    EXPECT_EQ(calls.back().caption, "Framework Test");
    EXPECT_EQ(g_PauseCount, 1);
    app.Pause(0);
    EXPECT_FALSE(app.IsPaused());

    // Full screen: the box is shown over a window, then full screen comes back.
    ASSERT_EQ(app.SwitchDisplayMode(1, nullptr), S_OK);
    ASSERT_EQ(app.m_windowed, 0);
    // Discards the hooks of the switch to full screen, so the later check sees only those caused
    // by the box.
    app.Take();
    EXPECT_EQ(app.ShowMessageBox("Again?", "Caption", MB_YESNO), IDNO);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].pauseCount, 1);
    EXPECT_EQ(seen[1].paused, 1);
    EXPECT_EQ(seen[1].windowed, 1) << "the box is shown windowed";
    EXPECT_EQ(calls.back().caption, "Caption");
    EXPECT_EQ(app.m_windowed, 0) << "full screen again after the box";
    EXPECT_EQ(g_PauseCount, 0);
    EXPECT_FALSE(app.IsPaused());
    // Two resets: one into a window before the box and one back to full screen after it.
    EXPECT_EQ(app.Take(), (Hooks{"InvalidateDeviceObjects", "RestoreDeviceObjects", "InvalidateDeviceObjects",
                                 "RestoreDeviceObjects"}));
    Close(app);
}
}  // namespace
