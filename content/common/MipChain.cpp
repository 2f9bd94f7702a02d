/*
 * Builds the levels by repeated halving, starting from a copy of the top image whose alpha is
 * first prepared for its use. Each later level is reduced from the one before it. For a cut-out
 * image the averaged alpha is then turned back into 0 or 1, using the solid share measured once on
 * level 0, and the clear texels are refilled with nearby colour before the level serves as the
 * next source.
 */
#include "content/common/MipChain.h"

#include "content/common/TexturePainter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

Image Reduce(const Image& source, AlphaUse use)
{
    const int w = std::max(1, source.Width() / 2), h = std::max(1, source.Height() / 2);
    // A side that is already 1 long gives one texel instead of two, so an 8 x 1 level averages
    // pairs into 4 x 1 and no read leaves the image.
    const int sx = source.Width() > 1 ? 2 : 1, sy = source.Height() > 1 ? 2 : 1;
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            D3DXCOLOR sum(0, 0, 0, 0), solid(0, 0, 0, 0), weighted(0, 0, 0, 0);
            float solidCount = 0;
            for (int j = 0; j < sy; ++j)
                for (int i = 0; i < sx; ++i) {
                    const D3DXCOLOR& c = source.At(x * sx + i, y * sy + j);
                    sum += c;
                    weighted += D3DXCOLOR(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
                    if (c.a >= 0.5f) {
                        solid += c;
                        ++solidCount;
                    }
                }
            D3DXCOLOR c = sum / float(sx * sy);
            // Straight colour is weighted by alpha, so that clear texels lend the level none of theirs.
            if (use == AlphaUse::Straight && weighted.a > 0) {
                // Alpha itself stays the plain mean: one opaque red texel beside three clear ones
                // gives full red at alpha 0.25.
                const float alpha = c.a;
                c = weighted / weighted.a;
                c.a = alpha;
            }
            // A cut-out level's colour comes from its solid texels; its alpha is their share for now.
            if (use == AlphaUse::CutOut && solidCount > 0) {
                const float coverage = c.a;
                c = solid / solidCount;
                c.a = coverage;
            }
            if (use == AlphaUse::Opaque)
                c.a = 1;
            out.At(x, y) = c;
        }
    return out;
}

double SolidShare(const Image& image)
{
    size_t solid = 0;
    for (const D3DXCOLOR& c : image.Pixels())
        solid += c.a >= 0.5f;
    return double(solid) / double(image.Pixels().size());
}

// Alpha made 0 or 1 so that the wanted share of texels stays solid: the texels of highest alpha, ties
// broken by an ordered dither so that an even grey spreads its solid texels evenly.
void Binarise(Image& image, double share)
{
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const int w = image.Width();
    std::vector<std::pair<float, size_t>> order;
    order.reserve(image.Pixels().size());
    for (size_t i = 0; i < image.Pixels().size(); ++i) {
        const int x = int(i % size_t(w)), y = int(i / size_t(w));
        // The dither adds at most 0.0015, far below the 0.25 steps of a 2 x 2 coverage, so it
        // decides between equal alphas without overturning a real difference.
        order.emplace_back(image.Pixels()[i].a + 1e-4f * float(kBayer[y & 3][x & 3]), i);
    }
    // A share of 0.3 over 16 texels rounds 4.8 to 5 solid ones; the partition below brings those 5
    // to the front without sorting the rest.
    const size_t solid = std::min(order.size(), size_t(std::lround(share * double(order.size()))));
    std::nth_element(order.begin(), order.begin() + std::ptrdiff_t(solid), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (D3DXCOLOR& c : image.Pixels())
        c.a = 0;
    for (size_t k = 0; k < solid; ++k)
        image.Pixels()[order[k].second].a = 1;
}

}  // namespace

std::vector<Image> BuildMipChain(const Image& top, AlphaUse use, bool tiling)
{
    std::vector<Image> levels;
    if (top.Empty())
        return levels;
    levels.push_back(top);
    double share = 1;
    if (use == AlphaUse::CutOut) {
        for (D3DXCOLOR& c : levels[0].Pixels())
            c.a = c.a >= 0.5f ? 1.0f : 0.0f;
        share = SolidShare(levels[0]);
        DilateColour(levels[0], 0.5f, tiling);
    } else if (use == AlphaUse::Opaque) {
        for (D3DXCOLOR& c : levels[0].Pixels())
            c.a = 1;
    } else if (use == AlphaUse::Straight) {
        // Colour counts as known from one 8-bit step of alpha upward, so even faint texels keep
        // their own.
        DilateColour(levels[0], 1.f / 255.f, tiling);
    }
    // A side that reaches 1 stays there while the other shrinks: 8 x 2 is followed by 4 x 1, 2 x 1
    // and 1 x 1.
    while (levels.back().Width() > 1 || levels.back().Height() > 1) {
        Image next = Reduce(levels.back(), use);
        if (use == AlphaUse::CutOut) {
            Binarise(next, share);
            DilateColour(next, 0.5f, tiling);
        }
        levels.push_back(std::move(next));
    }
    return levels;
}
