// The aquarium through the whole application on the headless device: the default tank from its own
// camera (reference pictures at the highest shader level and without shaders, the camera turned away, a
// device lost and reset), the start tank's fall-back, a tank switch behind the fade, and the settings
// saved once at exit.
#include "app/AquariumApp.h"
#include "core/RuntimeSettings.h"
#include "render/ModelEffect.h"
#include "platform/d3d9/test_hooks.h"
#include "platform/win/crt.h"
#include "platform/win/test_hooks.h"
#include "platform/win/windows.h"
#include "tests/app/SavedSettings.h"
#include "tests/render/ReferencePicture.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommandLine.h"

#include "ImageWriters.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tw::test {
namespace {

constexpr int kWidth = 480, kHeight = 270;

// Makes the fade's state readable by the tests.
class PictureApp : public AquariumApp {
public:
    using SaverApp::m_fadeElapsed;
    using SaverApp::m_fadeQuad;
    using SaverApp::m_fadeState;
};

// Compares colour only, leaving out the top byte. Pixels beyond the shorter picture are not
// counted, so the callers rely on Frame() having checked the size.
int CountDiffering(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int off = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        off += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return off;
}

// The program folder the build made, a 480 x 270 Program window in private folders, and a clock that
// moves only when the test moves it.
class AquariumPicture : public ::testing::Test {
protected:
    // The working folder is saved before it is changed. The shader level is process-wide, so it is
    // set here and again in TearDown, to keep one test's choice from reaching the next.
    void SetUp() override
    {
        GetCurrentDirectoryA(sizeof saved_, saved_);
        SetCurrentDirectoryA(TW_PROGRAM_DIR);
        tw::d3d9::SetReportedShaderLevel(3);
    }
    void TearDown() override
    {
        // The application is closed while its program folder is still the working folder.
        Stop();
        SetCurrentDirectoryA(saved_);
        tw::d3d9::SetReportedShaderLevel(3);
    }

    // The program with the tank as the settings' tank.
    PictureApp& Start(const char* tank = "TWTank02")
    {
        // A test may start the program several times, so an earlier one is closed first. The
        // settings and the command line must be in place before the application is made and
        // started.
        Stop();
        EXPECT_TRUE(SaveSettingsForHome(temp_ / "home", true, 0, 0, kWidth, kHeight, 0, tank));
        SetTestCommandLine({"Tidewren.scr", "/S"});
        // The same random sequence in each run, so that pictures can be compared.
        srand(1);
        app_ = std::make_unique<PictureApp>();
        EXPECT_TRUE(app_->Start(nullptr));
        // The device is ready: the content starts with the tank.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        return *app_;
    }
    // May be called at any time, also twice or after the window has gone. The close is sent, not
    // posted, so it has been handled before the class is unregistered and the object destroyed;
    // the next Start then begins without either.
    void Stop()
    {
        if (!app_)
            return;
        if (app_->MainWindow())
            SendMessageA(app_->MainWindow(), WM_CLOSE, 0, 0);
        UnregisterClassA("Marelune Tidewren Class", nullptr);
        app_.reset();
    }
    // Frames with the clock standing still, until the smoothed frame time has run out.
    std::vector<uint32_t> StillFrame()
    {
        for (int i = 0; i < 40; ++i)
            Frame(0);
        return Frame(0);
    }
    // A frame after ms of the clock.
    std::vector<uint32_t> Frame(int ms)
    {
        // The clock moves first, so that the frame sees the new time.
        clock_.AdvanceMs(ms);
        EXPECT_EQ(app_->Render3DEnvironment(), S_OK);
        std::vector<uint32_t> pixels;
        UINT width = 0, height = 0;
        EXPECT_TRUE(tw::d3d9::ReadBackBuffer(app_->Device(), pixels, width, height));
        // The comparisons and the PNG writer take the picture to be kWidth by kHeight.
        EXPECT_EQ(width, UINT(kWidth));
        EXPECT_EQ(height, UINT(kHeight));
        return pixels;
    }
    // Kept under the build folder for looking at.
    static void Keep(const std::vector<uint32_t>& pixels, const std::string& name)
    {
        const std::string png = WritePng(pixels, kWidth, kHeight, PNG_COLOR_TYPE_RGB, 8);
        std::ofstream(std::string(TW_BINARY_DIR) + "/" + name + ".png", std::ios::binary)
            .write(png.data(), std::streamsize(png.size()));
    }
    static std::string Reference(const std::string& name) { return std::string(TW_SOURCE_DIR) + "/tests/app/reference/" + name; }

