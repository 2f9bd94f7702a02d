// Test fixtures: image files written byte by byte (BMP, TGA, DDS) or with libpng and libjpeg, from
// working pixels (0xAARRGGBB, rows top-down).
#pragma once

#include "platform/d3d9/types.h"

#include <cstdint>
#include <string>
#include <vector>

using Pixels = std::vector<uint32_t>;
using Bytes = std::string;

// bpp 1, 4 or 8 store the pixels through a palette of their distinct colours (at most 2^bpp of them);
// 16 stores X1R5G5B5; 24 and 32 store the colour (32 with the alpha byte, which readers ignore).
Bytes WriteBmp(const Pixels& pixels, int width, int height, int bpp, bool topDown);

enum class TgaKind { Mapped, TrueColour, Grey };
// bits: 16 (A1R5G5B5, alpha bit when alphaBits is 1), 24 or 32 for true colour; 8 for grey and
// colour-mapped (a map of 24-bit entries, or 32-bit with alphaBits 8).
Bytes WriteTga(const Pixels& pixels, int width, int height, TgaKind kind, int bits, int alphaBits, bool rle,
               bool topDown, bool rightToLeft);

// colourType: PNG_COLOR_TYPE_* of libpng; bitDepth 8 or 16 (palette: 8).
Bytes WritePng(const Pixels& pixels, int width, int height, int colourType, int bitDepth);

enum class JpegColour { Rgb, Grey, Cmyk };
Bytes WriteJpeg(const Pixels& pixels, int width, int height, int quality, JpegColour colour);

// A DDS of the given levels, each already in the stored format; mipCount is written to the header.
Bytes WriteDds(D3DFORMAT format, int width, int height, const std::vector<Bytes>& levels, int mipCount);

// A square DDS of `levels` levels from side x side down, each level one colour of its own (pure 5-6-5
// colours, so that DXT1 holds them exactly; up to eight levels); the colours come back in `colours`.
// Formats: X8R8G8B8, A8R8G8B8 or DXT1.
Bytes WriteColouredDdsChain(D3DFORMAT format, UINT side, UINT levels, std::vector<uint32_t>& colours);

// Deterministic test pictures: a pattern of at most colourCount distinct colours (alpha 0xFF unless
// withAlpha), and a smooth gradient for lossy formats.
Pixels PatternPixels(int width, int height, int colourCount, bool withAlpha);
Pixels GradientPixels(int width, int height);
