// A 64-bit flag word kept as two 32-bit halves, low word first, as the settings records store it.
#pragma once

#include <cstdint>

struct FlagSet64 {
    uint32_t low = 0;
    uint32_t high = 0;

    // Clears every bit of both masks when all of them are already set; otherwise sets them all.
    void Toggle(uint32_t lowMask, uint32_t highMask)
    {
        if ((low & lowMask) == lowMask && (high & highMask) == highMask) {
            low &= ~lowMask;
            high &= ~highMask;
        } else {
            low |= lowMask;
            high |= highMask;
        }
    }

    void Set(uint32_t lowMask, uint32_t highMask, int on)
    {
        if (on) {
            low |= lowMask;
            high |= highMask;
        } else {
            low &= ~lowMask;
            high &= ~highMask;
        }
    }

    uint64_t Value() const { return (uint64_t(high) << 32) | low; }
};

static_assert(sizeof(FlagSet64) == 8);
