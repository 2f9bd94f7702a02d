// Time: the performance counter, the millisecond clocks and Sleep. All of them read one clock, which
// tests replace with a manual one (test_hooks.h), so that timers and frame pacing run without real time.
#pragma once

#include "platform/win/types.h"

// Nanoseconds: the frequency is 1,000,000,000 counts per second. Both always succeed.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// Milliseconds since the layer first read the clock, wrapping at 2^32 as on Windows.
DWORD timeGetTime();
DWORD GetTickCount();
// With a manual clock this advances the clock instead of waiting.
void Sleep(DWORD milliseconds);
