#include "platform/win/crt.h"

#include <cstdint>

namespace {
uint32_t g_randState = 1;
}

extern "C" int rand(void) noexcept
{
    g_randState = g_randState * 214013u + 2531011u;
    return static_cast<int>((g_randState >> 16) & 0x7FFF);
}

extern "C" void srand(unsigned int seed) noexcept { g_randState = seed; }
