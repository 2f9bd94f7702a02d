// A device-independent bitmap in one movable global memory block: the 40-byte header, a palette of
// 2^depth entries for depths of 8 or less, then the rows, each padded to 4 bytes. Read from BMP files
// and 32-bit TGA files, and drawn into a DC.
#pragma once

#include "core/Blob.h"
#include "platform/win/windows.h"

#include <cstdint>

class PackedDib {
public:
    // The largest side and the most pixel bytes that a block may have.
    static constexpr int64_t kMaxSide = 32768;
    static constexpr int64_t kMaxImageBytes = int64_t(128) << 20;

    PackedDib() = default;
    PackedDib(int width, int height, int bitsPerPixel);
    virtual ~PackedDib();
    PackedDib(const PackedDib&) = delete;
    PackedDib& operator=(const PackedDib&) = delete;

    void Free();
    // A new zeroed block (height positive for bottom-up rows) in place of the old one; false, keeping
    // the old block, for a depth other than 1, 4, 8, 24 or 32 or sizes beyond the limits.
    bool Allocate(int width, int height, int bitsPerPixel);
    // Takes the block over (freeing the previous one unless it is the same) and copies its sizes.
    void Attach(HGLOBAL block);
    // Gives the block to the caller, who frees it with GlobalFree; the object is left empty.
    HGLOBAL Detach();

    // An uncompressed BMP of 1, 4, 8, 24 or 32 bits from a file (stream mode 2) or a Blob (mode 1).
    // Every size in the file is checked against the limits and the bytes there before anything is
    // allocated. True when this load succeeded; a failed one keeps the image held before.
    bool LoadBmp(const char* path, int streamMode, const Blob* blob);
    // An uncompressed 32-bit true-colour TGA (type 2), stored bottom-up whichever way the file runs.
    bool LoadTga(const char* path, int streamMode, const Blob* blob);

    // The source rectangle (counted from the top; null for the whole image) of the block drawn to the
    // destination, stretched with HALFTONE when the sizes differ. Nothing without a block or destination.
    static void Draw(HDC dc, const RECT* destination, HGLOBAL block, const RECT* source);
    void DrawAt(HDC dc, int x, int y) const;

    // ((width x bits + 31) / 32) x 4.
    static int64_t RowBytes(int64_t width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }
    // Palette entries of a depth: 2^depth up to 8 bits, none above.
    static uint32_t PaletteEntries(int bitsPerPixel) { return bitsPerPixel <= 8 ? 1u << bitsPerPixel : 0; }
    // Where the rows start in a block of that depth.
    static size_t PixelOffset(int bitsPerPixel) { return sizeof(BITMAPINFOHEADER) + 4 * PaletteEntries(bitsPerPixel); }
    // The locked block's header when it is a whole, consistent block (the caller unlocks), else null.
    static BITMAPINFOHEADER* LockBlock(HGLOBAL block);

    int32_t width = 0;
    int32_t height = 0;  // positive: rows stored bottom-up
    int32_t bitsPerPixel = 0;
    HGLOBAL memory = nullptr;
};
