// The soak: the application on the headless device with the default tank and 64 creatures at
// 1920 x 1080, running on the real clock for the given number of seconds (300 unless given), with the
// device lost and reset every minute. It prints the resident memory every 10 seconds and, at the end,
// how much it grew over the second half of the run: memory stays flat when that is near zero.
#include "bench/AquariumSession.h"
#include "platform/d3d9/test_hooks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kReportSeconds = 10.0;
constexpr double kLossSeconds = 60.0;
// Growth over the second half that still counts as flat: allocator and driver pools settling.
constexpr double kFlatMegabytes = 4.0;

double Megabytes(uint64_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(10.0, std::atof(argv[1])) : 300.0;
    std::printf("bench_soak: %.0f s, load average %.1f\n", seconds, LoadAverage());
    AquariumSession session;
    std::string error;
    if (!session.Start(error) || !session.Resize(1920, 1080, error)) {
        std::fprintf(stderr, "bench_soak: %s\n", error.c_str());
        return 1;
    }
    struct Sample {
        double at;
        double megabytes;
    };
    std::vector<Sample> samples;
    const Clock::time_point begin = Clock::now();
    double nextReport = 0.0, nextLoss = kLossSeconds;
    int losses = 0, lastPresented = 0;
    for (;;) {
        const double now = std::chrono::duration<double>(Clock::now() - begin).count();
        if (now >= nextReport) {
            const int frames = session.App().presented - lastPresented;
            lastPresented = session.App().presented;
            samples.push_back({now, Megabytes(ResidentBytes())});
            std::printf("%6.0f s  %7.1f MB  %3d creatures  %5.1f frames/s  %d device losses\n", now,
                        samples.back().megabytes, session.CreatureCount(),
                        samples.size() > 1 ? frames / kReportSeconds : 0.0, losses);
            std::fflush(stdout);
            nextReport += kReportSeconds;
        }
        if (now >= seconds)
            break;
        if (now >= nextLoss) {
            tw::d3d9::ForceDeviceLost(session.App().Device());
            ++losses;
            nextLoss += kLossSeconds;
        }
        session.Frame();
    }
    samples.push_back({std::chrono::duration<double>(Clock::now() - begin).count(), Megabytes(ResidentBytes())});
    const Sample& last = samples.back();
    const auto middle = std::find_if(samples.begin(), samples.end(), [&](const Sample& s) { return s.at >= last.at / 2; });
    const double growth = last.megabytes - middle->megabytes;
    double peak = 0.0;
    for (const Sample& s : samples)
        peak = std::max(peak, s.megabytes);
    session.Stop();
    std::printf("bench_soak: %.0f s, %d device losses, resident memory %.1f MB at the end, %.1f MB at most, %+.1f MB "
                "over the second half: %s\n",
                last.at, losses, last.megabytes, peak, growth, growth <= kFlatMegabytes ? "flat" : "growing");
    return growth <= kFlatMegabytes ? 0 : 1;
}
