#include "platform/win/crt.h"

#include <cstdint>

#include <malloc.h>

namespace {
uint32_t g_randState = 1;

// A screen saver runs for hours and loads tank after tank: the heap gives large blocks and the free
// space at its top back to the system when they are freed, instead of keeping them for later. Left
// to itself, glibc raises its thresholds as large blocks come and go, and then keeps them.
[[maybe_unused]] const bool g_heapGivesBack = [] {
    constexpr int kThreshold = 128 * 1024;
    return mallopt(M_MMAP_THRESHOLD, kThreshold) == 1 && mallopt(M_TRIM_THRESHOLD, kThreshold) == 1;
}();
}  // namespace

extern "C" int rand(void) noexcept
{
    g_randState = g_randState * 214013u + 2531011u;
    return static_cast<int>((g_randState >> 16) & 0x7FFF);
}

extern "C" void srand(unsigned int seed) noexcept { g_randState = seed; }
