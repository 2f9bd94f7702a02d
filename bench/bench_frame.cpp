// The aquarium's whole frame: the application itself on the headless device with the built content
// (see AquariumSession), at 1920 x 1080 and then at 1280 x 720. Each size warms up, then runs at a fixed
// simulation step of 1/60 s for at least the measuring time (5 s unless a number of seconds is given)
// and prints the frame rate (of the median frame, and of the mean of the slowest tenth), the processor
// time per frame (all threads, and the main thread's part), the time per frame in the simulation, in the
// draws above the layer, in the layer and in Mesa, and the draw calls, calls into the layer and GL state
// changes per frame. The layer's timers run in a second, shorter pass, so that they cost the measured
// frame rate nothing. The last frame of each size is written as build/bench/frame_WxH.png; the last
// line gives the frame rate at 1920 x 1080.
#include "bench/AquariumSession.h"
#include "platform/d3d9/test_hooks.h"
#include "platform/win/test_hooks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numeric>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t kStepNs = 16666667;  // the fixed simulation step, 1/60 s
constexpr int kWarmUpFrames = 120;
constexpr double kBreakdownSeconds = 2.0;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Processor seconds of every thread of the process.
double ProcessSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Processor seconds of the calling thread.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Size {
    int width, height;
};

struct Run {
    std::vector<double> frameSeconds;
    double processSeconds = 0.0;
    double mainThreadSeconds = 0.0;
};

// Frames for at least `seconds` of the wall clock, each one step of the manual clock later.
Run RunFrames(AquariumSession& session, tw::test::ManualClock& clock, double seconds)
{
    Run run;
    const Clock::time_point begin = Clock::now();
    const double process = ProcessSeconds(), thread = ThreadSeconds();
    while (Since(begin) < seconds) {
        clock.Pass(kStepNs);
        const Clock::time_point start = Clock::now();
        session.Frame();
        run.frameSeconds.push_back(Since(start));
    }
    run.processSeconds = ProcessSeconds() - process;
    run.mainThreadSeconds = ThreadSeconds() - thread;
    return run;
}

struct Result {
    int frames = 0;
    double medianFps = 0.0;
    double slowestTenthFps = 0.0;
};

Result Summarise(std::vector<double> times)
{
    Result r;
    r.frames = int(times.size());
    if (times.empty())
        return r;
    std::sort(times.begin(), times.end());
    r.medianFps = 1.0 / times[times.size() / 2];
    const size_t tenth = std::max<size_t>(1, times.size() / 10);
    r.slowestTenthFps = double(tenth) / std::accumulate(times.end() - std::ptrdiff_t(tenth), times.end(), 0.0);
    return r;
}

bool RunSize(AquariumSession& session, tw::test::ManualClock& clock, Size size, double seconds, Result& result)
{
    std::string error;
    if (!session.Resize(size.width, size.height, error)) {
        std::fprintf(stderr, "bench_frame: %s\n", error.c_str());
        return false;
    }
    TimedAquarium& app = session.App();
    for (int i = 0; i < kWarmUpFrames; ++i) {
        clock.Pass(kStepNs);
        session.Frame();
    }
    const double loadBefore = LoadAverage();
    const Run measured = RunFrames(session, clock, seconds);
    result = Summarise(measured.frameSeconds);

    app.parts = {};
    app.layerTimers = true;
    tw::d3d9::ResetLayerCounters();
    const Run timed = RunFrames(session, clock, kBreakdownSeconds);
    app.layerTimers = false;
    const tw::d3d9::LayerCounters layer = tw::d3d9::ReadLayerCounters();

    const double frames = std::max(1, result.frames), timedFrames = std::max<size_t>(1, timed.frameSeconds.size());
    const double ms = 1000.0 / timedFrames;
    // The wait for the finished frame is Mesa's time outside any call into the layer.
    const double draws = (app.parts.render + app.parts.present) * ms;
    const double inLayer = double(layer.layerNs) * 1e-6 / timedFrames, mesa = double(layer.glNs) * 1e-6 / timedFrames;
    const double finish = double(layer.finishNs) * 1e-6 / timedFrames;
    std::printf("%dx%d, %d creatures: %d frames in %.1f s at a step of 1/60 s, load average %.1f\n", size.width,
                size.height, session.CreatureCount(), result.frames, seconds, loadBefore);
    std::printf("  frames/s: median %.1f, slowest tenth %.1f\n", result.medianFps, result.slowestTenthFps);
    std::printf("  processor time per frame: %.1f ms in all threads, %.1f ms of it in the main thread\n",
                measured.processSeconds * 1000.0 / frames, measured.mainThreadSeconds * 1000.0 / frames);
    std::printf("  ms per frame (%.0f frames with the layer's timers): simulation %.2f, draws above the layer %.2f, "
                "layer %.2f, Mesa %.2f (%.2f of it waiting for the finished frame)\n",
                timedFrames, app.parts.simulation * ms, std::max(0.0, draws - inLayer - finish),
                std::max(0.0, inLayer - (mesa - finish)), mesa, finish);
    std::printf("  per frame: %.0f draw calls, %.0f calls into the layer, %.0f GL state changes, %.0f GL uniform "
                "uploads, %.0f GL buffer and texture uploads\n",
                double(layer.drawCalls) / timedFrames, double(layer.layerCalls) / timedFrames,
                double(layer.glStateChanges) / timedFrames, double(layer.glUniformUploads) / timedFrames,
                double(layer.glDataUploads) / timedFrames);
    const std::string png = std::string(TW_BINARY_DIR) + "/bench/frame_" + std::to_string(size.width) + "x" +
                            std::to_string(size.height) + ".png";
    if (session.WriteFrame(png))
        std::printf("  last frame: %s\n", png.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 5.0;
    tw::test::ManualClock clock;
    AquariumSession session;
    std::string error;
    if (!session.Start(error)) {
        std::fprintf(stderr, "bench_frame: %s\n", error.c_str());
        return 1;
    }
    const Size sizes[] = {{1920, 1080}, {1280, 720}};
    Result results[2];
    for (int i = 0; i < 2; ++i)
        if (!RunSize(session, clock, sizes[i], seconds, results[i]))
            return 1;
    const int creatures = session.CreatureCount();
    session.Stop();
    std::printf("bench_frame: 1920x1080, %d creatures: %.1f frames/s\n", creatures, results[0].medianFps);
    return 0;
}
