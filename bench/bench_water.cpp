// Lighting and water alone at 1920 x 1080 with the bubble and particle amounts at their maxima: the
// background gradient in a running blend, the caustic parameters, five full bubble streams, the single
// bubbles and the floating particles, moved and drawn every frame. Prints the CPU time of the frame
// move and the frames per second of the whole frame with its present.
#include "aquarium/AquariumLighting.h"
#include "aquarium/TankParams.h"
#include "aquarium/WaterEffects.h"
#include "content/common/HeadlessDevice.h"
#include "core/UserSettings.h"
#include "platform/d3d9/test_hooks.h"
#include "render/Camera.h"
#include "render/FrameTimer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr UINT kWidth = 1920, kHeight = 1080;
constexpr float kStep = 1.f / 60;
constexpr double kSecondsPerRun = 3.0;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main()
{
    if (!std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    HeadlessDevice headless;
    std::string error;
    if (!headless.Open(TW_PROGRAM_DIR, int(kWidth), int(kHeight), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    IDirect3DDevice9* const device = headless.Device();
    UserSettings settings;
    settings.SetDefaults(int(kWidth), int(kHeight));
    settings.bubbles.burstAmount = 100;
    settings.bubbles.singleAmount = 100;
    settings.particles.amount = 100;
    settings.particles.size = 100;
    g_TankParams.causticParam0 = 0.2f;
    g_TankParams.causticParam1 = 0.55f;
    g_TankParams.causticScrollU = 0.011f;
    g_TankParams.causticScrollV = 0.007f;
    g_TankParams.causticFrameRate = 15.f;

    const D3DXVECTOR3 oceanMin(-5.f, 0.f, 0.f), oceanMax(5.f, 6.f, 4.f), source(0.f, 0.25f, 2.f);
    auto* camera = new TankCamera;
    camera->SetViewportRect(RECT{0, 0, LONG(kWidth), LONG(kHeight)});
    camera->SetupForTank(AxisBox{oceanMin, oceanMax},
                         TankCameraParams{0.8f, 0.1f, 60.f, D3DXVECTOR3(0.f, 3.f, -6.7f), D3DXVECTOR3(0.05f, 0.f, 0.f)});

    auto* lighting = new AquariumLighting;
    auto* water = new WaterEffects;
    water->ApplySettings(&settings.bubbles, &settings.particles);
    lighting->Init(&settings.lighting);
    lighting->InitDeviceObjects();
    water->InitDeviceObjects();
    lighting->RestoreDeviceObjects(float(kWidth), float(kHeight));
    water->RestoreDeviceObjects();
    lighting->SetDirection(0.25f, -1.f, 0.35f, 1.f);
    water->SetTankBounds(oceanMin, oceanMax, source);
    // Into a blend, so the colours change every frame, and the streams filled.
    lighting->FrameMove(24.f);
    for (int i = 0; i < 600; ++i)
        water->FrameMove(kStep);
    g_FrameTimer.frameTime = kStep;

    int quads = water->particles.count + water->pool.liveCount;
    for (const BubbleStream* stream : water->streams)
        quads += stream->liveCount;

    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    int frames = 0;
    double moveSeconds = 0.0;
    const auto start = Clock::now();
    while (Since(start) < kSecondsPerRun) {
        const auto move = Clock::now();
        lighting->FrameMove(kStep);
        water->FrameMove(kStep);
        moveSeconds += Since(move);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
        device->BeginScene();
        lighting->DrawBackground();
        water->SetCausticParameters();
        water->DrawBubbles(false);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        if (++frames % 8 == 0)
            tw::d3d9::ReadBackBuffer(device, pixels, w, h);  // waits for the GL work queued so far
    }
    tw::d3d9::ReadBackBuffer(device, pixels, w, h);
    const double seconds = Since(start);
    std::printf("lighting and water, 1920x1080, %d quads: %8.1f frames/s, frame move %6.1f us\n", quads,
                frames / seconds, 1e6 * moveSeconds / frames);

    water->InvalidateDeviceObjects();
    water->DeleteDeviceObjects();
    lighting->InvalidateDeviceObjects();
    lighting->DeleteDeviceObjects();
    delete water;
    delete lighting;
    delete camera;
    return 0;
}
