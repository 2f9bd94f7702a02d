// The whole aquarium frame of the default tank through the application on the headless device, at
// 1280 x 720 and 1920 x 1080: frames per second with the present, and draw calls per frame. The
// program folder is the one the content build made; settings and user data go to a private folder.
#include "app/AquariumApp.h"
#include "core/UserSettings.h"
#include "platform/d3d9/test_hooks.h"
#include "platform/win/process.h"
#include "platform/win/windows.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kSecondsPerRun = 3.0;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool Run(int width, int height, const std::string& home)
{
    // The settings of a windowed Program window of that size.
    const std::string folder = home + "/Marelune Tidewren Demo";
    mkdir(folder.c_str(), 0700);
    UserSettings settings;
    settings.SetDefaults(width, height);
    settings.flags.Set(UserFlag::Windowed, 0, 1);
    settings.windowLeft = settings.windowTop = 0;
    settings.windowWidth = width;
    settings.windowHeight = height;
    g_Settings = &g_UserSettings;
    if (!settings.Save((folder + "/UserSet").c_str()))
        return false;

    static char program[] = "Tidewren.scr", mode[] = "/S";
    char* argv[] = {program, mode, nullptr};
    tw::host::SetCommandLine(2, argv);
    AquariumApp app;
    if (!app.Start(nullptr))
        return false;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
    if (!app.IsTankLoaded()) {
        std::fprintf(stderr, "no tank in the program folder %s\n", TW_PROGRAM_DIR);
        return false;
    }
    // Programs, samplers and the first caustic frames are made on the first frames.
    for (int i = 0; i < 10; ++i)
        app.Render3DEnvironment();
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    tw::d3d9::ReadBackBuffer(app.Device(), pixels, w, h);
    const uint64_t callsBefore = tw::d3d9::DrawCallCount(app.Device());
    int frames = 0;
    const auto start = Clock::now();
    while (Since(start) < kSecondsPerRun) {
        app.Render3DEnvironment();
        if (++frames % 8 == 0)
            tw::d3d9::ReadBackBuffer(app.Device(), pixels, w, h);  // waits for the GL work queued so far
    }
    tw::d3d9::ReadBackBuffer(app.Device(), pixels, w, h);
    const double seconds = Since(start);
    const double calls = double(tw::d3d9::DrawCallCount(app.Device()) - callsBefore) / frames;
    std::printf("TWTank02 %4d x %4d %8.1f frames/s %8.0f draw calls/frame %6d objects\n", width, height,
                frames / seconds, calls, int(app.scene.objects.count));
    SendMessageA(app.MainWindow(), WM_CLOSE, 0, 0);
    UnregisterClassA("Marelune Tidewren Class", nullptr);
    return true;
}

}  // namespace

int main()
{
    if (!std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char home[] = "/tmp/tidewren-bench-XXXXXX";
    if (!mkdtemp(home))
        return 1;
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", home, 1);
    setenv("XDG_RUNTIME_DIR", home, 1);
    SetCurrentDirectoryA(TW_PROGRAM_DIR);
    const bool ok = Run(1280, 720, home) && Run(1920, 1080, home);
    const std::string remove = std::string("rm -rf '") + home + "'";
    return std::system(remove.c_str()) == 0 && ok ? 0 : 1;
}