    // The order of these members matters: the folder and variables below are built from temp_, and
    // destruction runs backwards, so the application goes first and the temporary folder outlives
    // everything that points into it.
    ManualClock clock_;
    TempFolder temp_;
    PrivateRuntimeFolder runtime_{temp_.Path()};
    ScopedVariable home_{"HOME", temp_ / "home"};
    ScopedVariable config_{"XDG_CONFIG_HOME", temp_ / "config"};
    char saved_[MAX_PATH] = {};
    std::unique_ptr<PictureApp> app_;
};

TEST_F(AquariumPicture, TheDefaultTankFromItsOwnCamera)
{
    const struct {
        int level;
        int technique;
        const char* reference;
    } cases[] = {{3, kModelTechniquePS20, "TWTank02_PS20"}, {0, kModelTechniquePS00, "TWTank02_PS00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        // Set before Start, so that the new application chooses its techniques by this level.
        tw::d3d9::SetReportedShaderLevel(c.level);
        PictureApp& app = Start();
        ASSERT_TRUE(app.IsTankLoaded());
        EXPECT_EQ(app.scene.modelEffect.selectedTechnique, c.technique);
        EXPECT_EQ(app.scene.blendEffect.selectedTechnique, c.technique);
        // The first frame is dropped; the reference shows the second, 32 ms after the start.
        Frame(16);
        const std::vector<uint32_t> pixels = Frame(16);
        Keep(pixels, c.reference);
        EXPECT_TRUE(MatchesReference(pixels, kWidth, kHeight, Reference(std::string(c.reference) + ".tga"), 0x000000));
    }
}

TEST_F(AquariumPicture, TheWireframeModeDrawsTheOutlinesOnly)
{
    Start();
    // The flag is global, so it is cleared again as soon as the frames are taken, before any
    // check.
    g_Runtime->flags.low |= RuntimeFlag::Wireframe;
    Frame(16);
    const std::vector<uint32_t> lines = Frame(16);
    g_Runtime->flags.low &= ~RuntimeFlag::Wireframe;
    Keep(lines, "TWTank02_wireframe");
    int lit = 0;
    for (uint32_t pixel : lines)
        lit += (pixel & 0xFFFFFF) != 0;
    // Of 129600 pixels, more than 2592 and fewer than 64800 must be lit.
    EXPECT_GT(lit, kWidth * kHeight / 50) << "the outlines show";
    EXPECT_LT(lit, kWidth * kHeight / 2) << "over black, without the gradient or the filled faces";
}

// Takes a picture with the camera turned round, empties the scene and takes it again. With the
// clock standing still, only a visible object could make the two differ.
TEST_F(AquariumPicture, ACameraTurnedAwayShowsOnlyTheWaterBehindIt)
{
    PictureApp& app = Start();
    ASSERT_TRUE(app.IsTankLoaded());
    // Half a turn in radians. The angle reaches the picture through the two calls that follow.
    app.camera.homeAngles.y += 3.14159265f;
    app.camera.UpdateFollowView();
    app.camera.Apply();
    const std::vector<uint32_t> away = StillFrame();
    Keep(away, "TWTank02_away");
    // With an empty scene the comparison below would prove nothing.
    ASSERT_GT(app.scene.objects.count, 0);
    app.scene.Clear();
    EXPECT_EQ(CountDiffering(StillFrame(), away), 0) << "no object of the tank showed";
}

TEST_F(AquariumPicture, ADeviceLostAndResetDrawsTheSamePicture)
{
    PictureApp& app = Start();
    ASSERT_TRUE(app.IsTankLoaded());
    const std::vector<uint32_t> before = StillFrame();
    tw::d3d9::ForceDeviceLost(app.Device());
    // Results are ignored here, since a frame on a lost device may fail; Frame() would report that
    // as an error. The still frames afterwards must succeed again.
    for (int i = 0; i < 3; ++i)
        app.Render3DEnvironment();
    EXPECT_TRUE(app.IsTankLoaded());
    const std::vector<uint32_t> after = StillFrame();
    EXPECT_EQ(CountDiffering(before, after), 0);
}

TEST_F(AquariumPicture, TheStartTankFallsBackToTheDefaultTank)
{
    PictureApp& app = Start("NoSuchTank");
    EXPECT_TRUE(app.IsTankLoaded());
    // The settings take the name of the tank really loaded, not the one asked for.
    EXPECT_STREQ(g_Settings->tankName, "TWTank02");
    EXPECT_GT(app.scene.objects.count, 0);
}

TEST_F(AquariumPicture, WithoutTanksTheFramesAreBlack)
{
    // A program folder of effects and the System archive, but no "Scene".
    TempFolder program;
    for (const char* file : {"Shader/Shared.fxo", "Shader/ANModel.fxo", "Shader/ANModelBlend.fxo", "System.vmf"})
        program.Write(file, TempFolder::Read(std::string(TW_PROGRAM_DIR) + "/" + file));
    SetCurrentDirectoryA(program.Path().c_str());
    PictureApp& app = Start();
    EXPECT_FALSE(app.IsTankLoaded());
    for (uint32_t pixel : Frame(16))
        ASSERT_EQ(pixel & 0xFFFFFF, 0u);
    // Stepping and fading must also work with no tank to go to.
    app.StepTank(1);
    app.BeginFadeOut();
    Frame(3100);
    for (uint32_t pixel : Frame(16))
        ASSERT_EQ(pixel & 0xFFFFFF, 0u);
}

// Follows a fade of 3 s each way through the frame loop. The settings' tank name shows when the
// switch happens: not half-way out, but once the screen is black.
TEST_F(AquariumPicture, ASecondTankLoadsBehindTheFade)
{
    PictureApp& app = Start();
    const int firstCount = app.scene.objects.count;
    app.tankList.selectedName.Set("TWTank01");
    app.BeginFadeOut();
    const struct {
        // The 1600 ms steps take the total to 3100 ms, just past the end of a fade. The extra
        // frame changes alpha by about 0.1 / 3 = 0.033, which the tolerance of 0.05 allows.
        const char* what;
        int ms;
        int state;
        const char* tank;
        float alpha;
    } steps[] = {
        {"half-way out", 1500, -1, "TWTank02", 0.5f},
        {"black: the tank is switched", 1600, 1, "TWTank01", 1.f},
        {"half-way in", 1500, 1, "TWTank01", 0.5f},
        {"the fade is over", 1600, 0, "TWTank01", 0.5f},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // A frame steps at most 0.1 s: the frames of the step, ten a second.
        for (int t = 0; t < s.ms; t += 100)
            Frame(100);
        EXPECT_EQ(app.m_fadeState, s.state);
        EXPECT_STREQ(g_Settings->tankName, s.tank);
        // Without a fade the quad's alpha means nothing, so the last row's value is not compared.
        if (s.state != 0) {
            EXPECT_NEAR(float(app.m_fadeQuad.vertices[0].colour >> 24) / 255.f, s.alpha, 0.05f);
        }
    }
    EXPECT_NE(app.scene.objects.count, firstCount) << "another tank's objects";
    EXPECT_TRUE(app.IsTankLoaded());
    // Asked for the tank it shows, the switch loads nothing but still fades in.
    app.tankList.selectedName.Set("twtank01");
    // The same object at the same address shows that the scene was not rebuilt; the lower-case
    // name shows that case is ignored.
    const SceneObject* firstObject = app.scene.objects[0];
    app.BeginFadeOut();
    for (int t = 0; t < 3100; t += 100)
        Frame(100);
    EXPECT_EQ(app.m_fadeState, 1);
    EXPECT_EQ(app.scene.objects[0], firstObject);
}

TEST_F(AquariumPicture, TheSettingsAreSavedOnceAndWholeAtExit)
{
    PictureApp& app = Start();
    const std::string file = temp_ / "home/Marelune Tidewren Demo/UserSet";
    // The file is removed first, so whatever is read later was written by this clean-up.
    std::remove(file.c_str());
    app.FinalCleanup();
    const std::string saved = TempFolder::Read(file);
    ASSERT_EQ(saved.size(), sizeof(UserSettings));
    EXPECT_EQ(std::memcmp(saved.data(), g_Settings, sizeof(UserSettings)), 0);
    // Removed again: neither another clean-up nor closing the window may bring it back.
    std::remove(file.c_str());
    app.FinalCleanup();
    Stop();
    EXPECT_TRUE(TempFolder::Read(file).empty()) << "the second clean-up and the close save nothing";
}

}  // namespace
}  // namespace tw::test
