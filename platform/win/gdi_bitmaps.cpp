/*
 * Creates bitmaps and copies pixels between them and caller-supplied DIBs. The creating calls
 * build a Bitmap and hand it to AddBitmap, which turns it into a handle or an error. SetDIBits and
 * GetDIBits both let DibBand describe the requested scan lines as a pixel plane, then run the same
 * BlitPlanes copy in opposite directions.
 */
#include "platform/win/gdi_objects.h"

#include "platform/win/errors.h"

#include <cstring>

using namespace tw::gdi;

namespace {

// Takes ownership of the bitmap. Null is accepted so that a failed Bitmap::Allocate can be passed
// straight in and reported here.
HBITMAP AddBitmap(std::unique_ptr<Bitmap> bitmap)
{
    if (!bitmap) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HBITMAP>(AddObject(std::move(bitmap)));
}

}  // namespace

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) { return AddBitmap(Bitmap::Allocate(width, height, 32, true)); }

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    // Cleared before the checks, so a refused call does not leave the caller holding an old
    // pointer.
    if (bits)
        *bits = nullptr;
    if (section || !CheckDibHeader(info, usage, true)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const bool topDown = h.biHeight < 0;
    std::unique_ptr<Bitmap> bitmap = Bitmap::Allocate(h.biWidth, topDown ? -h.biHeight : h.biHeight, h.biBitCount, topDown);
    if (!bitmap)
        return AddBitmap(nullptr);
    bitmap->MarkDibSection(h);
    // The caller gets the bitmap's own memory, not a copy. Base() has to be read before the move
    // below, which leaves this pointer null.
    if (bits)
        *bits = bitmap->Base();
    return AddBitmap(std::move(bitmap));
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage)
{
    if (!header) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Widened before negating, because -2147483648 has no positive 32-bit counterpart. The limit
    // is then tested before the value is narrowed to int.
    const int64_t height = header->biHeight < 0 ? -int64_t(header->biHeight) : int64_t(header->biHeight);
    if (height > kMaxSide)
        return AddBitmap(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, header->biWidth, int(height));
    if (bitmap && (init & CBM_INIT) && bits && info) {
        // The line count comes from info, which describes bits, and not from header, which sized
        // the bitmap; the two heights may differ.
        const LONG lines = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
        SetDIBits(dc, bitmap, 0, UINT(lines), bits, info, usage);
    }
    return bitmap;
}

int SetDIBits(HDC, HBITMAP bitmap, UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    Bitmap* target = ObjectAs<Bitmap>(bitmap);
    PixelPlane band;
    int topRow;
    if (!target || !DibBand(info, usage, false, bits, startScan, lines, &band, &topRow))
        return 0;
    // The band's first row lands on bitmap row topRow, both starting at column 0.
    BlitPlanes(target->Plane(), 0, topRow, band.width, band.height, &band, 0, 0, kSourceCopyCode);
    return band.height;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT startScan, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage)
{
    Bitmap* source = ObjectAs<Bitmap>(bitmap);
    PixelPlane band;
    int topRow;
    if (!source || !DibBand(info, usage, true, bits, startScan, lines, &band, &topRow))
        return 0;
    // Whatever of the DIB the bitmap does not cover reads as 0, row padding included.
    const size_t rowBytes = size_t(DibRowBytes(band.width, band.bitsPerPixel));
    for (int j = 0; j < band.height; ++j)
        std::memset(band.Row(j), 0, rowBytes);
    // The reverse of SetDIBits: topRow is now the row to read from, and the band is the
    // destination.
    BlitPlanes(band, 0, 0, band.width, band.height, &source->Plane(), 0, topRow, kSourceCopyCode);
    return band.height;
}
