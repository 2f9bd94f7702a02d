// Inside the layer: the measurement of its own cost for the benchmarks (see LayerCounters). Off, it
// costs a load and a branch per call into the layer and nothing per GL call.
#pragma once

#include "platform/d3d9/test_hooks.h"

#include <cstdint>

namespace tw::d3d9 {

struct LayerProfile {
    bool on = false;
    int depth = 0;  // calls into the layer on the stack; only the outermost is timed
    LayerCounters counters{};
};
extern LayerProfile g_layerProfile;

uint64_t ProfileNowNs();

// Opens each call into the layer from above: the device, its resources and state blocks, the effects.
class LayerCall {
public:
    LayerCall()
    {
        if (g_layerProfile.on && g_layerProfile.depth++ == 0) {
            timed_ = true;
            start_ = ProfileNowNs();
        }
    }
    // Nested calls leave the depth raised; the outermost call sets it back.
    ~LayerCall()
    {
        if (!timed_)
            return;
        g_layerProfile.depth = 0;
        g_layerProfile.counters.layerNs += ProfileNowNs() - start_;
        ++g_layerProfile.counters.layerCalls;
    }
    LayerCall(const LayerCall&) = delete;
    LayerCall& operator=(const LayerCall&) = delete;

private:
    bool timed_ = false;
    uint64_t start_ = 0;
};

// Times a call into Mesa that does not go through epoxy (the window system's swap and make-current).
class HostGlCall {
public:
    HostGlCall() : timed_(g_layerProfile.on), start_(timed_ ? ProfileNowNs() : 0) {}
    ~HostGlCall();
    HostGlCall(const HostGlCall&) = delete;
    HostGlCall& operator=(const HostGlCall&) = delete;

private:
    bool timed_;
    uint64_t start_;
};

}  // namespace tw::d3d9
