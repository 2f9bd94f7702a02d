// Truevision TGA: colour-mapped, true-colour and grey images, uncompressed or run-length encoded, with
// either origin. The format has no signature, so the header is checked field by field.
#include "platform/d3dx9/image_decode.h"

namespace tw::d3dx {
namespace {

// kRle is a flag added to the other three, so type 10 is run-length encoded true colour.
enum : BYTE { kMapped = 1, kTrueColour = 2, kGrey = 3, kRle = 8 };

// Scales 0..31 to 0..255, rounding to nearest: 31 gives 255 and 16 gives 4095 / 31 = 132.
uint32_t Widen5(uint32_t v) { return (v * 255 + 15) / 31; }

// Converts one stored pixel or map entry to 0xAARRGGBB. The caller must have checked bits, because
// every depth not listed is read as four bytes. Alpha is 0xFF unless alphaBits is nonzero and the
// depth has room for it.
uint32_t ColourFromBytes(const BYTE* p, UINT bits, UINT alphaBits)
{
    switch (bits) {
    case 8:
        return 0xFF000000u | ((uint32_t)p[0] * 0x010101u);
    case 15:
    case 16: {
        uint32_t w = ReadLe16(p);
        uint32_t r = (w >> 10) & 31, g = (w >> 5) & 31, b = w & 31;
        uint32_t a = (bits == 16 && alphaBits) ? ((w & 0x8000) ? 0xFFu : 0u) : 0xFFu;
        return (a << 24) | (Widen5(r) << 16) | (Widen5(g) << 8) | Widen5(b);
    }
    case 24:
        return 0xFF000000u | ((uint32_t)p[2] << 16) | ((uint32_t)p[1] << 8) | p[0];
    default: {
        uint32_t a = alphaBits ? p[3] : 0xFFu;
        return (a << 24) | ((uint32_t)p[2] << 16) | ((uint32_t)p[1] << 8) | p[0];
    }
    }
}

}  // namespace

bool ReadTga(const BYTE* data, size_t size, bool headerOnly, DecodedImage& image)
{
    if (size < 18)
        return false;
    UINT idLength = data[0], mapType = data[1], type = data[2];
    UINT mapFirst = ReadLe16(data + 3), mapLength = ReadLe16(data + 5), mapBits = data[7];
    int64_t width = ReadLe16(data + 12), height = ReadLe16(data + 14);
    UINT bits = data[16], descriptor = data[17];
    UINT alphaBits = descriptor & 15;
    // With the flag removed, type != kind means run-length encoding in the rest of the function.
    UINT kind = type & ~(UINT)kRle;
    if (type != kind && type != (kind | kRle))
        return false;
    if (mapType > 1 || (descriptor & 0xC0))
        return false;
    if (kind == kMapped) {
        if (mapType != 1 || (bits != 8 && bits != 16) || mapLength == 0)
            return false;
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
            return false;
    } else if (kind == kTrueColour) {
        if (bits != 15 && bits != 16 && bits != 24 && bits != 32)
            return false;
    } else if (kind == kGrey) {
        if (bits != 8)
            return false;
    } else {
        return false;
    }
    if (alphaBits > 8)
        return false;
    // Alpha bits must suit the depth: 0 or 8 at 32 bits, 0 or 1 at 16, none otherwise. Mapped
    // images are exempt, as their pixels are indices and the alpha sits in the map.
    if (kind != kMapped && ((bits == 32 && alphaBits != 0 && alphaBits != 8) || (bits == 16 && alphaBits > 1) ||
                            ((bits == 24 || bits == 15 || kind == kGrey) && alphaBits)))
        return false;
    if (!ImageSizeAllowed(width, height))
        return false;

    size_t at = 18 + (size_t)idLength;
    std::vector<uint32_t> map;
    UINT mapEntryBytes = (mapBits + 7) / 8;
    bool mapAlpha = false;
    // A true-colour or grey file may carry a map too; it is not converted, but its bytes must
    // still be skipped to reach the pixels.
    if (mapType == 1) {
        if (at + (size_t)mapLength * mapEntryBytes > size)
            return false;
        if (kind == kMapped) {
            map.resize(mapLength);
            // Map entries have alpha only if their depth can hold it and the descriptor also
            // declares alpha bits.
            UINT mapAlphaBits = mapBits == 32 ? 8 : mapBits == 16 ? 1 : 0;
            for (UINT i = 0; i < mapLength; ++i)
                map[i] = ColourFromBytes(data + at + (size_t)i * mapEntryBytes, mapBits, mapAlphaBits && alphaBits);
            mapAlpha = mapAlphaBits && alphaBits;
        }
        at += (size_t)mapLength * mapEntryBytes;
    }

    D3DFORMAT reported = D3DFMT_X8R8G8B8;
    if (kind == kMapped)
        reported = mapAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    else if (kind == kGrey)
        reported = D3DFMT_L8;
    else if (bits == 15 || bits == 16)
        reported = alphaBits ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
    else if (bits == 24)
        reported = D3DFMT_R8G8B8;
    else
        reported = alphaBits ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;

    UINT pixelBytes = (bits + 7) / 8;
    size_t pixelCount = (size_t)width * (size_t)height;
    // The smallest data that can hold the image: every pixel stored, or one run packet per 128 pixels.
    size_t least = type == kind ? pixelCount : (pixelCount + 127) / 128;
    // Tested before the pixels are allocated, so a short file cannot claim a huge image. For 300
    // run-length encoded 24-bit pixels, least is 427 / 128 = 3 packets of 4 bytes, so at least 12
    // bytes must remain.
    if (at > size || (size - at) / (type == kind ? pixelBytes : pixelBytes + 1) < least)
        return false;
    StartArgbImage(image, (UINT)width, (UINT)height, reported, D3DXIFF_TGA, headerOnly);
    if (headerOnly)
        return true;

    // Decoded in file order; each pixel is placed by the origin bits.
    bool rightToLeft = descriptor & 0x10, topDown = descriptor & 0x20;
    ImageLevel& level = image.levels[0];
    // Without the top-down bit the first stored row is the bottom one: at height 4, row 0 lands at
    // y = 3.
    auto place = [&](size_t index, uint32_t colour) {
        size_t row = index / (size_t)width, column = index % (size_t)width;
        size_t y = topDown ? row : (size_t)height - 1 - row;
        size_t x = rightToLeft ? (size_t)width - 1 - column : column;
        reinterpret_cast<uint32_t*>(level.bits.data() + y * level.pitch)[x] = colour;
    };
    // Fails only for a map index outside the stored range. The map starts at index mapFirst: with
    // mapFirst 16, index 18 is entry 2.
    auto convert = [&](const BYTE* p, uint32_t& out) {
        if (kind != kMapped) {
            out = ColourFromBytes(p, bits, alphaBits);
            return true;
        }
        UINT index = bits == 8 ? p[0] : ReadLe16(p);
        if (index < mapFirst || index - mapFirst >= mapLength)
            return false;
        out = map[index - mapFirst];
        return true;
    };
    size_t done = 0;
    // Uncompressed data passes through the same loop as raw packets of one pixel without a packet
    // byte.
    while (done < pixelCount) {
        size_t count = 1;
        bool run = false;
        if (type != kind) {
            if (at >= size)
                return false;
            BYTE packet = data[at++];
            // The low seven bits hold the count less one and the top bit marks a run: 0x83 repeats
            // one pixel 4 times, 0x03 is followed by 4 separate pixels.
            count = (packet & 0x7F) + 1u;
            run = packet & 0x80;
            // A packet may cross from row to row, since place works from the running index, but it
            // may not go past the last pixel.
            if (count > pixelCount - done)
                return false;
        }
        if (run) {
            if (size - at < pixelBytes)
                return false;
            uint32_t colour;
            if (!convert(data + at, colour))
                return false;
            at += pixelBytes;
            for (size_t i = 0; i < count; ++i)
                place(done++, colour);
        } else {
            // Checks the whole packet at once, so the loop below needs no bounds test for each
            // pixel.
            if ((size - at) / pixelBytes < count)
                return false;
            for (size_t i = 0; i < count; ++i, at += pixelBytes) {
                uint32_t colour;
                if (!convert(data + at, colour))
                    return false;
                place(done++, colour);
            }
        }
    }
    return true;
}

}  // namespace tw::d3dx
