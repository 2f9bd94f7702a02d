// The C run-time pieces the system relies on beyond the standard library.
#pragma once

// The program's own generator: the classic 15-bit linear congruential generator
// (x = x * 214013 + 2531011; result (x >> 16) & 0x7FFF), seeded with 1 until srand. These definitions
// replace the C library's rand and srand for the whole program, so every caller gets this sequence.
extern "C" int rand(void) noexcept;
extern "C" void srand(unsigned int seed) noexcept;
