/*
 * Builds BMP and TGA images in memory from a spec, writing header fields in file order and then
 * the pixel rows. Both formats store numbers low byte first, which Put16 and Put32 take care of.
 * Unless the spec brings its own pixels, they come from PixelValue, so a test can work out what a
 * decoder should return. Header fields are written as the spec gives them, even where they
 * contradict the data, and the cut comes last so that the header still describes the uncut file.
 */
#include "tests/support/ImageFiles.h"

namespace {

void Put16(std::string& s, uint32_t v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

std::string Rows(const BmpSpec& spec)
{
    const int rows = spec.height < 0 ? -spec.height : spec.height;
    // Rounds a row up to whole 32-bit words: 2 pixels of 24 bits are 48 bits, (48 + 31) / 32 = 2
    // words, so 8 bytes.
    const size_t rowBytes = size_t((spec.width * spec.bits + 31) / 32 * 4);
    std::string out;
    for (int stored = 0; stored < rows; ++stored) {
        // With a positive height the bottom row is stored first, so stored row 0 is y = rows - 1.
        const int y = spec.height < 0 ? stored : rows - 1 - stored;
        std::string row;
        for (int x = 0; x < spec.width; ++x) {
            // At 8 bits the byte is a palette index, x + y. Otherwise the bytes go out blue,
            // green, red, and a fourth byte is 0x80, a value that is neither clear nor opaque if
            // read as alpha.
            const uint32_t v = PixelValue(x, y);
            if (spec.bits == 8)
                row += char((x + y) & 0xFF);
            else
                for (int b = 0; b < spec.bits / 8; ++b)
                    row += char(b < 3 ? (v >> (8 * b)) & 0xFF : 0x80);
        }
        row.resize(rowBytes, 0);
        out += row;
    }
    return out;
}

}  // namespace

// Pixel (1, 2) gives 0x21, 0x62 and 0xA3, so 0x00A36221. The channels stay apart only while each
// sum fits in a byte; red is the first to run out, at x + y = 0x60.
uint32_t PixelValue(int x, int y) { return uint32_t(0x20 + x) | uint32_t(0x60 + y) << 8 | uint32_t(0xA0 + x + y) << 16; }

std::string BmpFile(const BmpSpec& spec)
{
    // Rows are generated only from 8 bits up; for smaller depths spec.rows is used as it is, even
    // when empty.
    const std::string rows = spec.rows.empty() && spec.bits >= 8 ? Rows(spec) : spec.rows;
    // For the default spec this is 14 + 40 = 54; each palette entry adds 4 bytes.
    const uint32_t rowsAt = uint32_t(14 + spec.headerSize + 4 * spec.palette.size() + spec.gap);
    std::string file = spec.type.substr(0, 2);
    Put32(file, uint32_t(rowsAt + rows.size()));
    Put32(file, 0);
    Put32(file, spec.pixelOffset < 0 ? rowsAt : uint32_t(spec.pixelOffset));
    Put32(file, spec.headerSize);
    Put32(file, uint32_t(spec.width));
    Put32(file, uint32_t(spec.height));
    Put16(file, 1);
    Put16(file, uint32_t(spec.bits));
    Put32(file, spec.compression);
    Put32(file, uint32_t(rows.size()));
    Put32(file, 2835);
    Put32(file, 2835);
    Put32(file, spec.coloursUsed);
    Put32(file, 0);
    // The rest of a longer header (sizes meant to be absurd are left at that).
    if (spec.headerSize > 40 && spec.headerSize <= 4096)
        file.append(spec.headerSize - 40, '\0');
    for (uint32_t colour : spec.palette)
        Put32(file, colour);
    file.append(spec.gap, '\x55');
    file += rows;
    // The cut must not exceed the file's length, or the size wraps to a huge number.
    file.resize(size_t(int64_t(file.size()) - spec.cut));
    return file;
}

// The type goes into the header only; the pixels are written uncompressed whatever it says.
std::string TgaFile(const TgaSpec& spec)
{
    std::string file;
    file += char(0);  // no image id
    file += char(0);  // no colour map
    file += char(spec.type);
    file.append(5, '\0');
    Put16(file, 0);
    Put16(file, 0);
    Put16(file, uint32_t(spec.width));
    Put16(file, uint32_t(spec.height));
    file += char(spec.bits);
    // The low bits give the alpha depth and 0x20 marks top-down rows: a 32-bit image has 0x08
    // bottom-up and 0x28 top-down.
    file += char((spec.bits == 32 ? 8 : 0) | (spec.topOrigin ? 0x20 : 0));
    for (int stored = 0; stored < spec.height; ++stored) {
        const int y = spec.topOrigin ? stored : spec.height - 1 - stored;
        for (int x = 0; x < spec.width; ++x) {
            // Default pixels are made opaque, while a pixel function supplies its own alpha.
            const uint32_t v = spec.pixel ? spec.pixel(x, y) : (0xFF000000u | PixelValue(x, y));
            for (int b = 0; b < spec.bits / 8; ++b)
                file += char((v >> (8 * b)) & 0xFF);
        }
    }
    file.resize(size_t(int64_t(file.size()) - spec.cut));
    return file;
}
