// The creatures' frame in the default tank: the default population of the settings and a full tank of
// 64 slots (every species the content build made, in turn), moved by the creature manager and drawn
// through their effects at 1920 x 1080. Prints the CPU time of the manager's frame (steering, schools,
// neighbours, bodies, food) alone and between draws (where the part players' vertex uploads wait for
// the renderer), and of the draw calls, per frame.
#include "aquarium/AquariumCreatures.h"
#include "aquarium/Creature.h"
#include "aquarium/TankParams.h"
#include "aquarium/TankScene.h"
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

// Frames of the population as it stands; the first seconds are swum before measuring.
void Measure(const char* label, AquariumCreatures& creatures, IDirect3DDevice9* device)
{
    for (int i = 0; i < 300; ++i) {
        g_FrameTimer.runTime += kStep;
        creatures.Update(kStep);
    }
    // The frame alone, with no drawing waiting on the vertex uploads.
    const auto alone = Clock::now();
    constexpr int kAloneFrames = 600;
    for (int i = 0; i < kAloneFrames; ++i) {
        g_FrameTimer.runTime += kStep;
        creatures.Update(kStep);
    }
    const double aloneSeconds = Since(alone) / kAloneFrames;
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    int frames = 0;
    double moveSeconds = 0.0, drawSeconds = 0.0;
    const auto start = Clock::now();
    while (Since(start) < kSecondsPerRun) {
        const auto move = Clock::now();
        g_FrameTimer.frameTime = kStep;
        g_FrameTimer.runTime += kStep;
        creatures.Update(kStep);
        creatures.SortForDrawing();
        creatures.UpdateVisibility();
        moveSeconds += Since(move);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060, 1.f, 0);
        device->BeginScene();
        const auto draw = Clock::now();
        creatures.DrawUpToDepth(CreatureManager::kDrawAll);
        creatures.ResetDrawCursor();
        creatures.food.Draw(false);
        drawSeconds += Since(draw);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        if (++frames % 8 == 0)
            tw::d3d9::ReadBackBuffer(device, pixels, w, h);  // waits for the GL work queued so far
    }
    tw::d3d9::ReadBackBuffer(device, pixels, w, h);
    const double seconds = Since(start);
    std::printf("%-32s %2d creatures: manager frame alone %6.1f us; drawn: %6.1f frames/s, manager frame %7.1f us, "
                "draw calls %7.1f us\n",
                label, creatures.creatures.count, 1e6 * aloneSeconds, frames / seconds, 1e6 * moveSeconds / frames,
                1e6 * drawSeconds / frames);
}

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

    {
        auto* camera = new TankCamera;
        auto* scene = new TankScene;
        auto* creatures = new AquariumCreatures;
        camera->SetViewportRect(RECT{0, 0, LONG(kWidth), LONG(kHeight)});
        if (!scene->LoadTank((std::string(TW_PROGRAM_DIR) + "/Scene/TWTank02").c_str()) || !scene->ocean) {
            std::fprintf(stderr, "no default tank in %s\n", TW_PROGRAM_DIR);
            return 1;
        }
        scene->RefreshAfterLoad();
        camera->SetupForTank(scene->oceanBox, g_TankParams.CameraParams());
        camera->Apply();
        creatures->InitDeviceObjects();
        creatures->RestoreDeviceObjects();
        creatures->Scan();
        creatures->SetTank(scene->ocean, scene->boxes);
        creatures->obstacles.Rebuild(scene->obstacleList);
        creatures->ReloadFromSettings();
        Measure("default population, 1920x1080", *creatures, device);

        // Every slot filled, the species taken in turn; a few pellets drifting for the hungry.
        for (int slot = 0; slot < FishCatalogue::kSlotCapacity; ++slot)
            if (creatures->entries.count > 0 && !creatures->slotCreatures[slot])
                creatures->FishCatalogue::AddFish(creatures->entries[uint32_t(slot % creatures->entries.count)].id);
        creatures->food.Drop(D3DXVECTOR3(0.f, 5.f, 0.f), 20, 1.5f, 0.01f);
        Measure("full tank of slots, 1920x1080", *creatures, device);

        creatures->InvalidateDeviceObjects();
        creatures->DeleteDeviceObjects();
        delete creatures;
        scene->DeleteDeviceObjects();
        delete scene;
        delete camera;
    }
    return 0;
}
