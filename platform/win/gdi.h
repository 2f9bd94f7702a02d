// GDI: device contexts, bitmaps, device-independent bitmaps and the blits between them.
//
// Bitmaps are the layer's own pixel buffers: a compatible bitmap is 32-bit (bytes B, G, R and a fourth
// byte that blits carry along), a DIB section keeps the 24- or 32-bit layout its header gives, bottom-up
// for a positive height and top-down for a negative one, and its owner writes it in place. DIBs handed
// in by callers may also be 1, 4 or 8 bits with a palette; every other layout is refused. The screen DC
// has no pixels of its own: it reads as black and drops what is drawn into it.
#pragma once

#include "platform/win/types.h"

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    WORD bfType;  // "BM"
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: rows stored bottom-up; negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;  // a DIB section's pixels; null for other bitmaps
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

static_assert(sizeof(BITMAPFILEHEADER) == 14 && sizeof(BITMAPINFOHEADER) == 40 && sizeof(RGBQUAD) == 4);

#define BI_RGB 0
#define DIB_RGB_COLORS 0
#define CBM_INIT 0x04

// Raster operations. Those that take a brush's pattern are refused until the layer has brushes.
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define NOTSRCCOPY 0x00330008u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

// Stretch modes: source pixels that fall together are ANDed, ORed, thinned out (nearest), or averaged
// by the area each destination pixel covers.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

// The screen DC for a null window; other windows have no DC here (null).
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// A memory DC holds the stock 1 x 1 monochrome bitmap until a bitmap is selected into it; the
// compatibility DC is ignored.
HDC CreateCompatibleDC(HDC dc);
// The bitmap selected into the DC is left alive (unselected).
BOOL DeleteDC(HDC dc);
// Selects a bitmap into a memory DC and returns the previous one; null for a bitmap that another DC
// holds, for the screen DC and for anything that is not a bitmap.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Refused (FALSE) while the bitmap is selected into a DC; stock objects stay and answer TRUE.
BOOL DeleteObject(HGDIOBJ object);
// A bitmap fills a BITMAP (size at least sizeof(BITMAP)); a DIB section also a DIBSECTION when the
// size allows. Returns the bytes written, 0 on failure.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);

// 32-bit bitmaps with every pixel 0. Sizes of 0 or less, or beyond the layer's limit, give null.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A 24- or 32-bit BI_RGB DIB section, zero-filled; *bits receives its pixels. Sections are never
// file-mapped: section must be null.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// A compatible bitmap of the header's size; with CBM_INIT its rows are set from bits as SetDIBits does.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);

// Scan lines count from the DIB's bottom row when it is bottom-up and from its top row when it is
// top-down; the DIB (|biHeight| rows) lies over the bitmap from the bitmap's top-left corner. Both
// return the number of scan lines copied (0 on failure). GetDIBits writes 24- or 32-bit DIBs only.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage);

// Destination pixels whose source lies outside the source bitmap are left as they are. Sizes must be
// positive (no mirroring); a blit from a DC to itself reads the source as it was before the blit.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop);
// Returns the previous mode (BLACKONWHITE at first), 0 for a bad DC or mode.
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);

// The DIB's source y counts from its bottom row when it is bottom-up (from its top when top-down);
// bits holds scan lines startScan to startScan + lines - 1. Returns the lines drawn, 0 on failure.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
// Under the DC's stretch mode; the source y counts as for SetDIBitsToDevice. Returns the source's
// height in scan lines, 0 on failure.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
