/*
 * Scrambles three integers into 32 mixed bits and scales the top 24 into a double below 1, so that
 * equal inputs give equal values in any call order.
 */
#include "content/common/Variation.h"

namespace {

uint32_t Mix32(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

}  // namespace

uint32_t HashBits(uint32_t a, uint32_t b, uint32_t c)
{
    return Mix32(a * 0x9E3779B9u ^ Mix32(b + 0x632BE5ABu) ^ Mix32(c * 0x85EBCA6Bu + 1));
}

double HashUnit(uint32_t a, uint32_t b, uint32_t c) { return double(HashBits(a, b, c) >> 8) / double(1u << 24); }

double HashSigned(uint32_t a, uint32_t b, uint32_t c) { return 2 * HashUnit(a, b, c) - 1; }
