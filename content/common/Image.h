// A picture being painted: floating-point colour, rows top-down, with the wrapped and filtered lookups
// that tiling textures need.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <vector>

class Image {
public:
    Image() = default;
    Image(int width, int height, const D3DXCOLOR& fill = D3DXCOLOR(0, 0, 0, 0));

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_pixels.empty(); }

    // Pixels inside the image; no bounds check.
    D3DXCOLOR& At(int x, int y) { return m_pixels[size_t(y) * size_t(m_width) + size_t(x)]; }
    const D3DXCOLOR& At(int x, int y) const { return m_pixels[size_t(y) * size_t(m_width) + size_t(x)]; }
    // Any coordinates, wrapped into the image as a tiling texture repeats.
    const D3DXCOLOR& Wrapped(int x, int y) const;
    // Bilinear between the four nearest pixel centres at texture coordinates (u, v), wrapped; (0, 0) is
    // the top-left corner of the image and (1, 1) its bottom-right.
    D3DXCOLOR Sample(float u, float v) const;

    // The pixel as a D3DCOLOR (0xAARRGGBB), each channel clamped and rounded.
    D3DCOLOR Packed(int x, int y) const { return D3DCOLOR(At(x, y)); }

    std::vector<D3DXCOLOR>& Pixels() { return m_pixels; }
    const std::vector<D3DXCOLOR>& Pixels() const { return m_pixels; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<D3DXCOLOR> m_pixels;
};

// The picture box-filtered down by a whole factor in each direction (a picture rendered larger and
// reduced, for thumbnails without jagged edges).
Image ReduceImage(const Image& picture, int factor);
