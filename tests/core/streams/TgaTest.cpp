// DataStream::ReadTga on the accepted header kinds, the id field, colour maps and truncated files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/DataStream.h"

namespace {

// The defaults describe an uncompressed true-colour image of 2 by 2 pixels at 24 bits, which needs
// 2 * 2 * 3 = 12 pixel bytes. Descriptor 0x20 puts the first row at the top.
struct Header {
    uint8_t idLength = 0, mapType = 0, imageType = 2;
    uint16_t mapFirst = 0, mapLength = 0;
    uint8_t mapBits = 0;
    uint16_t width = 2, height = 2;
    uint8_t depth = 24, descriptor = 0x20;
};

std::string Le16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }

// Builds the 18-byte header field by field (3 + 4 + 1 + 8 + 2), since the struct has padding
// before its 16-bit members and cannot be copied out as it is. Both origin fields are written as
// 0.
std::string Bytes(const Header& h)
{
    std::string s;
    s += char(h.idLength);
    s += char(h.mapType);
    s += char(h.imageType);
    s += Le16(h.mapFirst) + Le16(h.mapLength);
    s += char(h.mapBits);
    s += Le16(0) + Le16(0) + Le16(h.width) + Le16(h.height);
    s += char(h.depth);
    s += char(h.descriptor);
    return s;
}

// Keeps the source blob alive for as long as the stream over it, and deletes the image that
// ReadTga returned; deleting null after a refusal does nothing.
struct Parsed {
    Blob blob;
    DataStream stream;
    TgaImage* image = nullptr;
    explicit Parsed(const std::string& bytes)
    {
        blob.Assign(DWORD(bytes.size()), bytes.data());
        stream.Open(nullptr, DataStream::kMemory, &blob);
        image = stream.ReadTga();
    }
    ~Parsed() { delete image; }
};

struct TgaCase {
    const char* name;
    Header header;
    std::string after;  // id, palette and pixel bytes
    bool accepted;
    // What the image must hold as pixel bytes: run-length packets stay packed, and bytes after the
    // pixels are included.
    std::string pixels;
};

Header With(uint8_t mapType, uint8_t imageType, uint8_t depth = 24)
{
    Header h;
    h.mapType = mapType;
    h.imageType = imageType;
    h.depth = depth;
    return h;
}

TEST(ReadTga, AcceptsTheImageKindsItReads)
{
    const std::string rgb(12, 'p');
    const std::string grey(4, 'g');
    Header mapped = With(1, 1, 8);
    // Two entries of 24 bits make the 6 palette bytes "AAABBB".
    mapped.mapLength = 2;
    mapped.mapBits = 24;
    Header id = With(0, 2);
    id.idLength = 3;
    // In the run-length cases 0x83 is a packet header: the high bit marks a run and the low bits
    // hold 3, so one value is repeated 3 + 1 = 4 times, filling the 2 by 2 image. The cut cases
    // fall short at different places: 11 of 12 pixel bytes, 5 of 200 id bytes, 4 of 6 palette
    // bytes.
    const TgaCase cases[] = {
        {"true colour", With(0, 2), rgb, true, rgb},
        {"grey", With(0, 3, 8), grey, true, grey},
        {"true colour rle", With(0, 10), "\x83ppp", true, "\x83ppp"},
        {"grey rle", With(0, 11, 8), "\x83g", true, "\x83g"},
        {"colour mapped", mapped, "AAABBB" + grey, true, grey},
        {"colour mapped rle", [&] { Header h = mapped; h.imageType = 9; return h; }(), "AAABBB\x83\x01", true, "\x83\x01"},
        {"id field skipped", id, "ID!" + rgb, true, rgb},
        {"extra bytes kept", With(0, 2), rgb + "footer", true, rgb + "footer"},
        {"mapped type without map", With(0, 1, 8), grey, false, ""},
        {"map with true colour type", [&] { Header h = mapped; h.imageType = 2; return h; }(), "AAABBB" + rgb, false, ""},
        {"unknown type", With(0, 4), rgb, false, ""},
        {"unknown map type", With(2, 1), rgb, false, ""},
        {"pixels cut", With(0, 2), rgb.substr(0, 11), false, ""},
        {"id cut", [] { Header h = With(0, 10); h.idLength = 200; return h; }(), "short", false, ""},
        {"palette cut", mapped, "AAAB", false, ""},
    };
    for (const TgaCase& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p(Bytes(c.header) + c.after);
        ASSERT_EQ(p.image != nullptr, c.accepted);
        if (!p.image)
            continue;
        EXPECT_EQ(p.image->imageType, c.header.imageType);
        EXPECT_EQ(p.image->width, 2);
        EXPECT_EQ(p.image->descriptor, 0x20);
        ASSERT_EQ(p.image->pixelByteCount, c.pixels.size());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(p.image->pixels), p.image->pixelByteCount), c.pixels);
        if (c.header.mapType) {
            ASSERT_EQ(p.image->paletteByteCount, 6);
            EXPECT_EQ(std::memcmp(p.image->palette, "AAABBB", 6), 0);
        } else {
            EXPECT_EQ(p.image->palette, nullptr);
        }
    }
}

TEST(ReadTga, TruncatedHeadersAndHugePalettesAreRefused)
{
    const std::string header = Bytes(With(0, 2));
    // Tries lengths 0 to 17, each at least one byte short of a whole header.
    for (size_t n = 0; n < header.size(); ++n) {
        Parsed p(header.substr(0, n));
        EXPECT_EQ(p.image, nullptr) << n;
    }
    Header huge = With(1, 1, 8);
    huge.mapLength = 0xFFFF;
    huge.mapBits = 32;  // 262140 bytes: more than the 16-bit count holds
    // The 300000 bytes cover the whole claimed palette, so the refusal comes from its size and not
    // from a short file.
    Parsed p(Bytes(huge) + std::string(300000, 'x'));
    EXPECT_EQ(p.image, nullptr);
}

}  // namespace
