/*
 * Encodes small pictures as BMP, TGA, PNG, JPEG and DDS files held in memory, for tests that need
 * input of a known layout. BMP, TGA and DDS are put together byte by byte with Put16 and Put32,
 * while PNG and JPEG go through libpng and libjpeg. Palette files use PaletteOf to collect the
 * colours and IndexIn to look each pixel up in the same list. PatternPixels and GradientPixels
 * compute source pictures from the coordinates alone, so a test gets the same picture each time.
 */
#include "ImageWriters.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

namespace {

// Low byte first, the order BMP, TGA and DDS use.
void Put16(Bytes& b, uint32_t v)
{
    b.push_back((char)(v & 0xFF));
    b.push_back((char)((v >> 8) & 0xFF));
}

// The low half goes first, so 0x12345678 is stored as 78 56 34 12. Signed values are passed cast
// to unsigned and keep their two's complement bits.
void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Keeps the top five bits of each channel by cutting, not rounding. With the alpha bit on,
// 0xFFFF8040 gives red 31, green 16, blue 8 and the top bit, 0xFE08. Through555 in the reader
// tests mirrors this and must change with it.
uint32_t To555(uint32_t p, bool alphaBit)
{
    uint32_t r = (p >> 19) & 31, g = (p >> 11) & 31, b = (p >> 3) & 31;
    return (alphaBit && (p >> 24) >= 128 ? 0x8000u : 0u) | (r << 10) | (g << 5) | b;
}

// Colours are listed in order of first appearance and compared with their alpha, so two pixels
// that differ only in alpha get separate entries. The search is linear, which is fine for small
// test pictures.
std::vector<uint32_t> PaletteOf(const Pixels& pixels)
{
    std::vector<uint32_t> palette;
    for (uint32_t p : pixels)
        if (std::find(palette.begin(), palette.end(), p) == palette.end())
            palette.push_back(p);
    return palette;
}

// The palette must come from the same pixels: a colour that is not in it gives palette.size(), one
// past the last valid index.
int IndexIn(const std::vector<uint32_t>& palette, uint32_t p)
{
    return (int)(std::find(palette.begin(), palette.end(), p) - palette.begin());
}

}  // namespace

Bytes WriteBmp(const Pixels& pixels, int width, int height, int bpp, bool topDown)
{
    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        palette = PaletteOf(pixels);
        // An index has to fit in bpp bits, so 4 bits allow 16 entries and 8 bits allow 256.
        if (palette.size() > (1u << bpp))
            throw std::logic_error("too many colours for the bit depth");
    }
    // BMP rows are padded to a multiple of 4 bytes. 11 pixels of 24 bits are 264 bits, (264 + 31)
    // / 32 = 9 words, so 36 bytes for 33 bytes of pixels.
    size_t stride = (((size_t)width * bpp + 31) / 32) * 4;
    uint32_t paletteBytes = (uint32_t)palette.size() * 4;
    // The pixels start after the 14-byte file header, the 40-byte info header and four bytes per
    // palette entry; without a palette that is 54.
    uint32_t offset = 14 + 40 + paletteBytes;
    Bytes b = "BM";
    Put32(b, offset + (uint32_t)(stride * height));
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, (uint32_t)width);
    // A negative height is how BMP marks rows stored from the top down.
    Put32(b, (uint32_t)(topDown ? -height : height));
    Put16(b, 1);
    Put16(b, (uint32_t)bpp);
    Put32(b, 0);
    Put32(b, (uint32_t)(stride * height));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, (uint32_t)palette.size());
    Put32(b, 0);
    // The fourth byte of a BMP palette entry is reserved, so alpha is masked off to leave it zero.
    for (uint32_t c : palette)
        Put32(b, c & 0xFFFFFF);
    for (int row = 0; row < height; ++row) {
        // Without topDown the bottom row of the picture is stored first, as a positive height
        // promises.
        int y = topDown ? row : height - 1 - row;
        Bytes line(stride, '\0');
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[(size_t)y * width + x];
            if (bpp <= 8) {
                int bit = x * bpp;
                // Pixels fill a byte from its high bits down. At 4 bits, x = 0 is shifted by 4 and
                // x = 1 by 8 - 4 - 4 = 0; at 8 bits the shift is always 0. The OR keeps the pixels
                // already placed in the byte, which works because the line starts zeroed.
                line[bit / 8] = (char)(line[bit / 8] | (IndexIn(palette, p) << (8 - bpp - bit % 8)));
            } else if (bpp == 16) {
                uint32_t w = To555(p, false);
                line[x * 2] = (char)(w & 0xFF);
                line[x * 2 + 1] = (char)(w >> 8);
            } else {
                // Taking the value from its low byte up gives blue, green, red, and at 32 bits
                // alpha as the fourth byte.
                for (int c = 0; c < bpp / 8; ++c)
                    line[x * (bpp / 8) + c] = (char)((p >> (8 * c)) & 0xFF);
            }
        }
        b += line;
    }
    return b;
}

