// The saver layer's device and message layer, through the application itself on the headless device.
#include "app/AquariumApp.h"
#include "app/GUIManager.h"
#include "core/UserSettings.h"
#include "platform/d3d9/test_hooks.h"
#include "platform/win/test_hooks.h"
#include "platform/win/windows.h"
#include "core/RuntimeSettings.h"
#include "render/Camera.h"
#include "render/DXEnumeration.h"
#include "render/DeviceCaps.h"
#include "render/FrameTimer.h"
#include "render/TextureCache.h"
#include "tests/app/SavedSettings.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommandLine.h"

#include "ImageWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
class DeviceApp : public AquariumApp {
public:
    using DXApplication::m_caps;
    UINT BackBufferWidth() const { return m_backBufferDesc.Width; }
    using SaverApp::m_2dStates;
    using SaverApp::m_letterbox;
    using SaverApp::m_mouseMoveCount;
    using SaverApp::m_runMode;
    using SaverApp::m_sceneStates;
    using SaverApp::m_verifyPassword;

    void PeriodicTick(int busy) override { ticks.push_back(busy); }

    std::vector<int> ticks;
};

// A Program window of 320 x 200 started as a user starts it, in private folders; every message box is
// recorded instead of shown. The program folder is the one the build made: the aquarium's device objects
// need its effects.
class SaverDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        tw::test::SetMessageBoxHook([this](const tw::test::MessageBoxCall& call) {
            m_boxes.push_back(call.text);
            return IDOK;
        });
        GetCurrentDirectoryA(sizeof m_folder, m_folder);
        SetCurrentDirectoryA(TW_PROGRAM_DIR);
    }
    void TearDown() override
    {
        Stop();
        SetCurrentDirectoryA(m_folder);
        tw::test::SetMessageBoxHook(nullptr);
    }

    DeviceApp& Start(std::vector<std::string> words = {"Tidewren.scr", "/S"})
    {
        Stop();
        EXPECT_TRUE(SaveSettingsForHome(m_temp / "home", true, 0, 0, 320, 200, UserFlag::BumpMapping));
        SetTestCommandLine(std::move(words));
        m_app = std::make_unique<DeviceApp>();
        EXPECT_TRUE(m_app->Start(nullptr));
        return *m_app;
    }
    // Closes the window as a user would; the device and its objects go with it.
    void Stop()
    {
        if (!m_app)
            return;
        if (m_app->MainWindow())
            SendMessageA(m_app->MainWindow(), WM_CLOSE, 0, 0);
        UnregisterClassA("Marelune Tidewren Class", nullptr);
        m_app.reset();
    }

    TempFolder m_temp;
    PrivateRuntimeFolder m_runtime{m_temp.Path()};
    ScopedVariable m_home{"HOME", m_temp / "home"};
    ScopedVariable m_config{"XDG_CONFIG_HOME", m_temp / "config"};
    std::vector<std::string> m_boxes;
    std::unique_ptr<DeviceApp> m_app;
    char m_folder[MAX_PATH] = {};
};
}  // namespace

TEST_F(SaverDevice, TheSharedServicesOfTheDeviceAreReadyForTheLayersAbove)
{
    std::string image = m_temp.Write("Rock.bmp", WriteBmp(Pixels(16, 0xFF336699u), 4, 4, 24, false));
    struct Case {
        int reportedLevel;
        bool companions;  // bump maps load only with the shader paths that use them
    };
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const Case& c : cases) {
        tw::d3d9::SetReportedShaderLevel(c.reportedLevel);
        // Nothing in the program puts the suffix back once a device took it away.
        g_TextureCache.SetCompanionSuffix("-b.dds");
        DeviceApp& app = Start();
        ASSERT_NE(app.Device(), nullptr);
        EXPECT_EQ(g_DeviceCaps.shaderLevel, c.reportedLevel);
        EXPECT_EQ(g_DeviceCaps.caps.PixelShaderVersion, app.m_caps.PixelShaderVersion);
        EXPECT_EQ(g_DeviceCaps.flags & DeviceCaps::kSoftwareVertexProcessing, 0u) << "hardware vertex processing";
        EXPECT_EQ(g_TextureCache.CompanionSuffix() != nullptr, c.companions) << c.reportedLevel;
        EXPECT_EQ((g_Settings->flags.low & UserFlag::BumpMapping) != 0, c.companions) << c.reportedLevel;
        EXPECT_NE(DeviceTexture::GetTexture(nullptr), nullptr) << "the white default";
        EXPECT_NE(DeviceTexture::GetCompanion(nullptr), nullptr) << "the black default";
        DeviceTexture* rock = g_TextureCache.LoadFromFile(image.c_str(), 0, -1);
        ASSERT_NE(rock, nullptr);
        EXPECT_NE(DeviceTexture::GetTexture(rock), DeviceTexture::GetTexture(nullptr));
        Stop();
        // Everything went with the device: no box about objects left behind.
        EXPECT_EQ(DeviceTexture::GetTexture(nullptr), nullptr);
        EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    }
    tw::d3d9::SetReportedShaderLevel(3);
}

