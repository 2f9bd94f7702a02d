/*
 * Wraps one GDI bitmap and the memory DC it stays selected in. The creating operations drop the
 * old contents, make a bitmap against the screen DC and finish in SelectIntoDC, which supplies the
 * memory DC and reads the real size back. Blits and grabs then work through that DC, so a creating
 * operation has to succeed first. The conversions lock a packed DIB, a block of header, palette
 * and pixels, just while they read or write it. Release ends in Init, which leaves the object
 * empty and ready for reuse.
 */
#include "render/GdiBitmap.h"

#include "render/PackedDib.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr COLORREF kNoTransparentColour = 0xFFFFFFFFu;

// The screen DC for as long as it is needed.
struct ScreenDC {
    HDC dc = GetDC(nullptr);
    ~ScreenDC() { ReleaseDC(nullptr, dc); }
    ScreenDC() = default;
    // A copy would release the same DC a second time.
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
};

}  // namespace

// Frees nothing: called on an object that still holds handles, it would lose them. The constructor
// depends on it because the handle and size fields have no initialisers of their own.
void GdiBitmap::Init()
{
    dc = nullptr;
    bitmap = nullptr;
    previousBitmap = nullptr;
    width = height = bitsPerPixel = 0;
    transparentColour = kNoTransparentColour;
    maskPart = nullptr;
    colourPart = nullptr;
}

void GdiBitmap::Release()
{
    delete maskPart;
    delete colourPart;
    if (dc) {
        // GDI does not delete a bitmap that is still selected into a DC, so the DC gets its first
        // bitmap back before both are deleted.
        if (previousBitmap)
            SelectObject(dc, previousBitmap);
        DeleteDC(dc);
    }
    if (bitmap)
        DeleteObject(bitmap);
    Init();
}

bool GdiBitmap::SelectIntoDC()
{
    if (!dc) {
        ScreenDC screen;
        dc = CreateCompatibleDC(screen.dc);
    }
    if (dc && bitmap) {
        HGDIOBJ previous = SelectObject(dc, bitmap);
        // Only the bitmap the DC came with is kept. On a second call SelectObject may return our
        // own bitmap, and storing that would leave Release nothing else to select back.
        if (!previousBitmap)
            previousBitmap = previous;
        BITMAP bm{};
        // The size and depth come from GDI and not from the request, because a compatible bitmap
        // takes its depth from the screen.
        if (GetObjectA(bitmap, sizeof bm, &bm)) {
            width = bm.bmWidth;
            height = bm.bmHeight;
            bitsPerPixel = bm.bmBitsPixel;
        }
    }
    return IsValid();
}

bool GdiBitmap::Create(int w, int h)
{
    Release();
    {
        // The screen DC is the model here because a fresh memory DC holds a 1 x 1 monochrome
        // bitmap, and a bitmap compatible with that would be monochrome too.
        ScreenDC screen;
        bitmap = CreateCompatibleBitmap(screen.dc, w, h);
    }
    return SelectIntoDC();
}

bool GdiBitmap::CreateCopyOf(HDC sourceDC, HBITMAP sourceBitmap, int w, int h, int x, int y, DWORD rop)
{
    if (!Create(w, h))
        return false;
    ScreenDC screen;
    HDC from = sourceDC ? sourceDC : screen.dc;
    // When called from CopyFrom the bitmap is already selected into its own DC, so selecting it
    // returns the same handle and selecting it back changes nothing.
    HGDIOBJ previous = sourceBitmap ? SelectObject(from, sourceBitmap) : nullptr;
    BitBlt(dc, 0, 0, w, h, from, x, y, rop);
    if (previous)
        SelectObject(from, previous);
    return IsValid();
}

bool GdiBitmap::CopyFrom(const GdiBitmap& other, int w, int h, int x, int y, DWORD rop)
{
    // Releasing first would take the source away.
    if (&other == this)
        return IsValid();
    return CreateCopyOf(other.dc, other.bitmap, w > 0 ? w : other.width, h > 0 ? h : other.height, x, y, rop);
}

bool GdiBitmap::CreateFromPackedDib(HGLOBAL block, int firstLine, int lineCount)
{
    Release();
    const BITMAPINFOHEADER* header = PackedDib::LockBlock(block);
    if (!header)
        return false;
    const bool topDown = header->biHeight < 0;
    const int rows = topDown ? -header->biHeight : header->biHeight;
    const int first = std::clamp(firstLine, 0, rows - 1);
    // With 100 rows, firstLine 90 and lineCount 20, only 10 rows remain, so count becomes 10.
    const int count = lineCount <= 0 || lineCount > rows - first ? rows - first : lineCount;
    // The header with its palette, describing just those rows.
    const size_t infoBytes = PackedDib::PixelOffset(header->biBitCount);
    // The edits below go into a copy, so the caller's block keeps describing the whole image.
    std::vector<uint8_t> info(infoBytes);
    std::memcpy(info.data(), header, infoBytes);
    auto* part = reinterpret_cast<BITMAPINFO*>(info.data());
    // The sign is kept because it tells GDI in which direction the rows are stored.
    part->bmiHeader.biHeight = topDown ? -count : count;
    part->bmiHeader.biSizeImage = 0;
    const size_t rowBytes = size_t(PackedDib::RowBytes(header->biWidth, header->biBitCount));
    // The first scan line is the bottom-most of the rows in a bottom-up block, the top one otherwise.
    const size_t firstScan = topDown ? size_t(first) : size_t(rows - first - count);
    // For rows 10 to 29 of 100, a bottom-up block skips 100 - 10 - 20 = 70 stored rows, and a
    // top-down block skips 10.
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(header) + infoBytes + rowBytes * firstScan;
    {
        ScreenDC screen;
        // With flags of 0 this makes a screen-compatible bitmap without filling it; SetDIBits then
        // converts the rows into it. That call needs the bitmap not to be selected into a DC, so
        // SelectIntoDC comes last.
        bitmap = CreateDIBitmap(screen.dc, &part->bmiHeader, 0, nullptr, nullptr, DIB_RGB_COLORS);
        if (bitmap)
            SetDIBits(screen.dc, bitmap, 0, UINT(count), bits, part, DIB_RGB_COLORS);
    }
    // The bits pointer leads into the block, so the lock has to last until SetDIBits is done.
    GlobalUnlock(block);
    return SelectIntoDC();
}

