/*
 * Rewrites colour-keyed pixels and resizes images of packed 32-bit pixels. Resample settles the
 * empty and same-size cases first, then crops, picks nearest pixels or calls Box. Box averages in
 * two passes, across and then down, with weights that BoxTaps works out once per axis. Source and
 * destination must not overlap.
 */
#include "platform/d3dx9/image_filter.h"

#include "platform/d3dx9/images.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tw::d3dx {
namespace {

// One source pixel's part in a destination pixel; the weights of one destination pixel add up to
// about 1.
struct Tap {
    UINT index;
    float weight;
};

// For each destination pixel along one axis, the source pixels it covers and the share of each.
std::vector<std::vector<Tap>> BoxTaps(UINT source, UINT dest)
{
    std::vector<std::vector<Tap>> taps(dest);
    // Source pixels per destination pixel. From 3 to 2 it is 1.5: pixel 0 covers 0 to 1.5 and
    // takes source 0 at 0.667 and source 1 at 0.333.
    double scale = (double)source / dest;
    for (UINT i = 0; i < dest; ++i) {
        double from = i * scale, to = (i + 1) * scale;
        UINT first = (UINT)from;
        // The min keeps a rounding error in to from reaching past the last source pixel.
        UINT last = std::min(source - 1, (UINT)std::ceil(to) - 1);
        for (UINT j = first; j <= last; ++j) {
            double overlap = std::min(to, j + 1.0) - std::max(from, (double)j);
            // Slivers left by rounding are dropped.
            if (overlap > 1e-9)
                taps[i].push_back({j, (float)(overlap / scale)});
        }
    }
    return taps;
}

void Box(const uint32_t* src, UINT sw, UINT sh, uint32_t* dst, UINT dw, UINT dh)
{
    std::vector<std::vector<Tap>> across = BoxTaps(sw, dw), down = BoxTaps(sh, dh);
    // Horizontal pass into four float channels per pixel, then the vertical pass.
    std::vector<float> rows((size_t)sh * dw * 4);
    for (UINT y = 0; y < sh; ++y) {
        const uint32_t* in = src + (size_t)y * sw;
        float* out = rows.data() + (size_t)y * dw * 4;
        for (UINT x = 0; x < dw; ++x, out += 4) {
            float sum[4] = {};
            for (const Tap& t : across[x]) {
                uint32_t p = in[t.index];
                for (int c = 0; c < 4; ++c)
                    sum[c] += t.weight * (float)((p >> (8 * c)) & 0xFF);
            }
            std::memcpy(out, sum, sizeof sum);
        }
    }
    for (UINT y = 0; y < dh; ++y) {
        for (UINT x = 0; x < dw; ++x) {
            float sum[4] = {};
            for (const Tap& t : down[y]) {
                const float* in = rows.data() + ((size_t)t.index * dw + x) * 4;
                for (int c = 0; c < 4; ++c)
                    sum[c] += t.weight * in[c];
            }
            // Rounding happens once, after both passes. The clamp is needed because float weights
            // can sum to slightly more than 1 and would spill into the next channel.
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c)
                p |= (uint32_t)std::clamp((int)std::lround(sum[c]), 0, 255) << (8 * c);
            dst[(size_t)y * dw + x] = p;
        }
    }
}

}  // namespace

void ApplyColourKey(uint32_t* pixels, size_t count, D3DCOLOR key)
{
    if (!key)
        return;
    // Exact equality needs unfiltered pixels: averaging would blend the key with its neighbours
    // and it would no longer match.
    for (size_t i = 0; i < count; ++i)
        if (pixels[i] == key)
            pixels[i] = 0;
}

void Resample(DWORD filter, const uint32_t* src, UINT sw, UINT sh, uint32_t* dst, UINT dw, UINT dh)
{
    if (!dw || !dh)
        return;
    if (!sw || !sh) {
        std::fill(dst, dst + (size_t)dw * dh, 0u);
        return;
    }
    // Masking drops flags such as dither: 0x00080005 becomes 5, the box filter.
    DWORD kind = filter == D3DX_DEFAULT ? D3DX_FILTER_BOX : (filter & 0xFF);
    if (sw == dw && sh == dh && kind != D3DX_FILTER_NONE) {
        std::memcpy(dst, src, (size_t)dw * dh * 4);
        return;
    }
    if (kind == D3DX_FILTER_NONE) {
        UINT w = std::min(sw, dw), h = std::min(sh, dh);
        for (UINT y = 0; y < dh; ++y) {
            uint32_t* out = dst + (size_t)y * dw;
            if (y < h)
                std::memcpy(out, src + (size_t)y * sw, (size_t)w * 4);
            // Rows within the source are cleared from column w on, rows below it from column 0.
            std::fill(out + (y < h ? w : 0), out + dw, 0u);
        }
    } else if (kind == D3DX_FILTER_POINT) {
        for (UINT y = 0; y < dh; ++y) {
            // Rounds down, so shrinking 4 rows to 2 takes rows 0 and 2. The product is 64-bit so
            // that large sizes cannot overflow.
            const uint32_t* in = src + (size_t)((uint64_t)y * sh / dh) * sw;
            for (UINT x = 0; x < dw; ++x)
                dst[(size_t)y * dw + x] = in[(uint64_t)x * sw / dw];
        }
    } else {
        Box(src, sw, sh, dst, dw, dh);
    }
}

}  // namespace tw::d3dx