TEST(SaverDeviceChoice, AcceptsDevicesThatBlendAndProcessVerticesAsTheSceneNeeds)
{
    D3DCAPS9 hal{};
    hal.DeviceType = D3DDEVTYPE_HAL;
    hal.SrcBlendCaps = D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA;
    hal.DestBlendCaps = D3DPBLENDCAPS_INVSRCALPHA;
    hal.MaxVertexBlendMatrices = 2;
    hal.VertexShaderVersion = D3DVS_VERSION(1, 1);
    D3DCAPS9 noSourceOne = hal;
    noSourceOne.SrcBlendCaps = D3DPBLENDCAPS_SRCALPHA;
    D3DCAPS9 noInverse = hal;
    noInverse.DestBlendCaps = D3DPBLENDCAPS_SRCALPHA;
    D3DCAPS9 oneMatrix = hal;
    oneMatrix.MaxVertexBlendMatrices = 1;
    D3DCAPS9 noVertexShader = hal;
    noVertexShader.VertexShaderVersion = D3DVS_VERSION(0, 0);
    D3DCAPS9 reference = hal;
    reference.DeviceType = D3DDEVTYPE_REF;
    struct Case {
        const char* what;
        const D3DCAPS9* caps;
        bool accepted[4];  // software, mixed, hardware, pure hardware
    };
    const Case cases[] = {
        {"a HAL device that blends vertices", &hal, {false, true, true, false}},
        {"one blend matrix", &oneMatrix, {true, false, false, false}},
        {"no vertex shader", &noVertexShader, {true, false, false, false}},
        {"the reference device", &reference, {true, false, false, false}},
        {"no ONE source blend", &noSourceOne, {false, false, false, false}},
        {"no INVSRCALPHA destination blend", &noInverse, {false, false, false, false}},
    };
    DeviceApp app;
    for (const Case& c : cases)
        for (int type = DXVP_SOFTWARE; type <= DXVP_PURE_HARDWARE; ++type)
            EXPECT_EQ(SUCCEEDED(app.ConfirmDevice(c.caps, type, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE)),
                      c.accepted[type])
                << c.what << ", vertex processing " << type;
}

TEST_F(SaverDevice, TheOnceASecondWorkRunsOnceASecondAndNeverCatchesUp)
{
    DeviceApp& app = Start();
    struct Step {
        double runTime;  // the frame timer's accumulated time at the frame
        std::vector<int> ticks;
    };
    const double mark = g_FrameTimer.secondMark;
    const Step steps[] = {
        {mark + 0.5, {}},
        {mark + 1.0, {0}},
        {mark + 1.9, {}},
        // A stall of five seconds: one tick, and the next a second after it.
        {mark + 6.0, {0}},
        {mark + 6.9, {}},
        {mark + 7.0, {0}},
    };
    for (const Step& step : steps) {
        app.ticks.clear();
        g_FrameTimer.runTime = step.runTime;
        app.FrameMove();
        EXPECT_EQ(app.ticks, step.ticks) << step.runTime - mark;
    }
    // Not while a dialog is open, nor in Preview (no keyboard input).
    app.ticks.clear();
    g_Runtime->flags.low |= RuntimeFlag::DialogOpen;
    g_FrameTimer.runTime += 1.0;
    app.FrameMove();
    g_Runtime->flags.low &= ~RuntimeFlag::DialogOpen;
    EXPECT_TRUE(app.ticks.empty());
}

