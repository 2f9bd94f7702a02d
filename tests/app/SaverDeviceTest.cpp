// The saver layer's device and message layer, through the application itself on the headless device.
#include "app/AquariumApp.h"
#include "core/UserSettings.h"
#include "platform/d3d9/test_hooks.h"
#include "platform/win/test_hooks.h"
#include "platform/win/windows.h"
#include "render/DeviceCaps.h"
#include "render/TextureCache.h"
#include "tests/app/SavedSettings.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommandLine.h"

#include "ImageWriters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
class DeviceApp : public AquariumApp {
public:
    using DXApplication::m_caps;
};

// A Program window of 320 x 200 started as a user starts it, in private folders; every message box is
// recorded instead of shown.
class SaverDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        tw::test::SetMessageBoxHook([this](const tw::test::MessageBoxCall& call) {
            m_boxes.push_back(call.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        Stop();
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
