// The encoder of raw DEFLATE streams (RFC 1951: no zlib or gzip wrapper, no checksum), from one memory
// buffer into another in a single call.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/win/types.h"

// The match finder's settings of one level.
struct DeflateConfig {
    WORD goodLength;  // a current match this long quarters the chain limit
    WORD lazyLimit;   // lazy levels: no search for a better match past this; greedy levels: the longest
                      // match whose positions still go into the hash chains
    WORD niceLength;  // a match this long ends the search
    WORD chainLimit;  // the most hash-chain entries looked at per search
};

// Levels 1 to 9, at index level - 1. Levels 1 to 3 match greedily, 4 to 9 lazily.
extern const DeflateConfig g_DeflateConfig[9];
// The level of the latest DeflateBuffer call, as given (1 at start).
extern int g_DeflateLevel;

struct DeflateStream {
    std::unique_ptr<BYTE[]> bytes;
    size_t size = 0;
};

// Encodes length bytes (0 allowed) as a complete raw DEFLATE stream at level, clamped into 1..9. The
// stream is always valid, even where it is not shorter than the input. False only when memory runs out
// or the input is 4 GB or more.
bool DeflateRaw(const BYTE* source, size_t length, int level, DeflateStream& out);

// Encodes sourceLength bytes at level and returns the length of the result, which replaces *output (the
// old buffer is deleted first) as a new BYTE[] of exactly that length that the caller frees with delete[].
// A result that would not be shorter than the source is the source bytes themselves, with the source's
// length: that equality is how packed blocks tell raw data from compressed. 0, with *output untouched,
// for a null or empty source or when memory runs out.
DWORD DeflateBuffer(const BYTE* source, DWORD sourceLength, BYTE** output, int level);
