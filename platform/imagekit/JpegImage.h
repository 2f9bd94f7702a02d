// The image kit: JPEG photos decoded over libjpeg into 24-bit rows (bytes B, G, R; each row padded to
// 4 bytes), reduced by the decoder itself at 1/2, 1/4 or 1/8 so that a large photo never exists at
// full size. Greyscale and CMYK photos are converted to colour.
#pragma once

#include "platform/win/types.h"

#include <cstddef>
#include <vector>

class JpegImage {
public:
    // Reads the header only; no pixel data is decoded.
    static bool ReadSize(const char* path, UINT* width, UINT* height);
    static bool ReadSizeFromMemory(const BYTE* data, size_t size, UINT* width, UINT* height);

    // The decoder's divisor for a wanted reduction: 8 from 8 on, else 4 from 4, else 2 from 2, else 1.
    static UINT ScaleDivisor(UINT reduction);

    // Decodes at ScaleDivisor(reduction); rows run top-down, or bottom-up as a DIB has them. A file that
    // cannot be read, is not a JPEG, is truncated or too large leaves the image empty and returns false.
    bool Decode(const char* path, UINT reduction, bool bottomUp);
    bool DecodeFromMemory(const BYTE* data, size_t size, UINT reduction, bool bottomUp);

    UINT Width() const { return m_width; }
    UINT Height() const { return m_height; }
    UINT Pitch() const { return m_pitch; }
    const BYTE* Bits() const { return m_bits.empty() ? nullptr : m_bits.data(); }

private:
    bool DecodeInto(const BYTE* data, size_t size, UINT divisor, bool bottomUp);

    UINT m_width = 0;
    UINT m_height = 0;
    UINT m_pitch = 0;
    std::vector<BYTE> m_bits;
};
