/*
 * Runs the whole aquarium in a private temporary folder, with fixed settings and a fixed random
 * seed, so that frames can be timed under the same conditions. Start writes the settings, launches
 * the application and stops its render timer; after that each call of Frame renders one frame,
 * with TimedAquarium adding up the time of its simulation, render and present steps. Stop closes
 * the window and drops the application, and both Start and the destructor call it first.
 */
#include "bench/AquariumSession.h"

#include "aquarium/CreatureManager.h"
#include "core/UserSettings.h"
#include "platform/d3d9/test_hooks.h"
#include "platform/win/process.h"
#include "platform/win/test_hooks.h"
#include "platform/win/windows.h"

#include "ImageWriters.h"

#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Species and how many of each: both tidewren kinds, two schools, four solitary fish and the long fish.
struct Population {
    int32_t id;
    int count;
};
constexpr Population kPopulation[] = {{10103, 4}, {10109, 4}, {10403, 16}, {10404, 16}, {10201, 6},
                                      {10202, 6}, {10301, 6}, {10501, 6}};
// Keeps the table and the published creature count in step: 4 + 4 + 16 + 16 + 6 + 6 + 6 + 6 = 64.
static_assert([] {
    int sum = 0;
    for (const Population& p : kPopulation)
        sum += p.count;
    return sum;
}() == AquariumSession::kCreatures);

bool SaveSettings(const std::string& home)
{
    const std::string folder = home + "/Marelune Tidewren Demo";
    // The results are not looked at: a folder that exists already is fine, and one that cannot be
    // made shows up as a failed Save.
    mkdir(home.c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    UserSettings saved;
    saved.SetDefaults(1024, 768);
    saved.flags.Set(UserFlag::Windowed, 0, 1);
    // The same tank, the same creatures and no frame-rate cap for the whole measurement.
    saved.flags.low &= ~(UserFlag::TankCycleSequential | UserFlag::TankCycleRandom | UserFlag::FishChangeTimed |
                         UserFlag::FishChangeWithTank | UserFlag::AutoFollow | UserFlag::VSync);
    saved.windowLeft = 0;
    saved.windowTop = 0;
    // Slots fill without gaps in table order: the first species takes 0 to 3, the second 4 to 7,
    // the third 8 to 23.
    int slot = 0;
    for (const Population& p : kPopulation)
        for (int i = 0; i < p.count; ++i)
            saved.fishSlots[slot++] = p.id;
    // The constructor made this record the current one.
    g_Settings = &g_UserSettings;
    return saved.Save((folder + "/UserSet").c_str());
}

}  // namespace

float TimedAquarium::FrameMove()
{
    const Clock::time_point start = Clock::now();
    const float dt = AquariumApp::FrameMove();
    parts.simulation += Since(start);
    return dt;
}

HRESULT TimedAquarium::Render()
{
    // Layer timing stays on from here until the end of Present, which leaves the simulation
    // outside it.
    tw::d3d9::SetLayerTiming(layerTimers);
    const Clock::time_point start = Clock::now();
    const HRESULT hr = AquariumApp::Render();
    parts.render += Since(start);
    return hr;
}

HRESULT TimedAquarium::Present()
{
    const Clock::time_point start = Clock::now();
    const HRESULT hr = AquariumApp::Present();
    // Called before the clock is read, so the time it takes counts as part of the present step.
    if (m_device)
        tw::d3d9::FinishFrame(m_device);
    parts.present += Since(start);
    tw::d3d9::SetLayerTiming(false);
    ++presented;
    return hr;
}

AquariumSession::AquariumSession()
{
    // mkdtemp replaces the six X characters in place. If it fails, m_folder stays empty and Start
    // refuses to run.
    char folder[] = "/tmp/tidewren-bench-XXXXXX";
    if (mkdtemp(folder))
        m_folder = folder;
    // A final 0 keeps a driver the caller has already chosen; the 1 on the folders below always
    // replaces, so that the user's own settings are not touched.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("HOME", (m_folder + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    // Nobody is there to press a button, so each box is written to stderr and answered with OK.
    tw::test::SetMessageBoxHook([](const tw::test::MessageBoxCall& call) {
        std::fprintf(stderr, "message box: %s: %s\n", call.caption.c_str(), call.text.c_str());
        return IDOK;
    });
}

