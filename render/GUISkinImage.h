// A skin image of the GUI: a packed DIB of N equal frames stacked vertically, drawn one frame at a time.
// 32-bit images blend with per-pixel alpha over what the DC already shows, at their size or as a
// nine-slice stretched to a rectangle.
#pragma once

#include "render/GdiBitmap.h"
#include "render/PackedDib.h"

#include <cstdint>

// 0xAARRGGBB source over destination: alpha 0 keeps the destination, 255 gives the source, otherwise
// each channel is (source x alpha + destination x (255 - alpha)) / 256 and the alpha is 0xFF.
uint32_t AlphaBlendPixel(uint32_t destination, uint32_t source);

class GUISkinImage : public PackedDib {
public:
    GUISkinImage() = default;

    // A name with the extension "tga" is read as a TGA, any other as a BMP; on success the frame count
    // is kept and true returned. A failed load keeps the image and frames held before.
    bool Load(uint32_t frames, const char* fileName, int streamMode, const Blob* blob);
    // The height of one frame, 0 without frames.
    int FrameHeight() const;
    // The frame (clamped to the last one) at its size with its top-left corner at (x, y).
    void DrawFrame(HDC dc, int x, int y, int frame);
    // 32-bit images with frames only: the frame stretched to the rectangle, its corners kept, its edges
    // and centre repeated (see the .cpp for the rule).
    void DrawNineSlice(HDC dc, int left, int top, int right, int bottom, int frame);
    // The 32-bit bottom-up blending surface of that size, made when there is none or its size differs;
    // false for images of fewer than 32 bits or when it cannot be made.
    bool EnsureDibSection(int surfaceWidth, int surfaceHeight);

    uint32_t frameCount = 0;
    GdiBitmap surface;
    uint32_t* surfacePixels = nullptr;

private:
    // The frame index clamped to the frames there are; -1 without a 32-bit block to draw.
    int ClampFrame(int frame) const;
    // Pixel x of row y (from the top) of the image; the block is locked by the caller.
    static const uint32_t* ImageRow(const BITMAPINFOHEADER* header, int y);
    uint32_t* SurfaceRow(int y) const { return surfacePixels + size_t(surface.height - 1 - y) * surface.width; }
};
