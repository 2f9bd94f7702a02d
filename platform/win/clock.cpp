/*
 * Answers the performance counter, the millisecond clocks and Sleep from a single clock counted in
 * nanoseconds. CurrentClock returns the clock given to SetClock or, when there is none, the real
 * monotonic one.
 */
#include "platform/win/clock.h"

#include "platform/win/host_clock.h"

#include <ctime>

namespace tw::host {
namespace {
class RealClock : public Clock {
public:
    int64_t Now() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    void Pass(int64_t nanoseconds) override
    {
        if (nanoseconds <= 0)
            return;
        timespec wait{time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000)};
        // nanosleep writes the time still left into wait, so a signal resumes the sleep instead of
        // restarting it.
        while (nanosleep(&wait, &wait) != 0) {
        }
    }
    bool IsManual() const override { return false; }
};

RealClock& Real()
{
    static RealClock clock;
    return clock;
}

Clock* g_clock = nullptr;

}  // namespace

// timeGetTime counts from the layer's first reading of the real clock, as Windows counts from boot.
int64_t Origin()
{
    static int64_t origin = Real().Now();
    return origin;
}

Clock& CurrentClock()
{
    // Fixes the origin at the first use, even while a replacement clock is set.
    Origin();
    return g_clock ? *g_clock : Real();
}

// The clock is not owned: it must outlive its use here, and null brings the real one back.
void SetClock(Clock* clock) { g_clock = clock; }

}  // namespace tw::host

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return FALSE;
    count->QuadPart = tw::host::CurrentClock().Now();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    frequency->QuadPart = 1000000000;
    return TRUE;
}

DWORD timeGetTime()
{
    tw::host::Clock& clock = tw::host::CurrentClock();
    int64_t elapsed = clock.Now();
    if (!clock.IsManual())
        elapsed -= tw::host::Origin();
    // Cutting to 32 bits makes the wrap: 4,294,967,296 ms reads as 0.
    return static_cast<DWORD>(static_cast<uint64_t>(elapsed / 1000000));
}

DWORD GetTickCount() { return timeGetTime(); }

void Sleep(DWORD milliseconds) { tw::host::CurrentClock().Pass(int64_t(milliseconds) * 1000000); }