TEST_F(SaverDevice, TheClearBlackensTheBarsOfTheLetterboxAndOfASlidingViewport)
{
    DeviceApp& app = Start();
    IDirect3DDevice9* device = app.Device();
    ASSERT_NE(device, nullptr);
    TankCamera camera;
    camera.SetProjection(0.8f, 1.6f, 1.f, 100.f);
    const RECT whole{0, 0, 320, 200}, band{0, 10, 320, 190};
    struct Case {
        const char* what;
        RECT letterbox;
        RECT from;       // the camera's viewport before
        bool slide;      // towards the letterbox, one frame of it
    };
    const Case cases[] = {
        {"no bars", whole, whole, false},
        {"a 16:9 band", band, band, false},
        {"sliding from the band to the whole back buffer", whole, band, true},
        {"sliding from the whole back buffer to the band", band, whole, true},
    };
    for (const Case& c : cases) {
        const D3DVIEWPORT9 all{0, 0, 320, 200, 0.f, 1.f};
        device->SetViewport(&all);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.f, 0);
        camera.SetViewportTarget(c.from, false);
        app.m_letterbox = c.letterbox;
        if (c.slide) {
            camera.SetViewportTarget(c.letterbox, true);
            camera.Update(0.016f);
            EXPECT_TRUE(camera.IsSliding()) << c.what;
        }
        ASSERT_EQ(app.Clear(D3DCLEAR_TARGET), S_OK) << c.what;
        std::vector<uint32_t> pixels;
        UINT width = 0, height = 0;
        ASSERT_TRUE(tw::d3d9::ReadBackBuffer(device, pixels, width, height));
        ASSERT_EQ(pixels.size(), 320u * 200u);
        size_t white = 0;
        for (uint32_t pixel : pixels)
            white += pixel != 0xFF000000u;
        EXPECT_EQ(white, 0u) << c.what;
        D3DVIEWPORT9 after{};
        device->GetViewport(&after);
        EXPECT_EQ(after.X, camera.viewport.X) << c.what;
        EXPECT_EQ(after.Y, camera.viewport.Y) << c.what;
        EXPECT_EQ(after.Width, camera.viewport.Width) << c.what;
        EXPECT_EQ(after.Height, camera.viewport.Height) << c.what;
    }
}

TEST_F(SaverDevice, BothStateBlockPairsAreRecordedAgainAfterTheDeviceWasLost)
{
    DeviceApp& app = Start();
    IDirect3DDevice9* device = app.Device();
    auto recorded = [&] {
        return app.m_sceneStates.blocks[0].count == 1 && app.m_sceneStates.blocks[1][0u] &&
               app.m_2dStates.blocks[0].count == 1 && app.m_2dStates.blocks[1][0u];
    };
    ASSERT_TRUE(recorded());
    tw::d3d9::ForceDeviceLost(device);
    // A default-pool buffer holds the reset back once, so that the pairs are seen between release and record.
    IDirect3DVertexBuffer9* held = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &held, nullptr), S_OK);
    app.Render3DEnvironment();  // the present reports the loss
    app.Render3DEnvironment();  // still lost
    EXPECT_TRUE(FAILED(app.Render3DEnvironment()));
    EXPECT_FALSE(app.m_sceneStates.blocks[1][0u]) << "released before the reset";
    EXPECT_FALSE(app.m_2dStates.blocks[1][0u]) << "released before the reset";
    held->Release();
    ASSERT_EQ(app.Render3DEnvironment(), S_OK);
    ASSERT_TRUE(recorded());
    // What they hold: the 2D states over the scene's, and back.
    app.m_sceneStates.Begin();
    DWORD z = 0, lighting = 1, alphaRef = 0;
    app.m_2dStates.Begin();
    device->GetRenderState(D3DRS_ZENABLE, &z);
    device->GetRenderState(D3DRS_ALPHAREF, &alphaRef);
    EXPECT_EQ(z, DWORD(FALSE));
    EXPECT_EQ(alphaRef, 0u);
    app.m_2dStates.End();
    device->GetRenderState(D3DRS_ALPHAREF, &alphaRef);
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(alphaRef, 1u);
    EXPECT_EQ(lighting, DWORD(FALSE));
    app.m_sceneStates.End();
}

