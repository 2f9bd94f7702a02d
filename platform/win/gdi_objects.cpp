/*
 * Keeps GDI objects in one handle table and reads and writes pixels through planes laid over
 * memory. The public calls turn a handle into an object, check its kind by dynamic_cast and then
 * act on it; a DIB's header is checked before a plane is laid over its bits. A bitmap and the DC
 * it is selected into point at each other, so a DC lets go of its bitmap before leaving the table,
 * and DeleteObject refuses a bitmap still selected. The stock bitmap stays outside that pairing
 * because many DCs share it.
 */
#include "platform/win/gdi_objects.h"

#include "platform/win/errors.h"
#include "platform/win/host_handles.h"

#include <cstring>

namespace tw::gdi {
namespace {

tw::host::HandleTable<Object>& Table()
{
    // Apart from small numbers that callers may pass by mistake, and from kernel handles.
    static tw::host::HandleTable<Object> table(0x10000);
    return table;
}

}  // namespace

uint32_t PixelPlane::Get(int x, int y) const
{
    const uint8_t* row = Row(y);
    switch (bitsPerPixel) {
    case 32: {
        const uint8_t* p = row + size_t(x) * 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    case 24: {
        const uint8_t* p = row + size_t(x) * 3;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    default: {
        // Indices are packed from the most significant bit of each byte.
        const int bit = x * bitsPerPixel;
        // At 4 bits, x = 3 gives bit 12: byte 1, shifted by 8 - 4 - 4 = 0, so the low nibble.
        const uint32_t index = (row[bit >> 3] >> (8 - bitsPerPixel - (bit & 7))) & ((1u << bitsPerPixel) - 1);
        if (index >= paletteCount)
            return 0;
        const RGBQUAD& c = palette[index];
        return uint32_t(c.rgbBlue) | uint32_t(c.rgbGreen) << 8 | uint32_t(c.rgbRed) << 16;
    }
    }
}

// Takes 24- and 32-bit planes: at a palette depth bitsPerPixel / 8 would not give a pixel's
// offset. Neither Get nor Put checks bounds, so callers clip first.
void PixelPlane::Put(int x, int y, uint32_t value) const
{
    uint8_t* p = Row(y) + size_t(x) * (bitsPerPixel / 8);
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    if (bitsPerPixel == 32)
        p[3] = uint8_t(value >> 24);
}

bool CheckDibHeader(const BITMAPINFO* info, UINT usage, bool writable)
{
    if (!info || usage != DIB_RGB_COLORS)
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int bits = h.biBitCount;
    const bool depthOk = bits == 24 || bits == 32 || (!writable && (bits == 1 || bits == 4 || bits == 8));
    // Widened before the sign changes, as the most negative LONG has no positive 32-bit
    // counterpart.
    const int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    return (h.biSize == 40 || h.biSize == 108 || h.biSize == 124) && h.biPlanes == 1 && h.biCompression == BI_RGB &&
           depthOk && h.biWidth > 0 && h.biWidth <= kMaxSide && height > 0 && height <= kMaxSide &&
           DibRowBytes(h.biWidth, bits) * height <= kMaxPixelBytes;
}

bool DibBand(const BITMAPINFO* info, UINT usage, bool writable, const void* bits, UINT first, UINT count,
             PixelPlane* band, int* topRow)
{
    if (!bits || !CheckDibHeader(info, usage, writable))
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const bool topDown = h.biHeight < 0;
    // The header check has already limited the height to kMaxSide, so this negation cannot
    // overflow.
    const int height = topDown ? -h.biHeight : h.biHeight;
    if (first >= UINT(height) || count == 0)
        return false;
    // Compared by subtraction because first + count could wrap: StretchDIBits passes UINT_MAX to
    // mean all lines.
    const int lines = int(count < UINT(height) - first ? count : UINT(height) - first);
    const ptrdiff_t rowBytes = ptrdiff_t(DibRowBytes(h.biWidth, h.biBitCount));
    // A plane has one pointer type for reading and writing, so const is dropped here; a band over
    // bits that must not change may serve only as a source.
    uint8_t* base = static_cast<uint8_t*>(const_cast<void*>(bits));

    PixelPlane plane;
    plane.width = h.biWidth;
    plane.height = lines;
    plane.bitsPerPixel = h.biBitCount;
    if (h.biBitCount <= 8) {
        const uint32_t full = 1u << h.biBitCount;
        // A colour count of zero, or one not below the full table, means the full table: 256
        // entries at 8 bits.
        plane.paletteCount = h.biClrUsed && h.biClrUsed < full ? h.biClrUsed : full;
        // A palette follows the header wherever the header ends.
        plane.palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
    }
    if (topDown) {
        plane.top = base;
        plane.stride = rowBytes;
        *topRow = int(first);
    } else {
        // Scan line s is row height - 1 - s from the top, so the last scan line given is the top row.
        plane.top = base + rowBytes * (lines - 1);
        // With height 10, first 2 and 3 lines, top lies two rows past base and topRow is 10 - 2 -
        // 3 = 5; stepping back through memory then gives rows 5, 6 and 7.
        plane.stride = -rowBytes;
        *topRow = height - int(first) - lines;
    }
    *band = plane;
    return true;
}

std::unique_ptr<Bitmap> Bitmap::Allocate(int width, int height, int bitsPerPixel, bool topDown)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        (bitsPerPixel != 24 && bitsPerPixel != 32))
        return nullptr;
    const int64_t rowBytes = DibRowBytes(width, bitsPerPixel);
    if (rowBytes * height > kMaxPixelBytes)
        return nullptr;
    // The default constructor is private, so make_unique cannot reach it.
    std::unique_ptr<Bitmap> bitmap(new Bitmap);
    bitmap->storage_.assign(size_t(rowBytes * height), 0);
    PixelPlane& plane = bitmap->plane_;
    plane.width = width;
    plane.height = height;
    plane.bitsPerPixel = bitsPerPixel;
    plane.stride = topDown ? ptrdiff_t(rowBytes) : -ptrdiff_t(rowBytes);
    // For bottom-up storage the top row is the last one in memory, and the negative stride walks
    // back to the start.
    plane.top = bitmap->storage_.data() + (topDown ? 0 : size_t(rowBytes) * (height - 1));
    return bitmap;
}

void Bitmap::MarkDibSection(const BITMAPINFOHEADER& header)
{
    dibSection_ = true;
    header_ = header;
}

int Bitmap::Describe(int size, void* buffer) const
{
    if (!buffer || size < int(sizeof(BITMAP)))
        return 0;
    BITMAP bm{};
    bm.bmWidth = plane_.width;
    bm.bmHeight = plane_.height;
    bm.bmWidthBytes = LONG(plane_.stride < 0 ? -plane_.stride : plane_.stride);
    bm.bmPlanes = 1;
    bm.bmBitsPixel = WORD(reportedBits_ ? reportedBits_ : plane_.bitsPerPixel);
    if (dibSection_)
        bm.bmBits = Base();
    // A DIB section asked with room for just a BITMAP still gets that much.
    if (!dibSection_ || size < int(sizeof(DIBSECTION))) {
        std::memcpy(buffer, &bm, sizeof bm);
        return int(sizeof bm);
    }
    DIBSECTION ds{};
    ds.dsBm = bm;
    ds.dsBmih = header_;
    // The header passed to MarkDibSection may state a longer size, but only the BITMAPINFOHEADER
    // part is kept and returned.
    ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    ds.dsBmih.biSizeImage = DWORD(bm.bmWidthBytes) * DWORD(plane_.height);
    std::memcpy(buffer, &ds, sizeof ds);
    return int(sizeof ds);
}

DeviceContext::DeviceContext(bool screen) : screen_(screen)
{
    if (!screen_)
        Select(StockBitmap(), ObjectAs<Bitmap>(StockBitmap()));
}

// Must run before the DC is removed: otherwise the bitmap's selectedInto would point at a
// destroyed DC, and DeleteObject would go on refusing the bitmap.
void DeviceContext::ReleaseBitmap()
{
    if (bitmap_ && bitmap_->selectedInto == this)
        bitmap_->selectedInto = nullptr;
    bitmap_ = nullptr;
    bitmapHandle_ = nullptr;
}

const PixelPlane* DeviceContext::Target() const { return bitmap_ ? &bitmap_->Plane() : nullptr; }

HGDIOBJ DeviceContext::Select(HGDIOBJ handle, Bitmap* bitmap)
{
    if (screen_ || !bitmap)
        return nullptr;
    const bool stock = IsStockObject(handle);
    // An ordinary bitmap belongs to one DC at a time; selecting it again into the same DC is
    // allowed.
    if (!stock && bitmap->selectedInto && bitmap->selectedInto != this)
        return nullptr;
    HGDIOBJ previous = bitmapHandle_;
    // The old mark is cleared before the new one is set, so reselecting the current bitmap leaves
    // it marked.
    if (bitmap_ && bitmap_->selectedInto == this)
        bitmap_->selectedInto = nullptr;
    bitmap_ = bitmap;
    bitmapHandle_ = handle;
    if (!stock)
        bitmap->selectedInto = this;
    return previous;
}

HGDIOBJ AddObject(std::unique_ptr<Object> object) { return Table().Add(std::move(object)); }

Object* LookupObject(HGDIOBJ handle) { return Table().Lookup(handle); }

bool RemoveObject(HGDIOBJ handle) { return Table().Remove(handle); }

DeviceContext* LookupDC(HDC dc) { return ObjectAs<DeviceContext>(dc); }

HDC CreatePlaneDC(const PixelPlane& plane)
{
    if (!plane.top || plane.width <= 0 || plane.height <= 0 || (plane.bitsPerPixel != 24 && plane.bitsPerPixel != 32))
        return nullptr;
    HGDIOBJ bitmap = AddObject(std::make_unique<Bitmap>(plane));
    HDC dc = static_cast<HDC>(AddObject(std::make_unique<DeviceContext>(false)));
    // Replaces the stock bitmap from the constructor. The DC now holds the sole record of the new
    // bitmap's handle, which DeletePlaneDC reads back.
    LookupDC(dc)->Select(bitmap, ObjectAs<Bitmap>(bitmap));
    return dc;
}

bool DeletePlaneDC(HDC dc)
{
    DeviceContext* context = LookupDC(dc);
    if (!context)
        return false;
    // Read first, since ReleaseBitmap clears the handle.
    HGDIOBJ bitmap = context->BitmapHandle();
    context->ReleaseBitmap();
    RemoveObject(dc);
    return IsStockObject(bitmap) || RemoveObject(bitmap);
}

HGDIOBJ StockBitmap()
{
    // Built on first use and kept in the table. It stores 32 bits because Put cannot write a 1-bit
    // plane, while Describe reports 1.
    static const HGDIOBJ stock = [] {
        std::unique_ptr<Bitmap> bitmap = Bitmap::Allocate(1, 1, 32, true);
        bitmap->SetReportedBits(1);
        return AddObject(std::move(bitmap));
    }();
    return stock;
}

bool IsStockObject(HGDIOBJ handle) { return handle && handle == StockBitmap(); }

}  // namespace tw::gdi

