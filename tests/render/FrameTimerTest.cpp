// The frame timer against a manual clock.
#include "render/FrameTimer.h"

#include "platform/win/test_hooks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// One entry in a script: the clock moves by advanceMs, the action runs, then the expected values
// that are not negative are compared.
struct Step {
    enum Kind { Tick, Pause, Resume } kind;
    int advanceMs;         // before the step
    // Pause and Resume fill this in but it is not read for them.
    bool accepted;         // for Tick: whether the frame counted
    double frameTime;      // smoothed frame time after the step (seconds); < 0: not checked
    double framesPerSecond;  // < 0: not checked
};

struct Case {
    const char* name;
    double startFps;
    double minInterval;
    std::vector<Step> steps;
};

TEST(FrameTimer, SmoothsCapsStallsRestartsAfterPauseAndCountsOverWholeSeconds)
{
    const double third = 1.0 / 30.0;
    // Each counted tick averages the old frame time with the new interval, capped at 0.1 s, so the
    // distance to a steady interval halves every time: after ten ticks 1/1024 of it is left. A
    // refused tick does not restart the interval, so 10 ms refused plus 10 ms more counts as 20
    // ms. In the rate case four ticks reach 999 ms and leave 30 standing; the fifth completes 1000
    // ms and gives 5. After the resume, three ticks fill the new second, hence 3.
    const Case cases[] = {
        {"a stall enters the smoothing as at most 0.1 s",
         30, 0, {{Step::Tick, 2000, true, (third + 0.1) / 2, -1}}},
        {"ten stalled frames converge on 0.1 s",
         30, 0,
         {{Step::Tick, 500, true, -1, -1}, {Step::Tick, 500, true, -1, -1}, {Step::Tick, 500, true, -1, -1},
          {Step::Tick, 500, true, -1, -1}, {Step::Tick, 500, true, -1, -1}, {Step::Tick, 500, true, -1, -1},
          {Step::Tick, 500, true, -1, -1}, {Step::Tick, 500, true, -1, -1}, {Step::Tick, 500, true, -1, -1},
          {Step::Tick, 500, true, 0.1 - (0.1 - third) / 1024, -1}}},
        {"steady frames converge on their interval",
         10, 0,
         {{Step::Tick, 20, true, (0.1 + 0.02) / 2, -1}, {Step::Tick, 20, true, (0.06 + 0.02) / 2, -1},
          {Step::Tick, 20, true, (0.04 + 0.02) / 2, -1}}},
        {"frames closer than the minimum interval do not count",
         30, 0.015,
         {{Step::Tick, 10, false, third, -1}, {Step::Tick, 10, true, (third + 0.02) / 2, -1}}},
        {"the rate is computed only after a whole second",
         30, 0,
         {{Step::Tick, 250, true, -1, 30}, {Step::Tick, 250, true, -1, 30}, {Step::Tick, 250, true, -1, 30},
          {Step::Tick, 249, true, -1, 30}, {Step::Tick, 1, true, -1, 5}}},
        {"a resume starts from 1/30 s and a new rate window; the long first interval is capped",
         60, 0,
         {{Step::Tick, 16, true, -1, -1}, {Step::Pause, 0, true, -1, -1}, {Step::Resume, 4984, true, third, -1},
          {Step::Tick, 0, true, (third + 0.1) / 2, -1}, {Step::Tick, 999, true, -1, -1},
          {Step::Tick, 1, true, -1, 3}}},
    };
    for (const Case& c : cases) {
        // A fresh clock and timer keep one case's smoothing and rate window out of the next. The
        // clock is declared first and so outlives the timer.
        tw::test::ManualClock clock;
        FrameTimer timer;
        timer.Start(c.startFps);
        int index = 0;
        for (const Step& step : c.steps) {
            // Time moves before the action, so a tick sees the interval listed in its own step.
            clock.AdvanceMs(step.advanceMs);
            switch (step.kind) {
            case Step::Tick:
                EXPECT_EQ(timer.Tick(c.minInterval), step.accepted) << c.name << ", step " << index;
                break;
            case Step::Pause:
                timer.Pause(true);
                break;
            case Step::Resume:
                timer.Pause(false);
                break;
            }
            // An expected value below zero would fail against any real frame time, so it serves as
            // the mark for "skip".
            if (step.frameTime >= 0) {
                EXPECT_NEAR(timer.frameTime, step.frameTime, 1e-9) << c.name << ", step " << index;
            }
            if (step.framesPerSecond >= 0) {
                EXPECT_NEAR(timer.framesPerSecond, step.framesPerSecond, 1e-9) << c.name << ", step " << index;
            }
            ++index;
        }
    }
}

TEST(FrameTimer, StartRaisesRatesBelowOne)
{
    tw::test::ManualClock clock;
    FrameTimer timer;
    // Unraised, 0.25 frames per second would mean a frame time of 4 s; both values are expected at
    // 1 instead.
    timer.Start(0.25);
    EXPECT_EQ(timer.framesPerSecond, 1.0);
    EXPECT_EQ(timer.frameTime, 1.0);
    EXPECT_TRUE(timer.usePerformanceCounter);
}
}  // namespace
