#include "render/GUISkinImage.h"

#include "core/PathString.h"

#include <algorithm>

namespace {

constexpr FileKind kTgaKind = 9;

// One axis of a nine-slice: which image pixel each surface pixel of size draws, counting from the
// image's first pixel. The two end parts of n pixels each are the image's ends; the pixels between
// them, when the surface is larger, repeat the image's centre. With the surface at the image's size the
// mapping is the identity, and every index lies inside the image.
struct SliceAxis {
    int imageSize, size, end, middle, centre;

    SliceAxis(int image, int surface, int centrePixel) : imageSize(image), size(surface), centre(centrePixel)
    {
        end = image / 2;
        if (surface != image)
            end = std::min(end, surface / 2);
        middle = surface == image ? 0 : std::max(0, surface - 2 * end);
    }
    int Map(int i) const
    {
        if (i < end)
            return i;
        if (i < end + middle)
            return centre;
        return std::clamp(imageSize - (size - i), 0, imageSize - 1);
    }
};

}  // namespace

uint32_t AlphaBlendPixel(uint32_t destination, uint32_t source)
{
    const uint32_t alpha = source >> 24;
    if (alpha == 0)
        return destination;
    if (alpha == 255)
        return source;
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s = (source >> shift) & 0xFF, d = (destination >> shift) & 0xFF;
        result |= ((s * alpha + d * (255 - alpha)) / 256) << shift;
    }
    return result;
}

bool GUISkinImage::Load(uint32_t frames, const char* fileName, int streamMode, const Blob* blob)
{
    PathString name;
    name.Set(fileName);
    const bool loaded = name.KindFromExtension() == kTgaKind ? LoadTga(fileName, streamMode, blob)
                                                             : LoadBmp(fileName, streamMode, blob);
    if (loaded)
        frameCount = frames;
    return loaded;
}

int GUISkinImage::FrameHeight() const
{
    return frameCount ? int((height < 0 ? -int64_t(height) : int64_t(height)) / frameCount) : 0;
}

int GUISkinImage::ClampFrame(int frame) const
{
    if (!memory || frameCount == 0 || FrameHeight() == 0)
        return -1;
    return std::clamp(frame, 0, int(frameCount - 1));
}

const uint32_t* GUISkinImage::ImageRow(const BITMAPINFOHEADER* header, int y)
{
    const auto* pixels = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(header) +
                                                           PackedDib::PixelOffset(header->biBitCount));
    const int rows = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    const int stored = header->biHeight < 0 ? y : rows - 1 - y;
    return pixels + size_t(stored) * header->biWidth;
}

bool GUISkinImage::EnsureDibSection(int surfaceWidth, int surfaceHeight)
{
    if (bitsPerPixel != 32)
        return false;
    if (surface.IsValid() && surfacePixels && surface.width == surfaceWidth && surface.height == surfaceHeight)
        return true;
    surfacePixels = static_cast<uint32_t*>(surface.CreateDibSection(surfaceWidth, surfaceHeight, 32));
    return surfacePixels != nullptr;
}

void GUISkinImage::DrawFrame(HDC dc, int x, int y, int frame)
{
    frame = ClampFrame(frame);
    if (frame < 0)
        return;
    const int frameHeight = FrameHeight();
    const int first = frame * frameHeight;
    if (bitsPerPixel < 32) {
        const RECT source{0, first, width, first + frameHeight};
        const RECT destination{x, y, x + width, y + frameHeight};
        Draw(dc, &destination, memory, &source);
        return;
    }
    if (!EnsureDibSection(width, frameHeight))
        return;
    const BITMAPINFOHEADER* header = LockBlock(memory);
    if (!header)
        return;
    surface.GrabFromDC(dc, x, y, SRCCOPY);
    for (int row = 0; row < frameHeight; ++row) {
        const uint32_t* from = ImageRow(header, first + row);
        uint32_t* to = SurfaceRow(row);
        for (int i = 0; i < width; ++i)
            to[i] = AlphaBlendPixel(to[i], from[i]);
    }
    GlobalUnlock(memory);
    surface.BlitTo(dc, x, y, SRCCOPY);
}

// Horizontally n = floor(W / 2) pixels at each end (no more than half the width drawn), and the centre
// column between them; vertically k = floor(F / 2) rows at the top and bottom (no more than half the
// height drawn), and between them the row just below the frame's middle, the last row of the lower band
// for an even height. Skin images are made for this: an odd width and an even frame height.
void GUISkinImage::DrawNineSlice(HDC dc, int left, int top, int right, int bottom, int frame)
{
    frame = ClampFrame(frame);
    const int w = right - left, h = bottom - top;
    if (frame < 0 || bitsPerPixel != 32 || w <= 0 || h <= 0 || !EnsureDibSection(w, h))
        return;
    const int frameHeight = FrameHeight();
    const BITMAPINFOHEADER* header = LockBlock(memory);
    if (!header)
        return;
    surface.GrabFromDC(dc, left, top, SRCCOPY);
    const SliceAxis columns(width, w, width / 2);
    // Rows are mapped counting from the bottom, as the bands are laid out.
    const SliceAxis rows(frameHeight, h, (frameHeight - 1) / 2);
    for (int r = 0; r < h; ++r) {
        const int fromBottom = rows.Map(r);
        const uint32_t* from = ImageRow(header, frame * frameHeight + frameHeight - 1 - fromBottom);
        uint32_t* to = SurfaceRow(h - 1 - r);
        for (int x = 0; x < w; ++x)
            to[x] = AlphaBlendPixel(to[x], from[columns.Map(x)]);
    }
    GlobalUnlock(memory);
    surface.BlitTo(dc, left, top, SRCCOPY);
}
