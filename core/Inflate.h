// The decoder of raw DEFLATE streams (RFC 1951: no zlib or gzip wrapper, no checksum), from one memory
// buffer into another in a single call.
#pragma once

#include <cstddef>

#include "platform/win/types.h"

enum class InflateResult {
    Ok,           // the final block was decoded
    BadArgument,  // a null or empty buffer
    Truncated,    // the stream ends before its final block does
    BadData,      // a malformed block, code set, symbol or distance
    OutputFull,   // the output would not fit the destination
};

// Decodes the stream at source into destination, which holds capacity bytes; on Ok, *produced is the
// number of bytes written. Works on local state only, so calls may overlap.
InflateResult InflateRaw(const BYTE* source, size_t sourceLength, BYTE* destination, size_t capacity, size_t* produced);

// 1 when the stream decodes to exactly destinationLength bytes; 0 for a null or empty argument, a bad or
// truncated stream, or output of any other size (the caller knows the size and relies on it).
int InflateBuffer(const BYTE* source, DWORD sourceLength, BYTE* destination, DWORD destinationLength);
