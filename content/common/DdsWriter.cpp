/*
 * Serialises a chain of images into an in-memory DDS file. WriteDds checks the format and the
 * level sizes before it allocates anything, fills a zeroed header by byte offset, then has
 * AppendLevel add the levels from largest to smallest. MakeDdsTexture puts BuildMipChain in front
 * of that path. Failures come back as null, and a successful call hands the caller a newly
 * allocated Blob.
 */
#include "content/common/DdsWriter.h"

#include "core/Blob.h"
#include "platform/d3d9/dxt.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kHeaderSize = 124, kPixelFormatSize = 32;
constexpr uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8, kPixelFormat = 0x1000, kMipCount = 0x20000,
                   kLinearSize = 0x80000;
constexpr uint32_t kPfAlphaPixels = 0x1, kPfFourCC = 0x4, kPfRgb = 0x40;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;

// Overwrites four existing bytes, lowest first, so at + 4 must not pass the end of out. The value
// 124 becomes 7C 00 00 00.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

bool IsBlock(D3DFORMAT format) { return format == D3DFMT_DXT1 || format == D3DFMT_DXT5; }

// Blocks cover 4 x 4 texels and partial ones count whole: a 5 x 3 DXT1 level takes 2 x 1 blocks of
// 8 bytes, 16 in all.
size_t LevelBytes(D3DFORMAT format, int w, int h)
{
    if (IsBlock(format))
        return size_t(std::max(1, (w + 3) / 4)) * size_t(std::max(1, (h + 3) / 4)) * (format == D3DFMT_DXT1 ? 8 : 16);
    return size_t(w) * size_t(h) * 4;
}

void AppendLevel(std::vector<uint8_t>& out, const Image& level, D3DFORMAT format)
{
    const int w = level.Width(), h = level.Height();
    if (!IsBlock(format)) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                D3DCOLOR c = level.Packed(x, y);
                // The unused byte is written as FF whatever alpha the image holds.
                if (format == D3DFMT_X8R8G8B8)
                    c |= 0xFF000000u;
                // Low byte first puts 0xAARRGGBB in the file as B, G, R, A, which is what the
                // header's channel masks describe.
                for (int i = 0; i < 4; ++i)
                    out.push_back(uint8_t(c >> (8 * i)));
            }
        return;
    }
    const size_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    for (int by = 0; by < std::max(1, (h + 3) / 4); ++by)
        for (int bx = 0; bx < std::max(1, (w + 3) / 4); ++bx) {
            // Texels past a small level's edge repeat its last row and column.
            uint32_t pixels[16];
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    pixels[j * 4 + i] = level.Packed(std::min(bx * 4 + i, w - 1), std::min(by * 4 + j, h - 1));
            uint8_t block[16];
            tw::d3d9::EncodeDxtBlock(format, pixels, block);
            // The buffer has room for a DXT5 block; for DXT1 just its first 8 bytes are taken.
            out.insert(out.end(), block, block + blockBytes);
        }
}

}  // namespace

Blob* WriteDds(const std::vector<Image>& levels, D3DFORMAT format)
{
    if (levels.empty() || !(format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || IsBlock(format)))
        return nullptr;
    const int width = levels[0].Width(), height = levels[0].Height();
    if (width <= 0 || height <= 0)
        return nullptr;
    // Halving rounds down and stops at 1, so 5 x 3 must be followed by 2 x 1 and then 1 x 1. The
    // chain may end before 1 x 1.
    for (size_t i = 1; i < levels.size(); ++i)
        if (levels[i].Width() != std::max(1, levels[i - 1].Width() / 2) ||
            levels[i].Height() != std::max(1, levels[i - 1].Height() / 2))
            return nullptr;

    // Header fields that are not set below stay zero.
    std::vector<uint8_t> out(4 + kHeaderSize, 0);
    std::memcpy(out.data(), "DDS ", 4);
    const size_t h = 4;
    const bool chain = levels.size() > 1;
    Put32(out, h + 0, kHeaderSize);
    Put32(out, h + 4,
          kCaps | kHeight | kWidth | kPixelFormat | (IsBlock(format) ? kLinearSize : kPitch) | (chain ? kMipCount : 0));
    Put32(out, h + 8, uint32_t(height));
    Put32(out, h + 12, uint32_t(width));
    // Block formats give the byte size of the whole top level here, the others that of one row:
    // 65536 for 256 x 256 DXT5, 1024 for 256 texels of A8R8G8B8.
    Put32(out, h + 16, uint32_t(IsBlock(format) ? LevelBytes(format, width, height) : size_t(width) * 4));
    Put32(out, h + 24, uint32_t(levels.size()));
    const size_t pf = h + 72;
    Put32(out, pf + 0, kPixelFormatSize);
    if (IsBlock(format)) {
        Put32(out, pf + 4, kPfFourCC);
        // The D3DFMT_DXT values are themselves the four-character codes, so no translation is
        // needed.
        Put32(out, pf + 8, uint32_t(format));
    } else {
        const bool alpha = format == D3DFMT_A8R8G8B8;
        Put32(out, pf + 4, kPfRgb | (alpha ? kPfAlphaPixels : 0));
        Put32(out, pf + 12, 32);
        Put32(out, pf + 16, 0x00FF0000u);
        Put32(out, pf + 20, 0x0000FF00u);
        Put32(out, pf + 24, 0x000000FFu);
        Put32(out, pf + 28, alpha ? 0xFF000000u : 0);
    }
    Put32(out, h + 104, kCapsTexture | (chain ? kCapsComplex | kCapsMipMap : 0));
    for (const Image& level : levels)
        AppendLevel(out, level, format);

    Blob* blob = new Blob;
    if (!blob->Assign(DWORD(out.size()), out.data())) {
        delete blob;
        return nullptr;
    }
    return blob;
}

Blob* MakeDdsTexture(const Image& top, AlphaUse use, bool tiling, D3DFORMAT format)
{
    // DXT1 keeps no colour in clear texels: filtering would pull black into every cut-out's edge.
    if (format == D3DFMT_DXT1 && use != AlphaUse::Opaque)
        return nullptr;
    return WriteDds(BuildMipChain(top, use, tiling), format);
}
