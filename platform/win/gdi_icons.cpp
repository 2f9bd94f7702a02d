/*
 * Answers icon queries for the system arrow by drawing it in code: a shape function picks clear,
 * black or white for each pixel, and that choice sets one pixel in the upper and one in the lower
 * half of a double-height mask. The mask then joins the GDI object table and its handle goes to
 * the caller.
 */
#include "platform/win/gdi_icons.h"

#include "platform/win/cursor.h"
#include "platform/win/errors.h"
#include "platform/win/gdi_objects.h"

namespace {

constexpr int kSide = 32;
constexpr uint32_t kSet = 0xFFFFFF;

enum class Ink { Clear, Black, White };

// The classic arrow: a white wedge outlined in black, twelve rows of blade and a short tail.
Ink ArrowAt(int x, int y)
{
    if (y < 17) {
        // Row 3 is 4 wide; below the blade row 12 starts at 4 and shrinks to nothing at row 16.
        const int width = y < 12 ? y + 1 : 16 - y;
        if (x < width && x < 12)
            return x == 0 || x == width - 1 || y == 11 ? Ink::Black : Ink::White;
    }
    if (y >= 12 && y < 20 && x >= 5 && x < 8)
        return x == 5 || x == 7 || y == 19 ? Ink::Black : Ink::White;
    return Ink::Clear;
}

}  // namespace

BOOL GetIconInfo(HICON icon, ICONINFO* info)
{
    if (!info || icon != LoadCursorA(nullptr, IDC_ARROW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::unique_ptr<tw::gdi::Bitmap> mask = tw::gdi::Bitmap::Allocate(kSide, 2 * kSide, 32, true);
    if (!mask) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    mask->SetReportedBits(1);
    const tw::gdi::PixelPlane& plane = mask->Plane();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const Ink ink = ArrowAt(x, y);
            // As AND then XOR, clear is 1, 0 and keeps the screen; black is 0, 0; white is 0, 1.
            plane.Put(x, y, ink == Ink::Clear ? kSet : 0);
            plane.Put(x, kSide + y, ink == Ink::White ? kSet : 0);
        }
    *info = {FALSE, 0, 0, static_cast<HBITMAP>(tw::gdi::AddObject(std::move(mask))), nullptr};
    return TRUE;
}
