// An owned byte buffer from the C heap: what stream reads produce.
#pragma once

#include "platform/win/types.h"

struct Blob {
    DWORD size = 0;
    BYTE* data = nullptr;  // from the C heap; null when size is 0 (stream reads always add a NUL)

    Blob() = default;
    ~Blob();
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;

    // Frees the old data and takes a fresh heap copy of size bytes (uninitialised without a source; no
    // NUL added). False, leaving the Blob empty, when memory runs out.
    bool Assign(DWORD newSize, const void* source);
    // Frees the old data and takes ownership of buffer, which came from the C heap.
    void Adopt(DWORD newSize, BYTE* buffer);

    // A new Blob of size bytes followed by one NUL (not counted), as stream reads make them; the bytes
    // are uninitialised. Null when memory runs out.
    static Blob* WithTerminator(DWORD size);
};
