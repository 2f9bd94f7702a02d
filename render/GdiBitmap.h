// A GDI bitmap selected into a memory DC of its own, with blits and stretched blits to and from other
// DCs and conversions to and from packed DIBs.
#pragma once

#include "platform/win/windows.h"

#include <cstdint>

class GdiBitmap {
public:
    GdiBitmap() { Init(); }
    virtual ~GdiBitmap() { Release(); }
    GdiBitmap(const GdiBitmap&) = delete;
    GdiBitmap& operator=(const GdiBitmap&) = delete;

    void Init();
    // Deletes the mask and colour parts, the DC (its previous bitmap selected back first) and the bitmap.
    void Release();
    // Every creating operation releases what was there first and returns whether both a DC and a
    // bitmap exist afterwards.
    bool SelectIntoDC();
    bool Create(int width, int height);
    // A bitmap of the size filled by a blit from the source DC (null: the screen) at (x, y); a given
    // bitmap is selected into that DC for the copy and deselected after it.
    bool CreateCopyOf(HDC sourceDC, HBITMAP sourceBitmap, int width, int height, int x, int y, DWORD rop);
    // A width or height of 0 or less means the other's.
    bool CopyFrom(const GdiBitmap& other, int width, int height, int x, int y, DWORD rop);
    // Rows firstLine .. firstLine + lineCount - 1 (from the top) of a packed DIB; a count of 0 means to
    // the end. The first line is clamped to the last row and the count to the rows that remain.
    bool CreateFromPackedDib(HGLOBAL block, int firstLine, int lineCount);
    // A DIB section (bottom-up for a positive height) whose pixels the caller writes in place; null
    // when it cannot be made.
    void* CreateDibSection(int width, int height, int bitsPerPixel);

    // Every row into the block's pixels in the block's own format. With topDown the rows are written
    // top-down, although the block's header still says bottom-up afterwards. Returns the rows read.
    int ReadIntoPackedDib(HGLOBAL block, bool topDown) const;
    // A new packed DIB of the bitmap with max(bits, 24) bits, its rows bottom-up; the caller frees it
    // with GlobalFree. Null without a DC or bitmap.
    HGLOBAL ToPackedDib(int bitsPerPixel) const;

    BOOL Blit(HDC dc, int x, int y, int blitWidth, int blitHeight, int sourceX, int sourceY, DWORD rop) const;
    BOOL BlitTo(HDC dc, int x, int y, DWORD rop) const;
    BOOL BlitRectTo(HDC dc, int x, int y, int sourceX, int sourceY, int blitWidth, int blitHeight, DWORD rop) const;
    // A plain blit when the sizes are equal; otherwise StretchBlt under the mode, restored afterwards.
    BOOL StretchBlit(HDC dc, int x, int y, int destWidth, int destHeight, int sourceX, int sourceY, int sourceWidth,
                     int sourceHeight, DWORD rop, int stretchMode) const;
    // Null rectangles mean the whole bitmap; nothing without a DC, a bitmap or a DC to draw into.
    BOOL DrawStretched(HDC dc, const RECT* destination, const RECT* source, DWORD rop, int stretchMode) const;
    // The bitmap's size from the DC at (x, y) into the bitmap.
    BOOL GrabFromDC(HDC dc, int x, int y, DWORD rop) const;

    bool IsValid() const { return dc && bitmap; }

    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previousBitmap;
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    COLORREF transparentColour;  // 0xFFFFFFFF, none: nothing here draws with a key colour
    GdiBitmap* maskPart;
    GdiBitmap* colourPart;
};
