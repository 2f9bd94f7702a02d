/*
 * Converts 4x4 blocks between DXT data and 32-bit pixels. DecodeDxtBlock and EncodeDxtBlock split
 * a block into its parts: DXT1 is one 8-byte colour block, the other formats put 8 bytes of alpha
 * before it. The colour codec works on a four-entry palette built from two 565 endpoints, whose
 * numeric order tells a DXT1 decoder which kind of palette it is, so the encoder has to order them
 * to match. DecodeDxt walks a whole image through DecodeDxtBlock and drops the texels beyond its
 * edges.
 */
#include "platform/d3d9/dxt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tw::d3d9 {
namespace {

uint32_t Expand565(uint16_t c)
{
    // Rounded to the nearest 8-bit value, not bit replication, which is one off for a few values.
    uint32_t r = (((c >> 11) & 31) * 527 + 23) >> 6;
    uint32_t g = (((c >> 5) & 63) * 259 + 33) >> 6;
    uint32_t b = ((c & 31) * 527 + 23) >> 6;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Rounds each channel to the nearest step: red 128 gives (128 * 31 + 127) / 255 = 16. The channels
// must lie in 0..255, or they would spill into their neighbours.
uint16_t Pack565(int r, int g, int b)
{
    return (uint16_t)((((r * 31 + 127) / 255) << 11) | (((g * 63 + 127) / 255) << 5) | ((b * 31 + 127) / 255));
}

// Blends each channel by weights that add up to div; alpha comes out opaque. The added (div - 1) /
// 2 rounds thirds to nearest but leaves halves rounded down: 255 and 0 give 170 at 2:1 and 127 at
// 1:1.
uint32_t Mix(uint32_t a, uint32_t b, int wa, int wb, int div)
{
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * wa + cb * wb + (div - 1) / 2) / div) << shift;
    }
    return out;
}

uint16_t Load16(const BYTE* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

void Store16(BYTE* p, uint16_t v)
{
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
}

void DecodeColour(const BYTE* block, bool allowTransparent, uint32_t out[16])
{
    uint16_t c0 = Load16(block), c1 = Load16(block + 2);
    uint32_t palette[4] = {Expand565(c0), Expand565(c1), 0, 0};
    // The raw 565 values are compared, not the expanded colours. Only DXT1 passes
    // allowTransparent; for the other formats the palette has four colours whatever the order.
    if (c0 > c1 || !allowTransparent) {
        palette[2] = Mix(palette[0], palette[1], 2, 1, 3);
        palette[3] = Mix(palette[0], palette[1], 1, 2, 3);
    } else {
        palette[2] = Mix(palette[0], palette[1], 1, 1, 2);
        palette[3] = 0;
    }
    // Two bits per pixel, with pixel 0 in the lowest bits. The cast keeps a top byte of 128 or
    // more from shifting into the sign of an int.
    uint32_t indices = block[4] | (block[5] << 8) | (block[6] << 16) | ((uint32_t)block[7] << 24);
    for (int i = 0; i < 16; ++i)
        out[i] = palette[(indices >> (2 * i)) & 3];
}

int Distance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int x = (int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF);
        d += x * x;
    }
    return d;
}

