// A memory DC with a 32-bit bitmap to draw into, read back pixel by pixel through GetDIBits.
#pragma once

#include "platform/win/windows.h"

#include <gtest/gtest.h>

#include <vector>

namespace tw::test {

// Owns a DC and the bitmap selected into it, so copying is deleted: two owners would free the same
// handles twice.
class GdiCanvas {
public:
    GdiCanvas(int width, int height)
        : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateCompatibleBitmap(nullptr, width, height)), width_(width),
          height_(height)
    {
        // The bitmap that came with the DC is kept because the destructor has to select it back
        // first; a bitmap still selected into a DC cannot be deleted.
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~GdiCanvas()
    {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;

    HDC dc() const { return dc_; }
    // 0xAARRGGBB, rows from the top.
    std::vector<uint32_t> Pixels() const
    {
        std::vector<uint32_t> pixels(size_t(width_) * height_);
        BITMAPINFO info = Info();
        EXPECT_EQ(GetDIBits(dc_, bitmap_, 0, UINT(height_), pixels.data(), &info, DIB_RGB_COLORS), height_);
        return pixels;
    }
    // Reads the whole bitmap back for one pixel, which suits a few probes rather than a long loop.
    // The position is not checked against the size.
    uint32_t Pixel(int x, int y) const { return Pixels()[size_t(y) * width_ + x]; }
    // The colour without the fourth byte.
    uint32_t At(int x, int y) const { return Pixel(x, y) & 0xFFFFFF; }
    // Needs width * height values, since SetDIBits reads that many from the vector.
    void Set(const std::vector<uint32_t>& pixels) const
    {
        BITMAPINFO info = Info();
        EXPECT_EQ(SetDIBits(dc_, bitmap_, 0, UINT(height_), pixels.data(), &info, DIB_RGB_COLORS), height_);
    }
    void Clear(uint32_t colour) const { Set(std::vector<uint32_t>(size_t(width_) * height_, colour)); }

private:
    BITMAPINFO Info() const
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width_;
        // A negative height means top-down rows, so index y * width + x counts from the top left.
        info.bmiHeader.biHeight = -height_;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        return info;
    }

    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ previous_;
    int width_, height_;
};

}  // namespace tw::test