using namespace tw::gdi;

HDC GetDC(HWND window)
{
    if (window)
        return nullptr;
    return static_cast<HDC>(AddObject(std::make_unique<DeviceContext>(true)));
}

// GetDC makes a new DC for each call, so releasing one deletes it.
int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc) ? 1 : 0; }

HDC CreateCompatibleDC(HDC) { return static_cast<HDC>(AddObject(std::make_unique<DeviceContext>(false))); }

BOOL DeleteDC(HDC dc)
{
    DeviceContext* context = LookupDC(dc);
    if (!context) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    context->ReleaseBitmap();
    return RemoveObject(dc) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    DeviceContext* context = LookupDC(dc);
    Bitmap* bitmap = ObjectAs<Bitmap>(object);
    if (!context || !bitmap)
        return nullptr;
    return context->Select(object, bitmap);
}

BOOL DeleteObject(HGDIOBJ object)
{
    // Deleting the stock bitmap reports success but leaves it in place, as memory DCs still depend
    // on it.
    if (IsStockObject(object))
        return TRUE;
    Object* found = LookupObject(object);
    // DCs are refused here because DeleteDC must first detach their bitmap.
    if (!found || dynamic_cast<DeviceContext*>(found))
        return FALSE;
    // The DC holds a plain pointer to its bitmap, which would dangle if the bitmap went first.
    if (auto* bitmap = dynamic_cast<Bitmap*>(found); bitmap && bitmap->selectedInto)
        return FALSE;
    return RemoveObject(object) ? TRUE : FALSE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer)
{
    const Object* found = LookupObject(object);
    return found ? found->Describe(size, buffer) : 0;
}
