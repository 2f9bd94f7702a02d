/*
 * Checks the arrow cursor's picture and the cursor a window class reports. The arrow is taken
 * apart with GetIconInfo, its one-bit mask is read back as 32-bit pixels, and chosen points are
 * compared. A second test registers a class with a cursor and one without, and asks a window of
 * each for it.
 */
#include "platform/win/windows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

LRESULT CALLBACK Quiet(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(GdiIcons, TheArrowIsAMonochromeCursorWithItsMaskAboveItsImage)
{
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(LoadCursorA(nullptr, IDC_ARROW), &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 0u);
    EXPECT_EQ(info.yHotspot, 0u);
    EXPECT_EQ(info.hbmColor, nullptr);
    BITMAP mask{};
    // A monochrome cursor keeps both masks in one bitmap, 32 rows of AND above 32 rows of XOR,
    // hence a height of 64 for a 32-pixel image.
    ASSERT_EQ(GetObjectA(info.hbmMask, sizeof mask, &mask), int(sizeof mask));
    EXPECT_EQ(mask.bmWidth, 32);
    EXPECT_EQ(mask.bmHeight, 64);
    EXPECT_EQ(mask.bmBitsPixel, 1);
    std::vector<uint32_t> rows(32 * 64);
    BITMAPINFO dib{};
    // The negative height asks for the top row first, so row 0 of the result is the top of the AND
    // mask.
    dib.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -64, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    ASSERT_EQ(GetDIBits(nullptr, info.hbmMask, 0, 64, rows.data(), &dib, DIB_RGB_COLORS), 64);
    auto andAt = [&](int x, int y) { return rows[size_t(y) * 32 + x] & 0xFFFFFF; };
    // The XOR row lies 32 rows further down: point (1, 5) is read from row 37. AND 0 with XOR 0
    // draws black, AND 0 with XOR 1 draws white, and AND 1 with XOR 0 leaves the screen as it is.
    auto xorAt = [&](int x, int y) { return rows[size_t(32 + y) * 32 + x] & 0xFFFFFF; };
    struct Case {
        int x, y;
        uint32_t andBits, xorBits;
    } cases[] = {
        {0, 0, 0, 0},                // the black tip
        {1, 5, 0, 0xFFFFFF},         // white inside
        {20, 20, 0xFFFFFF, 0},       // clear
        {6, 15, 0, 0xFFFFFF},        // the tail
        {6, 19, 0, 0},               // its black end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(andAt(c.x, c.y), c.andBits) << c.x << "," << c.y;
        EXPECT_EQ(xorAt(c.x, c.y), c.xorBits) << c.x << "," << c.y;
    }
    EXPECT_TRUE(DeleteObject(info.hbmMask)) << "the caller's to delete";
    EXPECT_FALSE(GetIconInfo(LoadCursorA(nullptr, IDC_IBEAM), &info)) << "the arrow is the one image here";
    EXPECT_FALSE(GetIconInfo(nullptr, &info));
}

TEST(GdiIcons, AWindowAnswersItsClassCursor)
{
    struct Case {
        const char* className;
        HCURSOR cursor;
    } cases[] = {{"Arrow Cursor Class", LoadCursorA(nullptr, IDC_ARROW)}, {"No Cursor Class", nullptr}};
    for (const Case& c : cases) {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = Quiet;
        windowClass.hCursor = c.cursor;
        windowClass.lpszClassName = c.className;
        // Clears a class of this name that an earlier run in the same process may have left;
        // otherwise registering could fail.
        UnregisterClassA(c.className, nullptr);
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
        HWND window = CreateWindowExA(0, c.className, "cursor", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // The call returns 32 bits, so the expected handle is cut to the same width.
        EXPECT_EQ(GetClassLongA(window, GCL_HCURSOR), DWORD(reinterpret_cast<uintptr_t>(c.cursor)));
        EXPECT_EQ(GetClassLongA(window, -26), 0u);
        DestroyWindow(window);
        // Comes after DestroyWindow, since Windows keeps a class while one of its windows exists.
        UnregisterClassA(c.className, nullptr);
    }
    EXPECT_EQ(GetClassLongA(nullptr, GCL_HCURSOR), 0u);
}

}  // namespace