void* GdiBitmap::CreateDibSection(int w, int h, int bits)
{
    Release();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD(bits);
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biXPelsPerMeter = 72;
    info.bmiHeader.biYPelsPerMeter = 72;
    void* pixels = nullptr;
    {
        ScreenDC screen;
        // No file mapping is passed, so GDI allocates the pixels and frees them with the bitmap.
        // The returned pointer therefore dies at the next Release or creating operation.
        bitmap = CreateDIBSection(screen.dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    }
    return SelectIntoDC() ? pixels : nullptr;
}

int GdiBitmap::ReadIntoPackedDib(HGLOBAL block, bool topDown) const
{
    if (!IsValid())
        return 0;
    BITMAPINFOHEADER* header = PackedDib::LockBlock(block);
    if (!header)
        return 0;
    const LONG rows = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // GetDIBits takes the row order from the sign of the height, so the header is changed for the
    // call and set to the positive height after it.
    header->biHeight = topDown ? -rows : rows;
    uint8_t* pixels = reinterpret_cast<uint8_t*>(header) + PackedDib::PixelOffset(header->biBitCount);
    const int read = GetDIBits(dc, bitmap, 0, UINT(rows), pixels, reinterpret_cast<BITMAPINFO*>(header), DIB_RGB_COLORS);
    header->biHeight = rows;
    GlobalUnlock(block);
    return read;
}

HGLOBAL GdiBitmap::ToPackedDib(int bits) const
{
    if (!IsValid())
        return nullptr;
    // At 24 bits or more the pixels hold their colours directly: a request for 8 gives 24, and one
    // for 32 stays 32.
    PackedDib dib(width, height, std::max(bits, 24));
    if (!dib.memory)
        return nullptr;
    ReadIntoPackedDib(dib.memory, false);
    return dib.Detach();
}

BOOL GdiBitmap::Blit(HDC to, int x, int y, int blitWidth, int blitHeight, int sourceX, int sourceY, DWORD rop) const
{
    return BitBlt(to, x, y, blitWidth, blitHeight, dc, sourceX, sourceY, rop);
}

BOOL GdiBitmap::BlitTo(HDC to, int x, int y, DWORD rop) const { return Blit(to, x, y, width, height, 0, 0, rop); }

BOOL GdiBitmap::BlitRectTo(HDC to, int x, int y, int sourceX, int sourceY, int blitWidth, int blitHeight,
                           DWORD rop) const
{
    return Blit(to, x, y, blitWidth, blitHeight, sourceX, sourceY, rop);
}

BOOL GdiBitmap::StretchBlit(HDC to, int x, int y, int destWidth, int destHeight, int sourceX, int sourceY,
                            int sourceWidth, int sourceHeight, DWORD rop, int stretchMode) const
{
    if (destWidth == sourceWidth && destHeight == sourceHeight)
        return Blit(to, x, y, destWidth, destHeight, sourceX, sourceY, rop);
    // The stretch mode is state of the caller's DC. SetStretchBltMode returns 0 on failure, and
    // then there is no earlier mode to put back.
    const int previous = SetStretchBltMode(to, stretchMode);
    const BOOL done = StretchBlt(to, x, y, destWidth, destHeight, dc, sourceX, sourceY, sourceWidth, sourceHeight, rop);
    if (previous)
        SetStretchBltMode(to, previous);
    return done;
}

BOOL GdiBitmap::DrawStretched(HDC to, const RECT* destination, const RECT* source, DWORD rop, int stretchMode) const
{
    if (!IsValid() || !to)
        return FALSE;
    const RECT whole{0, 0, width, height};
    // A null destination draws at the target's origin at the bitmap's own size. Right and bottom
    // are exclusive: left 10 and right 74 give a width of 64.
    const RECT& d = destination ? *destination : whole;
    const RECT& s = source ? *source : whole;
    return StretchBlit(to, d.left, d.top, d.right - d.left, d.bottom - d.top, s.left, s.top, s.right - s.left,
                       s.bottom - s.top, rop, stretchMode);
}

// GUISkinImage uses this to fetch the background, blends over it in memory and puts the result
// back at the same place with BlitTo.
BOOL GdiBitmap::GrabFromDC(HDC from, int x, int y, DWORD rop) const
{
    return BitBlt(dc, 0, 0, width, height, from, x, y, rop);
}
