// BMP and TGA files as bytes, built field by field so that tests can make good files and every kind of
// broken one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BmpSpec {
    int width = 2;
    int height = 2;  // negative: rows stored top-down
    int bits = 24;
    uint32_t headerSize = 40;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> palette = {};  // written as given (0x00RRGGBB), before the rows
    uint32_t gap = 0;               // bytes between the palette and the rows
    int64_t pixelOffset = -1;       // the header's offset field; -1 for where the rows really start
    std::string type = "BM";
    // The rows as stored, each padded to 4 bytes; empty for rows whose pixel (x, y from the top) is
    // PixelValue (x, y).
    std::string rows = {};
    int64_t cut = 0;  // bytes taken off the end
};

// 0x00RRGGBB of pixel (x, y), counted from the top: distinct for every pixel of a small image.
uint32_t PixelValue(int x, int y);
std::string BmpFile(const BmpSpec& spec);

struct TgaSpec {
    int width = 2;
    int height = 2;
    int type = 2;
    int bits = 32;
    bool topOrigin = false;
    // 0xAARRGGBB of pixel (x, y) counted from the top.
    uint32_t (*pixel)(int x, int y) = nullptr;
    int64_t cut = 0;
};

std::string TgaFile(const TgaSpec& spec);