AquariumSession::~AquariumSession()
{
    // The application must be gone before the hook and the folder are, since closing it may still
    // use either.
    Stop();
    tw::test::SetMessageBoxHook(nullptr);
    if (!m_folder.empty()) {
        // The overload with an error code reports failure without throwing, which matters in a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

bool AquariumSession::Start(std::string& error)
{
    Stop();
    if (m_folder.empty() || !SaveSettings(m_folder + "/home")) {
        error = "no private folder for the settings";
        return false;
    }
    // The program folder is where the program is; the benchmark stands in for it there.
    SetCurrentDirectoryA(TW_PROGRAM_DIR);
    // The argument array points into these two strings, so they have to stay alive while it is in
    // use.
    std::string program = std::string(TW_PROGRAM_DIR) + "/Tidewren.scr", mode = "/S";
    char* words[] = {program.data(), mode.data(), nullptr};
    tw::host::SetCommandLine(2, words);
    // Seeded before the application is built, so its start-up draws from rand repeat from run to
    // run.
    srand(1);
    m_app = std::make_unique<TimedAquarium>();
    if (!m_app->Start(nullptr) || !m_app->Device()) {
        error = "the application did not start: " + m_app->DescribeStartup();
        return false;
    }
    // The device is ready: the content starts with the tank. The benchmark runs the frames itself.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
    // From here on, frames come only from Frame, and no timer tick slips an extra one into the
    // measurement.
    m_app->KillRenderTimer();
    if (!m_app->IsTankLoaded()) {
        error = "the default tank did not load from " + std::string(TW_PROGRAM_DIR);
        return false;
    }
    return true;
}

bool AquariumSession::Resize(int width, int height, std::string& error)
{
    HWND window = m_app ? m_app->MainWindow() : nullptr;
    if (!window) {
        error = "no window";
        return false;
    }
    // As a user drags the frame: the device follows the new size when the drag ends.
    RECT outer{0, 0, width, height};
    // Grows the wanted client area by the window's borders. Left and top can turn negative, so the
    // outer size is the difference of the edges, not right and bottom alone.
    AdjustWindowRectEx(&outer, DWORD(GetWindowLongA(window, GWL_STYLE)), FALSE, 0);
    SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
    m_app->KillRenderTimer();
    int w = 0, h = 0;
    FrameSize(w, h);
    // Compares the back buffer itself, not the window, since a device that failed to follow would
    // leave the measurement at the wrong size.
    if (w != width || h != height) {
        error = "the back buffer is " + std::to_string(w) + "x" + std::to_string(h) + ", not " +
                std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    return true;
}

void AquariumSession::Frame()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
    // Relies on an earlier successful Start; m_app is not tested here.
    m_app->Render3DEnvironment();
}

void AquariumSession::Stop()
{
    if (!m_app)
        return;
    // The window closes while the application object still exists to handle the message. The class
    // is unregistered after that, because Windows refuses while a window of it remains, and a
    // later Start can then register it anew.
    if (m_app->MainWindow())
        SendMessageA(m_app->MainWindow(), WM_CLOSE, 0, 0);
    UnregisterClassA("Marelune Tidewren Class", nullptr);
    m_app.reset();
}

int AquariumSession::CreatureCount() const { return g_CreatureManager ? int(g_CreatureManager->creatures.count) : 0; }

void AquariumSession::FrameSize(int& width, int& height) const
{
    UINT w = 0, h = 0;
    if (m_app && m_app->Device()) {
        IDirect3DSurface9* back = nullptr;
        // GetBackBuffer adds a reference; keeping it would make a later device reset fail. With no
        // device or no surface the size stays 0 by 0.
        if (SUCCEEDED(m_app->Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
            D3DSURFACE_DESC desc{};
            back->GetDesc(&desc);
            back->Release();
            w = desc.Width, h = desc.Height;
        }
    }
    width = int(w), height = int(h);
}

bool AquariumSession::WriteFrame(const std::string& path) const
{
    std::vector<uint32_t> pixels;
    UINT width = 0, height = 0;
    if (!m_app || !m_app->Device() || !tw::d3d9::ReadBackBuffer(m_app->Device(), pixels, width, height))
        return false;
    const std::string png = WritePng(pixels, int(width), int(height), PNG_COLOR_TYPE_RGB, 8);
    // Makes missing parent folders first, because opening the stream creates only the file.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(png.data(), std::streamsize(png.size()));
    return bool(out);
}

uint64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    // The first two fields are the total and resident sizes in pages. With 4096-byte pages, 25600
    // resident pages make 104857600 bytes; a failed read gives 0.
    statm >> size >> resident;
    return resident * uint64_t(sysconf(_SC_PAGESIZE));
}

double LoadAverage()
{
    double load = 0.0;
    // getloadavg returns how many samples it filled in, so anything but 1 means there is no
    // figure.
    return getloadavg(&load, 1) == 1 ? load : 0.0;
}
