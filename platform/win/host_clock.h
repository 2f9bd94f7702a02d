// Inside the layer only: the clock that every time service reads, and how a wait passes under it.
#pragma once

#include <cstdint>

namespace tw::host {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic nanoseconds.
    virtual int64_t Now() = 0;
    // Lets the given time pass: the real clock sleeps, a manual clock advances.
    virtual void Pass(int64_t nanoseconds) = 0;
    // A manual clock never moves while the process waits for input, so waits for a deadline advance it.
    virtual bool IsManual() const = 0;
};

Clock& CurrentClock();
// The real clock's reading at the layer's first use.
int64_t Origin();
// Null restores the real clock.
void SetClock(Clock* clock);

}  // namespace tw::host
