#include "platform/win/gdi_objects.h"

#include "platform/win/errors.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace tw::gdi {
namespace {

uint32_t ApplyRop(uint8_t code, uint32_t s, uint32_t d)
{
    if (code == kSourceCopyCode)
        return s;
    // Bit (S << 1 | D) of the code's low nibble says whether that combination of bits gives 1.
    uint32_t r = 0;
    if (code & 1)
        r |= ~s & ~d;
    if (code & 2)
        r |= ~s & d;
    if (code & 4)
        r |= s & ~d;
    if (code & 8)
        r |= s & d;
    return r;
}

// The range [first, last) of offsets i in [0, size) for which both start + i lies in [0, limit) and,
// with a source, sourceStart + i in [0, sourceLimit).
void ClipAxis(int64_t start, int64_t limit, int64_t size, const int64_t* sourceStart, int64_t sourceLimit,
              int64_t* first, int64_t* last)
{
    *first = std::max<int64_t>(0, -start);
    *last = std::min<int64_t>(size, limit - start);
    if (sourceStart) {
        *first = std::max(*first, -*sourceStart);
        *last = std::min(*last, sourceLimit - *sourceStart);
    }
}

bool SamePixels(const PixelPlane& a, const PixelPlane& b) { return a.top == b.top && a.stride == b.stride; }

// A 32-bit copy of a rectangle of a plane, so a blit within one plane reads what was there before.
struct PlaneCopy {
    std::vector<uint8_t> bytes;
    PixelPlane plane;

    PlaneCopy(const PixelPlane& from, int x, int y, int width, int height)
    {
        bytes.resize(size_t(width) * height * 4);
        plane.top = bytes.data();
        plane.stride = ptrdiff_t(width) * 4;
        plane.width = width;
        plane.height = height;
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                plane.Put(i, j, from.Get(x + i, y + j));
    }
};

// The source pixels that one destination pixel gathers along an axis, with their share of it.
struct Tap {
    int index;
    int64_t weight;
};

// For destination offsets first .. last - 1 of size, over source pixels start .. start + sourceSize - 1
// of which only those in [0, limit) exist. Averaging gives each source pixel its overlap with the
// destination pixel (in units of 1 / size of a source pixel); gathering does so only along an axis that
// shrinks; otherwise the source pixel under the destination pixel's centre alone.
std::vector<std::vector<Tap>> AxisTaps(int64_t first, int64_t last, int64_t size, int64_t start, int64_t sourceSize,
                                       int64_t limit, bool gather, bool average)
{
    std::vector<std::vector<Tap>> taps(size_t(last - first));
    const int64_t n = size, m = sourceSize;
    for (int64_t i = first; i < last; ++i) {
        std::vector<Tap>& out = taps[size_t(i - first)];
        if (average || (gather && m > n)) {
            // Destination pixel i covers [i m, (i + 1) m) and source pixel k covers [k n, (k + 1) n).
            const int64_t k0 = std::max(i * m / n, -start);
            const int64_t k1 = std::min(((i + 1) * m + n - 1) / n, limit - start);
            for (int64_t k = k0; k < k1; ++k) {
                const int64_t overlap = std::min((i + 1) * m, (k + 1) * n) - std::max(i * m, k * n);
                if (overlap > 0)
                    out.push_back({int(start + k), overlap});
            }
        } else if (const int64_t k = start + (2 * i + 1) * m / (2 * n); k >= 0 && k < limit) {
            out.push_back({int(k), 1});
        }
    }
    return taps;
}

}  // namespace

bool DecodeRop(DWORD rop, uint8_t* code)
{
    const uint8_t c = uint8_t(rop >> 16);
    if ((c >> 4) != (c & 0xF))
        return false;
    *code = c;
    return true;
}

bool RopUsesSource(uint8_t code) { return (code & 0x3) != ((code >> 2) & 0x3); }