// Mapped pictures need bits to be 8 and at most 256 colours, because each index is written as one
// byte.
Bytes WriteTga(const Pixels& pixels, int width, int height, TgaKind kind, int bits, int alphaBits, bool rle,
               bool topDown, bool rightToLeft)
{
    std::vector<uint32_t> palette;
    // Colour map entries carry alpha only when 8 alpha bits are asked for; otherwise they are
    // three bytes.
    int mapBits = alphaBits == 8 ? 32 : 24;
    if (kind == TgaKind::Mapped)
        palette = PaletteOf(pixels);
    Bytes b;
    b.push_back(3);  // an image id of three bytes, skipped by readers
    b.push_back(kind == TgaKind::Mapped ? 1 : 0);
    int type = kind == TgaKind::Mapped ? 1 : kind == TgaKind::TrueColour ? 2 : 3;
    // Types 1, 2 and 3 are mapped, true colour and grey; adding 8 marks the run-length form, so
    // run-length true colour is 10.
    b.push_back((char)(type | (rle ? 8 : 0)));
    Put16(b, 0);
    Put16(b, (uint32_t)palette.size());
    b.push_back((char)(kind == TgaKind::Mapped ? mapBits : 0));
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, (uint32_t)width);
    Put16(b, (uint32_t)height);
    b.push_back((char)bits);
    // The low four bits give the alpha depth, 0x10 marks columns stored from the right and 0x20
    // rows stored from the top.
    b.push_back((char)(alphaBits | (rightToLeft ? 0x10 : 0) | (topDown ? 0x20 : 0)));
    b += "id!";
    for (uint32_t c : palette)
        for (int i = 0; i < mapBits / 8; ++i)
            b.push_back((char)((c >> (8 * i)) & 0xFF));
    // Gives the stored bytes of one pixel. Every pixel of a file gets the same length, so the
    // packets below can work in whole pixels.
    auto encode = [&](uint32_t p) {
        Bytes e;
        if (kind == TgaKind::Mapped)
            e.push_back((char)IndexIn(palette, p));
        else if (kind == TgaKind::Grey)
            e.push_back((char)(p & 0xFF));
        else if (bits == 16)
            Put16(e, To555(p, alphaBits == 1));
        else
            for (int i = 0; i < bits / 8; ++i)
                e.push_back((char)((p >> (8 * i)) & 0xFF));
        return e;
    };
    // Pixels are put in file order and encoded before packing. Runs are therefore found on stored
    // values, so colours that become equal in 16 bits join, and since the list has no row breaks a
    // packet may continue into the next row.
    std::vector<Bytes> stored;
    for (int row = 0; row < height; ++row) {
        int y = topDown ? row : height - 1 - row;
        for (int column = 0; column < width; ++column) {
            int x = rightToLeft ? width - 1 - column : column;
            stored.push_back(encode(pixels[(size_t)y * width + x]));
        }
    }
    if (!rle) {
        for (const Bytes& e : stored)
            b += e;
        return b;
    }
    // Runs of equal pixels become run packets, everything else raw packets; both at most 128 long.
    size_t i = 0;
    while (i < stored.size()) {
        size_t run = 1;
        while (i + run < stored.size() && run < 128 && stored[i + run] == stored[i])
            ++run;
        if (run >= 2) {
            // The top bit marks a run and the low seven bits hold the length less one, so five
            // equal pixels give 0x84 followed by one pixel. That field is why 128 is the limit.
            b.push_back((char)(0x80 | (run - 1)));
            b += stored[i];
            i += run;
            continue;
        }
        // A raw packet grows until the next pixel would begin a pair. For A B C C it takes A and
        // B, header 0x01, and leaves C C to a run packet, header 0x81. The very last pixel has no
        // neighbour to compare with and simply joins. The first pixel is known not to start a run,
        // so the count begins at 1.
        size_t raw = 1;
        while (i + raw < stored.size() && raw < 128 &&
               (i + raw + 1 >= stored.size() || stored[i + raw] != stored[i + raw + 1]))
            ++raw;
        b.push_back((char)(raw - 1));
        for (size_t k = 0; k < raw; ++k)
            b += stored[i + k];
        i += raw;
    }
    return b;
}

