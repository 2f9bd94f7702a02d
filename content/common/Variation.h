// Deterministic variation for the makers: hashes of integers, so that every plant, rock and texel
// varies the same way in every build and in any order of making.
#pragma once

#include <cstdint>

uint32_t HashBits(uint32_t a, uint32_t b = 0, uint32_t c = 0);
// 0..1 (1 excluded).
double HashUnit(uint32_t a, uint32_t b = 0, uint32_t c = 0);
// -1..1.
double HashSigned(uint32_t a, uint32_t b = 0, uint32_t c = 0);