void BlitPlanes(const PixelPlane& dest, int x, int y, int width, int height, const PixelPlane* source, int sourceX,
                int sourceY, uint8_t code)
{
    const bool usesSource = RopUsesSource(code);
    const PixelPlane* from = usesSource ? source : nullptr;
    const int64_t sx = sourceX, sy = sourceY;
    int64_t i0, i1, j0, j1;
    ClipAxis(x, dest.width, width, from ? &sx : nullptr, from ? from->width : 0, &i0, &i1);
    ClipAxis(y, dest.height, height, from ? &sy : nullptr, from ? from->height : 0, &j0, &j1);
    if (i0 >= i1 || j0 >= j1)
        return;
    const int w = int(i1 - i0), h = int(j1 - j0);
    const int dx = int(x + i0), dy = int(y + j0);
    int fx = int(sx + i0), fy = int(sy + j0);

    std::unique_ptr<PlaneCopy> copy;
    if (from && SamePixels(*from, dest)) {
        copy = std::make_unique<PlaneCopy>(*from, fx, fy, w, h);
        from = &copy->plane;
        fx = fy = 0;
    }
    if (code == kSourceCopyCode && from && from->bitsPerPixel >= 24) {
        // Rows of colour bytes copied as they lie: the GUI canvas goes to its 24-bit DIB this way.
        const size_t to = size_t(dest.bitsPerPixel / 8), step = size_t(from->bitsPerPixel / 8);
        for (int j = 0; j < h; ++j) {
            uint8_t* out = dest.Row(dy + j) + dx * to;
            const uint8_t* in = from->Row(fy + j) + fx * step;
            if (to == step) {
                std::memcpy(out, in, w * to);
                continue;
            }
            for (int i = 0; i < w; ++i, out += to, in += step) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                if (to == 4)
                    out[3] = 0;
            }
        }
        return;
    }
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const uint32_t s = from ? from->Get(fx + i, fy + j) : 0;
            dest.Put(dx + i, dy + j, ApplyRop(code, s, dest.Get(dx + i, dy + j)));
        }
}

bool StretchPlanes(const PixelPlane& dest, int x, int y, int width, int height, const PixelPlane* source,
                   int sourceX, int sourceY, int sourceWidth, int sourceHeight, uint8_t code, int mode)
{
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0 || width > kMaxStretch ||
        height > kMaxStretch || sourceWidth > kMaxStretch || sourceHeight > kMaxStretch)
        return false;
    const PixelPlane* from = RopUsesSource(code) ? source : nullptr;
    if (!from) {
        // Without a source to read the result is the same at every pixel's scale.
        BlitPlanes(dest, x, y, width, height, nullptr, 0, 0, code);
        return true;
    }
    int64_t i0, i1, j0, j1;
    ClipAxis(x, dest.width, width, nullptr, 0, &i0, &i1);
    ClipAxis(y, dest.height, height, nullptr, 0, &j0, &j1);
    if (i0 >= i1 || j0 >= j1)
        return true;
    std::unique_ptr<PlaneCopy> copy;
    int fromX = sourceX, fromY = sourceY;
    if (SamePixels(*from, dest)) {
        // Only what lies inside the plane can be read, so only that is copied.
        const int cx0 = std::max(0, sourceX), cy0 = std::max(0, sourceY);
        const int cx1 = int(std::min<int64_t>(from->width, int64_t(sourceX) + sourceWidth));
        const int cy1 = int(std::min<int64_t>(from->height, int64_t(sourceY) + sourceHeight));
        if (cx0 >= cx1 || cy0 >= cy1)
            return true;
        copy = std::make_unique<PlaneCopy>(*from, cx0, cy0, cx1 - cx0, cy1 - cy0);
        from = &copy->plane;
        fromX = sourceX - cx0;
        fromY = sourceY - cy0;
    }

    const bool gather = mode == BLACKONWHITE || mode == WHITEONBLACK;
    const bool average = mode == HALFTONE;
    const auto columns = AxisTaps(i0, i1, width, fromX, sourceWidth, from->width, gather, average);
    const auto rows = AxisTaps(j0, j1, height, fromY, sourceHeight, from->height, gather, average);
    for (int64_t j = j0; j < j1; ++j) {
        for (int64_t i = i0; i < i1; ++i) {
            uint64_t sum[4] = {};
            uint64_t total = 0;
            uint32_t anded = 0xFFFFFFFFu, ored = 0;
            for (const Tap& row : rows[size_t(j - j0)]) {
                for (const Tap& column : columns[size_t(i - i0)]) {
                    const uint32_t s = from->Get(column.index, row.index);
                    const uint64_t weight = uint64_t(row.weight * column.weight);
                    for (int c = 0; c < 4; ++c)
                        sum[c] += ((s >> (8 * c)) & 0xFF) * weight;
                    total += weight;
                    anded &= s;
                    ored |= s;
                }
            }
            if (total == 0)
                continue;
            uint32_t s;
            if (mode == BLACKONWHITE)
                s = anded;
            else if (mode == WHITEONBLACK)
                s = ored;
            else {
                s = 0;
                for (int c = 0; c < 4; ++c)
                    s |= uint32_t((sum[c] + total / 2) / total) << (8 * c);
            }
            const int dx = int(x + i), dy = int(y + j);
            dest.Put(dx, dy, ApplyRop(code, s, dest.Get(dx, dy)));
        }
    }
    return true;
}

}  // namespace tw::gdi

