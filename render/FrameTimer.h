// The frame clock: the time since the last accepted frame, smoothed against stalls, and the frame rate
// over windows of at least a second.
#pragma once

#include <cstdint>

class FrameTimer {
public:
    // Reads the performance counter when there is one, else timeGetTime.
    FrameTimer();

    void Start(double framesPerSecond);
    // On resume the smoothing starts again from 1/30 s and a new rate window begins.
    void Pause(bool paused);
    // False (and nothing changes but the interval) when less than minInterval passed since the last
    // accepted frame.
    bool Tick(double minInterval);
    // Seconds on the timer's clock; also kept as the latest reading.
    double Now();

    bool usePerformanceCounter = false;
    double secondsPerCount = 0.001;
    bool paused = false;
    double lastInterval = 0.0;      // raw time since the previous accepted tick
    double frameTime = 0.0;         // smoothed frame time
    double previousTick = 0.0;
    double framesPerSecond = 0.0;
    double rateWindowStart = 0.0;
    double rateWindowLength = 1.0;
    int framesInWindow = 0;
    double latest = 0.0;
    double runTime = 0.0;           // sum of the raw intervals
    double secondMark = 0.0;        // the saver layer's once-a-second mark

private:
    static constexpr double kLongestSmoothedInterval = 0.1;
};

extern FrameTimer g_FrameTimer;
