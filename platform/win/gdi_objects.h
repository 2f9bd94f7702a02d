// Inside the layer only: the objects behind GDI handles. A DC draws into the pixel plane of the bitmap
// selected into it; a plane can also lie over memory the layer owns elsewhere (a Direct3D surface), so a
// DC over such memory is a DC with a bitmap that does not own its pixels. Fonts, pens and brushes join
// as further Object kinds and as DC state.
#pragma once

#include "platform/win/gdi.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tw::gdi {

// The largest side and the most bytes of pixels that any bitmap or DIB may have.
constexpr int64_t kMaxSide = 32768;
constexpr int64_t kMaxPixelBytes = int64_t(256) << 20;
// The largest rectangle side that a stretch maps from or to.
constexpr int kMaxStretch = 1 << 17;

// Rows of pixels: row 0 is the top row wherever it lies in memory; stride is negative for bottom-up
// storage. 1, 4 and 8 bits index the palette (indices beyond it read as black); 24 and 32 bits are
// B, G, R (and a fourth byte). Only 24- and 32-bit planes are written.
struct PixelPlane {
    uint8_t* top = nullptr;
    ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    const RGBQUAD* palette = nullptr;
    uint32_t paletteCount = 0;

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint8_t* Row(int y) const { return top + stride * y; }
    // 0xXXRRGGBB: the fourth byte of a 32-bit pixel, 0 for the other depths.
    uint32_t Get(int x, int y) const;
    void Put(int x, int y, uint32_t value) const;
};

// ((width x bits + 31) / 32) x 4, in 64 bits.
inline int64_t DibRowBytes(int64_t width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

// Whether the layer takes a caller's DIB header: DIB_RGB_COLORS, a 40-, 108- or 124-byte header, one
// plane, BI_RGB, a depth of 1, 4, 8, 24 or 32 (only 24 and 32 when writable is asked) and sizes within
// the limits. The palette follows the header.
bool CheckDibHeader(const BITMAPINFO* info, UINT usage, bool writable);
// The rows of a DIB that scan lines first .. first + count - 1 cover, clipped to the DIB, with bits
// holding only those scan lines: *band is a plane of just those rows and *topRow the DIB row (counted
// from the top) of its first one. False for a header CheckDibHeader refuses or no lines at all.
bool DibBand(const BITMAPINFO* info, UINT usage, bool writable, const void* bits, UINT first, UINT count,
             PixelPlane* band, int* topRow);

// SRCCOPY's code byte.
constexpr uint8_t kSourceCopyCode = 0xCC;

// Raster operations without a pattern: the operation's code byte, or false for one that needs a brush.
bool DecodeRop(DWORD rop, uint8_t* code);
bool RopUsesSource(uint8_t code);

// The rectangle of source pixels at (sourceX, sourceY) combined into the destination at (x, y) by the
// raster operation; pixels outside either plane are left alone. A null source reads as black
// everywhere (the screen). The source may be the destination itself.
void BlitPlanes(const PixelPlane& dest, int x, int y, int width, int height, const PixelPlane* source, int sourceX,
                int sourceY, uint8_t code);
// The same from a source rectangle of another size, sampled under the stretch mode. False (nothing
// drawn) for sizes of 0 or less or beyond kMaxStretch.
bool StretchPlanes(const PixelPlane& dest, int x, int y, int width, int height, const PixelPlane* source,
                   int sourceX, int sourceY, int sourceWidth, int sourceHeight, uint8_t code, int mode);

class Object {
public:
    virtual ~Object() = default;
    // GetObjectA for this kind: bytes written, 0 when the buffer is too small.
    virtual int Describe(int size, void* buffer) const = 0;
};

class DeviceContext;

class Bitmap final : public Object {
public:
    // Owns zeroed pixels of the plane's size, laid out as the plane says (plane.top is set here).
    static std::unique_ptr<Bitmap> Allocate(int width, int height, int bitsPerPixel, bool topDown);
    // Pixels that someone else owns and keeps alive while the bitmap lives.
    explicit Bitmap(const PixelPlane& plane) : plane_(plane) {}

    int Describe(int size, void* buffer) const override;

    const PixelPlane& Plane() const { return plane_; }
    // The lowest address of the pixels (the bottom row of bottom-up storage).
    uint8_t* Base() const { return plane_.stride < 0 ? plane_.Row(plane_.height - 1) : plane_.top; }
    // Only DIB sections answer their header (and their pixels through GetObjectA).
    void MarkDibSection(const BITMAPINFOHEADER& header);
    bool IsDibSection() const { return dibSection_; }
    // What GetObjectA reports as the depth (the stock bitmap says 1 bit, whatever it stores).
    void SetReportedBits(int bits) { reportedBits_ = bits; }

    DeviceContext* selectedInto = nullptr;

private:
    Bitmap() = default;

    PixelPlane plane_;
    std::vector<uint8_t> storage_;
    bool dibSection_ = false;
    BITMAPINFOHEADER header_{};
    int reportedBits_ = 0;
};

class DeviceContext final : public Object {
public:
    // screen: the screen DC, which holds no bitmap; otherwise a memory DC with the stock bitmap.
    explicit DeviceContext(bool screen);
    int Describe(int, void*) const override { return 0; }

    bool IsScreen() const { return screen_; }
    // The plane drawn into, null for the screen DC.
    const PixelPlane* Target() const;
    // Selects the bitmap behind handle; returns the previous handle, null when refused.
    HGDIOBJ Select(HGDIOBJ handle, Bitmap* bitmap);
    // Lets go of the selected bitmap before the DC is deleted.
    void ReleaseBitmap();
    HGDIOBJ BitmapHandle() const { return bitmapHandle_; }

    int stretchMode = BLACKONWHITE;

private:
    bool screen_;
    HGDIOBJ bitmapHandle_ = nullptr;
    Bitmap* bitmap_ = nullptr;
};

// The table of GDI objects (host_handles.h): a stale handle is refused.
HGDIOBJ AddObject(std::unique_ptr<Object> object);
Object* LookupObject(HGDIOBJ handle);
template <class T>
T* ObjectAs(HGDIOBJ handle)
{
    return dynamic_cast<T*>(LookupObject(handle));
}
bool RemoveObject(HGDIOBJ handle);
DeviceContext* LookupDC(HDC dc);

// A memory DC drawing straight into pixels that the caller owns and keeps alive until DeletePlaneDC,
// which deletes the DC and the bitmap over the pixels. Null for a plane other than 24 or 32 bits.
HDC CreatePlaneDC(const PixelPlane& plane);
bool DeletePlaneDC(HDC dc);

// The stock 1 x 1 bitmap that every memory DC starts with.
HGDIOBJ StockBitmap();
bool IsStockObject(HGDIOBJ handle);

}  // namespace tw::gdi