// Endpoints are the two pixels lying farthest apart along the colours' principal axis (found by power
// iteration on their covariance); then every pixel takes its nearest palette entry. Pixels with alpha
// below 128 use the transparent entry when it is allowed.
void EncodeColour(const uint32_t pixels[16], bool useTransparent, BYTE* block)
{
    int colours[16][3];
    int count = 0;
    bool anyTransparent = false;
    for (int i = 0; i < 16; ++i) {
        // Pixels that will be transparent are kept out of the fit, since their colour is not
        // stored and would only pull the endpoints away.
        if (useTransparent && (pixels[i] >> 24) < 128) {
            anyTransparent = true;
            continue;
        }
        for (int c = 0; c < 3; ++c)
            colours[count][c] = (pixels[i] >> (16 - 8 * c)) & 0xFF;
        ++count;
    }
    // If no pixel was counted both endpoints stay black, and every index becomes 3 below.
    int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    if (count) {
        double mean[3] = {};
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < 3; ++c)
                mean[c] += colours[i][c] / (double)count;
        double cov[3][3] = {};
        for (int i = 0; i < count; ++i)
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    cov[a][b] += (colours[i][a] - mean[a]) * (colours[i][b] - mean[b]);
        // Starting from the covariance row of the widest channel avoids a start orthogonal to the axis.
        int widest = cov[1][1] > cov[0][0] ? 1 : 0;
        widest = cov[2][2] > cov[widest][widest] ? 2 : widest;
        double axis[3] = {cov[widest][0], cov[widest][1], cov[widest][2]};
        for (int iteration = 0; iteration < 8; ++iteration) {
            double next[3] = {};
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    next[a] += cov[a][b] * axis[b];
            // Only the direction matters, so scaling by the largest component is enough to keep
            // the numbers in range. A block of one colour has no covariance and stops here; the
            // scan below then picks the same pixel for both ends.
            double length = std::max({std::fabs(next[0]), std::fabs(next[1]), std::fabs(next[2])});
            if (length < 1e-9)
                break;
            for (int a = 0; a < 3; ++a)
                axis[a] = next[a] / length;
        }
        int lowest = 0, highest = 0;
        double lowDot = 1e30, highDot = -1e30;
        for (int i = 0; i < count; ++i) {
            double dot = colours[i][0] * axis[0] + colours[i][1] * axis[1] + colours[i][2] * axis[2];
            if (dot < lowDot) {
                lowDot = dot;
                lowest = i;
            }
            if (dot > highDot) {
                highDot = dot;
                highest = i;
            }
        }
        for (int c = 0; c < 3; ++c) {
            lo[c] = colours[lowest][c];
            hi[c] = colours[highest][c];
        }
    }
    uint16_t c0 = Pack565(hi[0], hi[1], hi[2]), c1 = Pack565(lo[0], lo[1], lo[2]);
    bool threeColour = anyTransparent;
    // DXT1 reads c0 > c1 as four colours and c0 <= c1 as three plus transparent, so the order is
    // forced to suit the palette chosen.
    if (threeColour ? c0 > c1 : c0 < c1)
        std::swap(c0, c1);
    uint32_t palette[4] = {Expand565(c0), Expand565(c1), 0, 0};
    int entries = 4;
    if (threeColour) {
        palette[2] = Mix(palette[0], palette[1], 1, 1, 2);
        entries = 3;
    } else if (c0 == c1) {
        // Equal endpoints make a DXT1 decoder take the three-colour palette, where index 3 is
        // transparent; using index 0 alone avoids it.
        entries = 1;
    } else {
        palette[2] = Mix(palette[0], palette[1], 2, 1, 3);
        palette[3] = Mix(palette[0], palette[1], 1, 2, 3);
    }
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t best = 0;
        if (threeColour && (pixels[i] >> 24) < 128) {
            best = 3;
        } else {
            int bestDistance = Distance(pixels[i], palette[0]);
            for (int e = 1; e < entries; ++e) {
                int d = Distance(pixels[i], palette[e]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = (uint32_t)e;
                }
            }
        }
        indices |= best << (2 * i);
    }
    Store16(block, c0);
    Store16(block + 2, c1);
    for (int i = 0; i < 4; ++i)
        block[4 + i] = (BYTE)(indices >> (8 * i));
}

