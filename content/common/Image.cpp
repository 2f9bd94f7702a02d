/*
 * Implements the image's storage set-up, its wrapped and bilinear lookups, and box reduction.
 * Sample reads its four neighbours through Wrapped, so filtering carries on across opposite edges.
 */
#include "content/common/Image.h"

#include <algorithm>
#include <cmath>

namespace {

// The remainder takes the sign of i, so -1 % 4 is -1 and becomes 3. n must not be zero.
int Wrap(int i, int n)
{
    int m = i % n;
    return m < 0 ? m + n : m;
}

}  // namespace

Image::Image(int width, int height, const D3DXCOLOR& fill)
    : m_width(width > 0 ? width : 0), m_height(height > 0 ? height : 0),
      m_pixels(size_t(m_width) * size_t(m_height), fill)
{
}

const D3DXCOLOR& Image::Wrapped(int x, int y) const { return At(Wrap(x, m_width), Wrap(y, m_height)); }

D3DXCOLOR Image::Sample(float u, float v) const
{
    // Pixel centres lie at half coordinates. With width 4 and u = 0, fx is -0.5, so columns 3 and
    // 0 are blended equally.
    const float fx = u * float(m_width) - 0.5f, fy = v * float(m_height) - 0.5f;
    const float x0 = std::floor(fx), y0 = std::floor(fy);
    const float tx = fx - x0, ty = fy - y0;
    const int ix = int(x0), iy = int(y0);
    const D3DXCOLOR top = Wrapped(ix, iy) * (1 - tx) + Wrapped(ix + 1, iy) * tx;
    const D3DXCOLOR bottom = Wrapped(ix, iy + 1) * (1 - tx) + Wrapped(ix + 1, iy + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

Image ReduceImage(const Image& picture, int factor)
{
    factor = std::max(factor, 1);
    // Leftover columns and rows are dropped: width 10 by factor 4 gives 2, and columns 8 and 9 go
    // unread.
    Image out(picture.Width() / factor, picture.Height() / factor);
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            D3DXCOLOR sum(0, 0, 0, 0);
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i)
                    sum += picture.At(x * factor + i, y * factor + j);
            out.At(x, y) = sum / float(factor * factor);
        }
    return out;
}
