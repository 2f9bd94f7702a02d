/*
 * Each Tick reads the clock through Now and either rejects the frame or folds its interval into
 * the smoothed time, the run time and the rate window that Start opened.
 */
#include "render/FrameTimer.h"

#include "platform/win/clock.h"
#include "core/GlobalOrder.h"

#include <algorithm>

FrameTimer g_FrameTimer TW_GLOBAL_RENDER;

FrameTimer::FrameTimer()
{
    LARGE_INTEGER frequency{};
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart != 0) {
        usePerformanceCounter = true;
        secondsPerCount = 1.0 / double(frequency.QuadPart);
    }
}

double FrameTimer::Now()
{
    if (usePerformanceCounter) {
        LARGE_INTEGER count{};
        QueryPerformanceCounter(&count);
        latest = double(count.QuadPart) * secondsPerCount;
    } else {
        latest = double(timeGetTime()) * 0.001;
    }
    return latest;
}

void FrameTimer::Start(double fps)
{
    fps = std::max(fps, 1.0);
    framesPerSecond = fps;
    lastInterval = frameTime = 1.0 / fps;
    previousTick = rateWindowStart = Now();
    framesInWindow = 0;
    rateWindowLength = 1.0;
    runTime = 0.0;
    secondMark = 0.0;
}

void FrameTimer::Pause(bool pause)
{
    // A repeated resume changes nothing; a real one restarts the window, keeping paused time out
    // of the rate.
    if (!pause && paused) {
        // The previous tick stays: the first interval after the pause is long, and the smoothing caps it.
        frameTime = 1.0 / 30.0;
        framesInWindow = 0;
        rateWindowStart = Now();
    }
    paused = pause;
}

bool FrameTimer::Tick(double minInterval)
{
    double now = Now();
    lastInterval = now - previousTick;
    // A rejected tick leaves previousTick alone, so short intervals add up: with a minimum of 10
    // ms, calls at 4 and 8 ms fail and one at 12 ms passes.
    if (lastInterval < minInterval)
        return false;
    // A 2 s stall after 0.02 s frames gives (0.02 + 0.1) / 2 = 0.06 s, while runTime gains the
    // full 2 s.
    frameTime = (frameTime + std::min(lastInterval, kLongestSmoothedInterval)) / 2.0;
    previousTick = now;
    runTime += lastInterval;
    ++framesInWindow;
    if (now - rateWindowStart >= rateWindowLength) {
        framesPerSecond = framesInWindow / (now - rateWindowStart);
        framesInWindow = 0;
        rateWindowStart = now;
    }
    return true;
}