void DecodeInterpolatedAlpha(const BYTE* block, BYTE alpha[16])
{
    int a0 = block[0], a1 = block[1];
    int table[8] = {a0, a1};
    // a0 > a1 gives six steps between the ends, otherwise there are four steps plus exact 0 and
    // 255. The added 3 and 2 round to nearest: 255 and 0 give (6 * 255 + 3) / 7 = 219 at index 2.
    if (a0 > a1) {
        for (int k = 2; k < 8; ++k)
            table[k] = ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
    } else {
        for (int k = 2; k < 6; ++k)
            table[k] = ((6 - k) * a0 + (k - 1) * a1 + 2) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    // The 3-bit indices cross byte borders (pixel 2 takes bits 6 to 8), so all 48 bits are
    // gathered first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= (uint64_t)block[2 + i] << (8 * i);
    for (int i = 0; i < 16; ++i)
        alpha[i] = (BYTE)table[(bits >> (3 * i)) & 7];
}

void EncodeInterpolatedAlpha(const uint32_t pixels[16], BYTE* block)
{
    int lo = 255, hi = 0;
    for (int i = 0; i < 16; ++i) {
        int a = pixels[i] >> 24;
        lo = std::min(lo, a);
        hi = std::max(hi, a);
    }
    // The larger value first selects the eight-value table when decoding. If all alphas are equal
    // the indices stay 0, which reads block[0] in either table.
    block[0] = (BYTE)hi;
    block[1] = (BYTE)lo;
    uint64_t bits = 0;
    if (hi > lo) {
        int table[8] = {hi, lo};
        for (int k = 2; k < 8; ++k)
            table[k] = ((8 - k) * hi + (k - 1) * lo + 3) / 7;
        for (int i = 0; i < 16; ++i) {
            int a = pixels[i] >> 24, best = 0;
            for (int k = 1; k < 8; ++k)
                if (std::abs(table[k] - a) < std::abs(table[best] - a))
                    best = k;
            bits |= (uint64_t)best << (3 * i);
        }
    }
    for (int i = 0; i < 6; ++i)
        block[2 + i] = (BYTE)(bits >> (8 * i));
}

}  // namespace

void DecodeDxtBlock(D3DFORMAT format, const BYTE* block, uint32_t out[16])
{
    if (format == D3DFMT_DXT1) {
        DecodeColour(block, true, out);
        return;
    }
    DecodeColour(block + 8, false, out);
    BYTE alpha[16];
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        for (int i = 0; i < 16; ++i) {
            int nibble = (block[i / 2] >> (4 * (i & 1))) & 15;
            alpha[i] = (BYTE)(nibble * 17);
        }
    } else {
        DecodeInterpolatedAlpha(block, alpha);
    }
    for (int i = 0; i < 16; ++i)
        out[i] = (out[i] & 0x00FFFFFFu) | ((uint32_t)alpha[i] << 24);
}

void EncodeDxtBlock(D3DFORMAT format, const uint32_t pixels[16], BYTE* block)
{
    if (format == D3DFMT_DXT1) {
        EncodeColour(pixels, true, block);
        return;
    }
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        // Two pixels share a byte and are ORed in, so the bytes must start at zero.
        std::memset(block, 0, 8);
        for (int i = 0; i < 16; ++i) {
            int nibble = ((pixels[i] >> 24) * 15 + 127) / 255;
            block[i / 2] |= (BYTE)(nibble << (4 * (i & 1)));
        }
    } else {
        EncodeInterpolatedAlpha(pixels, block);
    }
    EncodeColour(pixels, false, block + 8);
}

void DecodeDxt(D3DFORMAT format, const uint8_t* blocks, uint32_t width, uint32_t height, uint8_t* pixels)
{
    const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    // Partial blocks count whole: width 5 makes (5 + 3) / 4 = 2 blocks across. A zero size still
    // reads a block but writes no pixel.
    const uint32_t blocksWide = std::max(1u, (width + 3) / 4);
    const uint32_t blocksHigh = std::max(1u, (height + 3) / 4);
    for (uint32_t by = 0; by < blocksHigh; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            uint32_t texels[16];
            DecodeDxtBlock(format, blocks + (by * blocksWide + bx) * blockBytes, texels);
            for (int i = 0; i < 16; ++i) {
                uint32_t x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
                if (x >= width || y >= height)
                    continue;
                uint8_t* out = pixels + (size_t(y) * width + x) * 4;
                out[0] = uint8_t(texels[i]);
                out[1] = uint8_t(texels[i] >> 8);
                out[2] = uint8_t(texels[i] >> 16);
                out[3] = uint8_t(texels[i] >> 24);
            }
        }
    }
}

}  // namespace tw::d3d9
