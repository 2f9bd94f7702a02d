// Hooks for tests: a clock that moves only when told, and message boxes answered by the test.
#pragma once

#include "platform/win/host_clock.h"
#include "platform/win/types.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tw::test {

// Time stands still until Advance, Sleep or a wait for a timer moves it; installed for its lifetime.
class ManualClock : public tw::host::Clock {
public:
    explicit ManualClock(int64_t startNs = 1000000000) : now_(startNs) { tw::host::SetClock(this); }
    ~ManualClock() override { tw::host::SetClock(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    int64_t Now() override { return now_; }
    void Pass(int64_t nanoseconds) override
    {
        if (nanoseconds > 0)
            now_ += nanoseconds;
    }
    bool IsManual() const override { return true; }
    void AdvanceMs(int64_t milliseconds) { Pass(milliseconds * 1000000); }
    double Seconds() const { return double(now_) * 1e-9; }

private:
    int64_t now_;
};

struct MessageBoxCall {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
// Answers every MessageBoxA instead of a person; an empty hook shows real boxes again.
using MessageBoxHook = std::function<int(const MessageBoxCall&)>;
void SetMessageBoxHook(MessageBoxHook hook);

// The session is about to sleep: WM_POWERBROADCAST (PBT_APMSUSPEND) is posted to every top-level window.
void SimulateSuspend();

}  // namespace tw::test