using namespace tw::gdi;

namespace {

// The DC's plane (null for the screen DC) and the decoded operation, or false for a bad DC or an
// operation that needs a brush.
bool BeginBlit(HDC dc, DWORD rop, DeviceContext** context, uint8_t* code)
{
    *context = LookupDC(dc);
    if (!*context)
        return false;
    if (!DecodeRop(rop, code)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    return true;
}

// The source DC's plane for an operation that reads one; false when it needs a source DC and has none.
bool SourcePlane(HDC source, uint8_t code, const PixelPlane** plane)
{
    *plane = nullptr;
    if (!RopUsesSource(code))
        return true;
    DeviceContext* from = LookupDC(source);
    if (!from)
        return false;
    *plane = from->Target();
    return true;
}

bool ValidMode(int mode) { return mode >= BLACKONWHITE && mode <= HALFTONE; }

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop)
{
    DeviceContext* context;
    uint8_t code;
    const PixelPlane* from;
    if (!BeginBlit(dest, rop, &context, &code) || !SourcePlane(source, code, &from) || width < 0 || height < 0)
        return FALSE;
    if (const PixelPlane* target = context->Target())
        BlitPlanes(*target, x, y, width, height, from, sourceX, sourceY, code);
    return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop)
{
    if (width == sourceWidth && height == sourceHeight)
        return BitBlt(dest, x, y, width, height, source, sourceX, sourceY, rop);
    DeviceContext* context;
    uint8_t code;
    const PixelPlane* from;
    if (!BeginBlit(dest, rop, &context, &code) || !SourcePlane(source, code, &from))
        return FALSE;
    const PixelPlane* target = context->Target();
    PixelPlane none;  // the screen DC: sizes are checked all the same
    return StretchPlanes(target ? *target : none, x, y, width, height, from, sourceX, sourceY, sourceWidth,
                         sourceHeight, code, context->stretchMode)
               ? TRUE
               : FALSE;
}

int SetStretchBltMode(HDC dc, int mode)
{
    DeviceContext* context = LookupDC(dc);
    if (!context || !ValidMode(mode))
        return 0;
    const int previous = context->stretchMode;
    context->stretchMode = mode;
    return previous;
}

int GetStretchBltMode(HDC dc)
{
    DeviceContext* context = LookupDC(dc);
    return context ? context->stretchMode : 0;
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    DeviceContext* context = LookupDC(dc);
    PixelPlane band;
    int topRow;
    if (!context || width > DWORD(INT_MAX) || height > DWORD(INT_MAX) ||
        !DibBand(info, usage, false, bits, startScan, lines, &band, &topRow))
        return 0;
    const LONG dibHeight = info->bmiHeader.biHeight;
    // The source rectangle's top row, counted from the DIB's top.
    const int64_t sourceTop = dibHeight < 0 ? int64_t(sourceY) : int64_t(dibHeight) - sourceY - int64_t(height);
    const int64_t bandTop = sourceTop - topRow;
    if (bandTop < INT_MIN || bandTop > INT_MAX)
        return 0;
    if (const PixelPlane* target = context->Target())
        BlitPlanes(*target, x, y, int(width), int(height), &band, sourceX, int(bandTop), kSourceCopyCode);
    return band.height;
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    DeviceContext* context;
    uint8_t code;
    PixelPlane dib;
    int topRow;
    if (!BeginBlit(dc, rop, &context, &code) || !DibBand(info, usage, false, bits, 0, UINT_MAX, &dib, &topRow))
        return 0;
    const LONG dibHeight = info->bmiHeader.biHeight;
    const int64_t sourceTop = dibHeight < 0 ? int64_t(sourceY) : int64_t(dibHeight) - sourceY - sourceHeight;
    if (sourceTop < INT_MIN || sourceTop > INT_MAX)
        return 0;
    const PixelPlane* target = context->Target();
    PixelPlane none;
    if (width == sourceWidth && height == sourceHeight && width >= 0 && height >= 0) {
        if (target)
            BlitPlanes(*target, x, y, width, height, &dib, sourceX, int(sourceTop), code);
    } else if (!StretchPlanes(target ? *target : none, x, y, width, height, &dib, sourceX, int(sourceTop),
                              sourceWidth, sourceHeight, code, context->stretchMode)) {
        return 0;
    }
    return sourceHeight;
}