namespace {
// A password dialog: what it answers, and what the saver asked while it was up.
struct PasswordDialog {
    BOOL answer = FALSE;
    int shown = 0;
    bool deviceWhileUp = true;
    bool stopWhileUp = true;
};
PasswordDialog g_dialog;

BOOL WINAPI AnswerPassword(HWND)
{
    ++g_dialog.shown;
    g_dialog.deviceWhileUp = g_SaverApp->Device() != nullptr;
    // A second stop request while the dialog is up is refused.
    g_dialog.stopWhileUp = g_SaverApp->RequestStop();
    return g_dialog.answer;
}
}  // namespace

TEST_F(SaverDevice, TheSaverStopsThroughThePasswordCheckWhenThereIsOne)
{
    // This system has no password verifier: even the saver stops at once.
    {
        DeviceApp& app = Start({"Tidewren.scr", "/s"});
        app.LoadPasswordVerifier();
        EXPECT_EQ(app.m_verifyPassword, nullptr);
        EXPECT_TRUE(app.RequestStop());
        EXPECT_EQ(app.MainWindow(), nullptr);
    }
    struct Case {
        BOOL answer;
        bool stops;
    };
    for (const Case c : {Case{FALSE, false}, Case{TRUE, true}}) {
        DeviceApp& app = Start({"Tidewren.scr", "/s"});
        app.m_verifyPassword = AnswerPassword;
        app.m_mouseMoveCount = 7;
        g_dialog = PasswordDialog{c.answer};
        EXPECT_EQ(app.RequestClose(), c.stops);
        EXPECT_EQ(g_dialog.shown, 1);
        EXPECT_FALSE(g_dialog.deviceWhileUp) << "the device is released while the dialog shows";
        EXPECT_FALSE(g_dialog.stopWhileUp);
        EXPECT_EQ(app.MainWindow() == nullptr, c.stops);
        if (!c.stops) {
            // Refused: the saver goes on with a new device, and the moves are counted afresh.
            EXPECT_NE(app.Device(), nullptr);
            EXPECT_EQ(app.m_mouseMoveCount, 0);
            EXPECT_TRUE(app.IsActive());
        }
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(SaverDevice, TheOtherModesCloseOnRequest)
{
    for (const char* mode : {"/S", "/d"}) {
        // A Desktop instance without a host (the number is a window that does not exist) still runs.
        std::vector<std::string> words{"Tidewren.scr", mode};
        if (std::string(mode) == "/d")
            words.push_back("17");
        DeviceApp& app = Start(words);
        EXPECT_TRUE(app.RequestClose()) << mode;
        EXPECT_EQ(app.MainWindow(), nullptr) << mode;
    }
}

namespace {
// The GUI manager as a record of what the saver layer told it.
class RecordingGUI : public GUIManager {
public:
    void LoadResources() override { calls.push_back("LoadResources"); }
    void ReleaseResources() override { calls.push_back("ReleaseResources"); }
    void ReleaseSurfaces() override { calls.push_back("ReleaseSurfaces"); }
    void SetOwnWindow(HWND window) override { calls.push_back(window ? "SetOwnWindow window" : "SetOwnWindow none"); }
    void SetEnabled(int on) override { calls.push_back(on ? "SetEnabled 1" : "SetEnabled 0"); }
    void OnResize(int left, int top, int right, int bottom) override
    {
        calls.push_back("OnResize " + std::to_string(left) + "," + std::to_string(top) + "," +
                        std::to_string(right) + "," + std::to_string(bottom));
    }
    void Update(float) override { calls.push_back("Update"); }
    int OnKey(UINT message, WPARAM, LPARAM) override
    {
        calls.push_back("OnKey " + std::to_string(message));
        return 1;
    }
    void UpdateCursorIdle(float) override { calls.push_back("UpdateCursorIdle"); }
    bool IsToolBarShown() const override { return false; }
    void OnMusicChanged() override { calls.push_back("OnMusicChanged"); }

    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }
    std::vector<std::string> calls;
};
}  // namespace

TEST_F(SaverDevice, TheGUIIsToldOfTheDevicesLifeTheFramesTheKeysAndTheLetterboxWhereItIsComputed)
{
    RecordingGUI gui;
    g_GUIManager = &gui;
    DeviceApp& app = Start();
    EXPECT_EQ(gui.captureWindow, app.MainWindow());
    std::vector<std::string> made = gui.Take();
    EXPECT_NE(std::find(made.begin(), made.end(), "LoadResources"), made.end());
    EXPECT_NE(std::find(made.begin(), made.end(), "SetOwnWindow none"), made.end());
    EXPECT_EQ(std::find(made.begin(), made.end(), "ReleaseResources"), made.end());

    // The letterbox of a 320 x 200 back buffer in 16:9, handed over as it is computed.
    app.ComputeLetterbox(2);
    EXPECT_EQ(gui.Take(), std::vector<std::string>{"OnResize 0,10,320,190"});
    app.FrameMove();
    EXPECT_EQ(gui.Take(), std::vector<std::string>{"Update"});
    SendMessageA(app.MainWindow(), WM_KEYDOWN, 'A', 0);
    SendMessageA(app.MainWindow(), WM_APP_MUSIC_NEXT, 0, 0);
    EXPECT_EQ(gui.Take(), (std::vector<std::string>{"OnKey " + std::to_string(WM_KEYDOWN), "OnMusicChanged"}));

    // A reset lets the canvas go; a close, everything.
    app.ResetWithNewParameters();
    std::vector<std::string> reset = gui.Take();
    EXPECT_NE(std::find(reset.begin(), reset.end(), "ReleaseSurfaces"), reset.end());
    EXPECT_EQ(std::find(reset.begin(), reset.end(), "ReleaseResources"), reset.end());
    Stop();
    std::vector<std::string> closed = gui.Take();
    auto hidden = std::find(closed.begin(), closed.end(), "SetEnabled 0");
    auto released = std::find(closed.begin(), closed.end(), "ReleaseResources");
    EXPECT_NE(released, closed.end());
    EXPECT_LT(hidden, released) << "hidden, then released with the device";
    g_GUIManager = nullptr;
}

TEST_F(SaverDevice, FullScreenModeIntervalAndAntialiasingComeFromTheSettings)
{
    struct Case {
        const char* what;
        uint32_t flags;
        UINT interval;
        D3DMULTISAMPLE_TYPE multisample;
    };
    const Case cases[] = {
        {"immediate, no antialiasing", 0, D3DPRESENT_INTERVAL_IMMEDIATE, D3DMULTISAMPLE_NONE},
        {"synchronised", UserFlag::VSync, D3DPRESENT_INTERVAL_DEFAULT, D3DMULTISAMPLE_NONE},
        {"antialiased", UserFlag::Antialias, D3DPRESENT_INTERVAL_IMMEDIATE, D3DMULTISAMPLE_NONMASKABLE},
    };
    for (const Case& c : cases) {
        // A full-screen Program window whose settings ask for a mode the display does not have.
        ASSERT_TRUE(SaveSettingsForHome(m_temp / "home", false, 0, 0, 320, 200));
        std::string file = m_temp / "home/Marelune Tidewren Demo/UserSet";
        g_Settings->Load(file.c_str());
        g_Settings->flags.low = (g_Settings->flags.low & ~UserFlag::VSync) | c.flags;
        g_Settings->fullScreenMode = {1000, 500, 60, D3DFMT_X8R8G8B8};
        g_Settings->Save(file.c_str());
        Stop();
        SetTestCommandLine({"Tidewren.scr", "/S"});
        m_app = std::make_unique<DeviceApp>();
        ASSERT_TRUE(m_app->Start(nullptr)) << c.what;
        // The desktop's mode stands in, in the settings too.
        const D3DDISPLAYMODE& desktop = g_CurrentAdapter->desktopMode;
        const DXSelection& selection = g_CurrentAdapter->selection;
        EXPECT_EQ(g_Settings->fullScreenMode.Width, desktop.Width) << c.what;
        EXPECT_EQ(g_Settings->fullScreenMode.Height, desktop.Height) << c.what;
        EXPECT_EQ(m_app->BackBufferWidth(), desktop.Width) << c.what;
        EXPECT_EQ(selection.presentInterval, c.interval) << c.what;
        EXPECT_EQ(selection.multisampleType, c.multisample) << c.what;
        // What the device was made with is what the settings say afterwards.
        EXPECT_EQ((g_Settings->flags.low & UserFlag::Antialias) != 0, c.multisample == D3DMULTISAMPLE_NONMASKABLE)
            << c.what;
    }
}
