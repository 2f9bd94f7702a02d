// Start-up and memory: the time from the start of a process to the first presented frame of the
// default tank, and the resident memory after 10 seconds and after 5 minutes of simulated running with
// 64 creatures at 1920 x 1080. The benchmark starts itself again as that process, so that loading the
// program, its libraries and the content is all counted; the simulated minutes step the simulation at
// 1/60 s and draw and present one frame in every 60.
#include "bench/AquariumSession.h"
#include "platform/win/host_clock.h"
#include "platform/win/test_hooks.h"
#include "render/FrameTimer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int64_t kStepNs = 16666667;  // 1/60 s
constexpr int kStepsPerDrawnFrame = 60;

int64_t MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double Megabytes(uint64_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

// Simulated running up to `seconds` of the manual clock since its start.
void RunFor(AquariumSession& session, tw::test::ManualClock& clock, int64_t startNs, double seconds, int& steps)
{
    while (double(clock.Now() - startNs) * 1e-9 < seconds) {
        clock.Pass(kStepNs);
        if (++steps % kStepsPerDrawnFrame == 0) {
            session.Frame();
        } else {
            g_FrameTimer.Tick(0);
            session.App().FrameMove();
        }
    }
}

// The process that is measured; startNs is the monotonic clock just before it was started.
int Measured(int64_t startNs)
{
    AquariumSession session;
    std::string error;
    if (!session.Start(error)) {
        std::fprintf(stderr, "bench_startup: %s\n", error.c_str());
        return 1;
    }
    while (session.App().presented == 0)
        session.Frame();
    const double firstFrame = double(MonotonicNs() - startNs) * 1e-9;
    const uint64_t atFirstFrame = ResidentBytes();
    if (!session.Resize(1920, 1080, error)) {
        std::fprintf(stderr, "bench_startup: %s\n", error.c_str());
        return 1;
    }
    tw::test::ManualClock clock(tw::host::CurrentClock().Now());
    const int64_t simulationStart = clock.Now();
    int steps = 0;
    RunFor(session, clock, simulationStart, 10.0, steps);
    const uint64_t after10s = ResidentBytes();
    RunFor(session, clock, simulationStart, 300.0, steps);
    const uint64_t after5min = ResidentBytes();
    std::printf("first frame of the default tank %.3f s after the process started (resident memory then %.1f MB)\n",
                firstFrame, Megabytes(atFirstFrame));
    std::printf("%d creatures at 1920x1080: resident memory %.1f MB after 10 s of simulated running, %.1f MB after "
                "5 minutes (%+.1f MB)\n",
                session.CreatureCount(), Megabytes(after10s), Megabytes(after5min),
                Megabytes(after5min) - Megabytes(after10s));
    session.Stop();
    std::printf("bench_startup: first frame %.3f s, %.1f MB after 5 minutes\n", firstFrame, Megabytes(after5min));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--measured") == 0)
        return Measured(std::strtoll(argv[2], nullptr, 10));
    std::printf("bench_startup: load average %.1f\n", LoadAverage());
    std::fflush(stdout);
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        std::fprintf(stderr, "bench_startup: cannot find its own program\n");
        return 1;
    }
    std::string flag = "--measured", start = std::to_string(MonotonicNs());
    char* words[] = {self, flag.data(), start.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self, nullptr, nullptr, words, environ) != 0) {
        std::fprintf(stderr, "bench_startup: cannot start the measured process\n");
        return 1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