// Bit depth must be 8 or 16, as samples are laid out in whole bytes; palette pictures use 8.
Bytes WritePng(const Pixels& pixels, int width, int height, int colourType, int bitDepth)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    // Sends libpng's output to the end of the string reached through the io pointer, so out must
    // outlive the write calls.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<Bytes*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
        },
        nullptr);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, bitDepth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<uint32_t> palette;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        palette = PaletteOf(pixels);
        std::vector<png_color> entries;
        std::vector<png_byte> alphas;
        for (uint32_t c : palette) {
            entries.push_back({(png_byte)(c >> 16), (png_byte)(c >> 8), (png_byte)c});
            alphas.push_back((png_byte)(c >> 24));
        }
        // The palette and its alphas must be set before png_write_info, which writes those chunks.
        // Both lists follow palette order, so entry n of one belongs to entry n of the other.
        png_set_PLTE(png, info, entries.data(), (int)entries.size());
        png_set_tRNS(png, info, alphas.data(), (int)alphas.size(), nullptr);
    }
    png_write_info(png, info);
    int channels = colourType == PNG_COLOR_TYPE_RGBA ? 4 : colourType == PNG_COLOR_TYPE_RGB ? 3
                   : colourType == PNG_COLOR_TYPE_GRAY_ALPHA                                ? 2
                                                                                            : 1;
    int sampleBytes = bitDepth / 8;
    std::vector<png_byte> row((size_t)width * channels * sampleBytes);
    for (int y = 0; y < height; ++y) {
        png_byte* o = row.data();
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[(size_t)y * width + x];
            uint32_t values[4];
            int n = 0;
            if (colourType == PNG_COLOR_TYPE_PALETTE) {
                values[n++] = (uint32_t)IndexIn(palette, p);
            } else if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
                values[n++] = p & 0xFF;
                if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
                    values[n++] = p >> 24;
            } else {
                // PNG stores red first, the reverse of the BMP and TGA byte order.
                values[n++] = (p >> 16) & 0xFF;
                values[n++] = (p >> 8) & 0xFF;
                values[n++] = p & 0xFF;
                if (colourType == PNG_COLOR_TYPE_RGBA)
                    values[n++] = p >> 24;
            }
            for (int c = 0; c < n; ++c) {
                if (sampleBytes == 2) {
                    // Multiplying by 257 repeats the byte, so 0xAB becomes 0xABAB and 255 becomes
                    // 65535, and a reader that reduces to 8 bits gets the original back. PNG
                    // samples are big-endian, hence the high byte first.
                    uint32_t v = colourType == PNG_COLOR_TYPE_PALETTE ? values[c] : values[c] * 257;
                    *o++ = (png_byte)(v >> 8);
                    *o++ = (png_byte)v;
                } else {
                    *o++ = (png_byte)values[c];
                }
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Alpha is dropped. A libjpeg error ends the process, since jpeg_std_error installs the library's
// default handler.
Bytes WriteJpeg(const Pixels& pixels, int width, int height, int quality, JpegColour colour)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer and size 0 makes libjpeg allocate the memory with malloc and
    // enlarge it as needed; releasing it is left to this function.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = (JDIMENSION)width;
    cinfo.image_height = (JDIMENSION)height;
    cinfo.input_components = colour == JpegColour::Grey ? 1 : colour == JpegColour::Cmyk ? 4 : 3;
    cinfo.in_color_space = colour == JpegColour::Grey ? JCS_GRAYSCALE : colour == JpegColour::Cmyk ? JCS_CMYK : JCS_RGB;
    // Must come after in_color_space is set, because the defaults depend on it, and before
    // jpeg_set_quality, whose tables it would otherwise overwrite.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row((size_t)width * cinfo.input_components);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
    while (cinfo.next_scanline < cinfo.image_height) {
        int y = (int)cinfo.next_scanline;
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[(size_t)y * width + x];
            JSAMPLE r = (JSAMPLE)(p >> 16), g = (JSAMPLE)(p >> 8), b = (JSAMPLE)p;
            if (colour == JpegColour::Grey) {
                row[x] = b;
            } else if (colour == JpegColour::Cmyk) {
                // libjpeg marks CMYK files as Adobe's, whose inks are stored inverted: 255 - ink.
                JSAMPLE* o = &row[(size_t)x * 4];
                o[0] = r;
                o[1] = g;
                o[2] = b;
                // In inverted form 255 means no black ink, so the other three samples can be the
                // red, green and blue values unchanged.
                o[3] = 255;
            } else {
                JSAMPLE* o = &row[(size_t)x * 3];
                o[0] = r;
                o[1] = g;
                o[2] = b;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Finishing flushes the last bytes and sets the final buffer and size, so the copy into out
    // has to wait until then.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

// The levels are appended as given, largest first, without comparing their number or length with
// mipCount. Tests use this to claim more levels than are stored or to pass a whole chain as one
// block.
Bytes WriteDds(D3DFORMAT format, int width, int height, const std::vector<Bytes>& levels, int mipCount)
{
    struct Masks {
        D3DFORMAT format;
        uint32_t bits, r, g, b, a;
    };
    static const Masks kMasks[] = {
        {D3DFMT_A8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {D3DFMT_X8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0},
        {D3DFMT_R8G8B8, 24, 0xFF0000, 0xFF00, 0xFF, 0},            {D3DFMT_R5G6B5, 16, 0xF800, 0x07E0, 0x1F, 0},
        {D3DFMT_X1R5G5B5, 16, 0x7C00, 0x03E0, 0x1F, 0},            {D3DFMT_A1R5G5B5, 16, 0x7C00, 0x03E0, 0x1F, 0x8000},
        {D3DFMT_A4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0xF000},
    };
    Bytes b = "DDS ";
    Put32(b, 124);
    // The base flags announce caps, height, width and pixel format; 0x20000 says the mip count
    // field is valid.
    Put32(b, 0x1007 | (mipCount > 1 ? 0x20000u : 0u));
    // DDS stores height before width.
    Put32(b, (uint32_t)height);
    Put32(b, (uint32_t)width);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, (uint32_t)mipCount);
    for (int i = 0; i < 11; ++i)
        Put32(b, 0);
    Put32(b, 32);
    bool fourCC = format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
                  format == D3DFMT_DXT5;
    if (fourCC) {
        Put32(b, 0x4);
        // The D3DFMT_DXT values are themselves the four-character codes, so the enum value goes in
        // as it is. The bit count and the four masks that follow stay zero.
        Put32(b, (uint32_t)format);
        for (int i = 0; i < 5; ++i)
            Put32(b, 0);
    } else {
        const Masks* m = nullptr;
        for (const Masks& k : kMasks)
            if (k.format == format)
                m = &k;
        // Only formats with a row in kMasks can be described by bit masks; any other uncompressed
        // format throws.
        if (!m)
            throw std::logic_error("no DDS masks for the format");
        Put32(b, 0x40 | (m->a ? 0x1u : 0u));
        Put32(b, 0);
        Put32(b, m->bits);
        Put32(b, m->r);
        Put32(b, m->g);
        Put32(b, m->b);
        Put32(b, m->a);
    }
    // 0x1000 marks a texture, and 0x400008 adds the mipmap and complex bits for a chain. The four
    // zero fields after it bring the header to its stated 124 bytes.
    Put32(b, 0x1000 | (mipCount > 1 ? 0x400008u : 0u));
    for (int i = 0; i < 4; ++i)
        Put32(b, 0);
    for (const Bytes& level : levels)
        b += level;
    return b;
}

// For any format but DXT1 a level is written as four bytes per pixel, so the format must be a
// 32-bit one. The colours list is emptied first and then receives one entry per level.
Bytes WriteColouredDdsChain(D3DFORMAT format, UINT side, UINT levels, std::vector<uint32_t>& colours)
{
    std::vector<Bytes> stored;
    colours.clear();
    for (UINT i = 0; i < levels; ++i) {
        UINT s = std::max(1u, side >> i);
        // The bits of i + 1 switch red, green and blue: level 0 is red, 1 green, 2 yellow, 3 blue.
        // Level 7 is black and level 8 is red again, so colours differ within the first eight
        // levels. Channels are 0 or 255, which 5 and 6 bits hold without loss.
        uint32_t colour = 0xFF000000u | (((i + 1) & 1) ? 0xFF0000u : 0) | (((i + 1) & 2) ? 0x00FF00u : 0) |
                          (((i + 1) & 4) ? 0xFFu : 0);
        colours.push_back(colour);
        Bytes level;
        if (format == D3DFMT_DXT1) {
            // A block of one colour: both endpoints that colour, every index 0.
            uint16_t c565 = (uint16_t)(((colour >> 8) & 0xF800) | ((colour >> 5) & 0x07E0) | ((colour >> 3) & 0x1F));
            // Blocks cover 4x4 pixels and partial ones count in full: a side of 6 gives 2 per
            // side, 4 blocks of 8 bytes.
            for (UINT b = 0; b < std::max(1u, (s + 3) / 4) * std::max(1u, (s + 3) / 4); ++b) {
                level.append(reinterpret_cast<const char*>(&c565), 2);
                level.append(reinterpret_cast<const char*>(&c565), 2);
                level.append(4, '\0');
            }
        } else {
            for (UINT k = 0; k < s * s; ++k)
                level.append(reinterpret_cast<const char*>(&colour), 4);
        }
        stored.push_back(level);
    }
    return WriteDds(format, (int)side, (int)side, stored, (int)levels);
}

// Colour count must be above zero, since it is a divisor. It is an upper limit: a 17x6 picture has
// 102 pixels and cannot show 200 colours.
Pixels PatternPixels(int width, int height, int colourCount, bool withAlpha)
{
    Pixels out((size_t)width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t k = (uint32_t)((x * 7 + y * 3 + (x / 3) * (y / 2)) % colourCount);
            // The multiplication wraps at 32 bits and scatters neighbouring indices over the
            // colour range. Index 1 gives 0x9E3779B1, so its colour is 0x9E3779; index 0 is black.
            uint32_t hash = k * 2654435761u;
            uint32_t rgb = (hash >> 8) & 0xFFFFFF;
            // Alpha also depends only on the index, so it adds no further colours. Index 1 gets
            // 97, while index 0 is fully transparent.
            uint32_t a = withAlpha ? ((k * 97) & 0xFF) : 0xFF;
            out[(size_t)y * width + x] = (a << 24) | rgb;
        }
    return out;
}

Pixels GradientPixels(int width, int height)
{
    Pixels out((size_t)width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The max keeps a picture one pixel wide from dividing by zero. At width 32, column 16
            // gives 4080 / 31 = 131 and the last column exactly 255.
            uint32_t r = (uint32_t)(x * 255 / std::max(1, width - 1));
            uint32_t g = (uint32_t)(y * 255 / std::max(1, height - 1));
            // Blue grows along the diagonal and reaches 255 in the far corner, where x + y equals
            // width + height - 2.
            uint32_t b = (uint32_t)((x + y) * 255 / std::max(1, width + height - 2));
            out[(size_t)y * width + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    return out;
}
