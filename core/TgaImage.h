// A TGA image as DataStream::ReadTga reads it: the 18-byte header field by field, the palette, and the
// pixel bytes as stored (run-length decoding and row order are the caller's).
#pragma once

#include <cstdlib>

#include "platform/win/types.h"

struct TgaImage {
    BYTE idLength = 0;
    BYTE colourMapType = 0;
    BYTE imageType = 0;
    WORD colourMapFirst = 0;
    WORD colourMapLength = 0;
    BYTE colourMapEntryBits = 0;
    WORD xOrigin = 0;
    WORD yOrigin = 0;
    WORD width = 0;
    WORD height = 0;
    BYTE pixelDepth = 0;
    BYTE descriptor = 0;
    DWORD pixelByteCount = 0;
    BYTE* pixels = nullptr;   // C heap
    WORD paletteByteCount = 0;
    BYTE* palette = nullptr;  // C heap; null without a colour map

    TgaImage() = default;
    ~TgaImage()
    {
        std::free(pixels);
        std::free(palette);
    }
    TgaImage(const TgaImage&) = delete;
    TgaImage& operator=(const TgaImage&) = delete;
};

constexpr int kTgaHeaderSize = 18;
