/*
 * Judges a rendered frame against a picture on disk, or stores the frame as that picture.
 * MatchesReference checks the pixel count, then either hands the frame to WriteTga and fails, or
 * loads the reference with ReadTga and counts the pixels that differ and those that are not
 * background. Both TGA functions copy pixels as they lie in memory, so the two must keep to one
 * layout.
 */
#include "tests/render/ReferencePicture.h"

#include "tests/platform/d3d9/DeviceFixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tw::test {
namespace {

// Uncompressed 32-bit TGA, rows top-down.
void WriteTga(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height)
{
    uint8_t header[18] = {};
    header[2] = 2;
    // Sizes are stored low byte first: 600 is 0x0258, written as 0x58, 0x02.
    header[12] = uint8_t(width), header[13] = uint8_t(width >> 8);
    header[14] = uint8_t(height), header[15] = uint8_t(height >> 8);
    header[16] = 32;
    header[17] = 0x28;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size() * 4));
}

bool ReadTga(const std::string& path, std::vector<uint32_t>& pixels, int width, int height)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The size test must come first: a file that can't be opened gives an empty string, and the
    // header bytes may be read only once the length is known.
    if (bytes.size() != 18 + size_t(width) * size_t(height) * 4 || uint8_t(bytes[2]) != 2 ||
        (uint8_t(bytes[12]) | uint8_t(bytes[13]) << 8) != width || (uint8_t(bytes[14]) | uint8_t(bytes[15]) << 8) != height)
        return false;
    pixels.resize(size_t(width) * size_t(height));
    std::memcpy(pixels.data(), bytes.data() + 18, pixels.size() * 4);
    return true;
}

}  // namespace

::testing::AssertionResult MatchesReference(const std::vector<uint32_t>& pixels, int width, int height,
                                            const std::string& path, uint32_t background)
{
    if (pixels.size() != size_t(width) * size_t(height))
        return ::testing::AssertionFailure() << "no pixels read back";
    // Comes before the reference is read, so that a picture that does not exist yet can be
    // created.
    if (const char* update = std::getenv("TW_UPDATE_REFERENCES"); update && *update == '1') {
        WriteTga(path, pixels, width, height);
        return ::testing::AssertionFailure() << "wrote " << path;
    }
    std::vector<uint32_t> reference;
    if (!ReadTga(path, reference, width, height))
        return ::testing::AssertionFailure() << "no reference picture " << path;
    int off = 0, shown = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        if (!ColourNear(pixels[i], reference[i], 6))
            ++off;
        shown += (pixels[i] & 0xFFFFFF) != background;
    }
    // In a picture of 10000 pixels, 50 may differ and 51 fail; below, 100 shown pixels fail and
    // 101 pass.
    if (off > int(reference.size() / 200))
        return ::testing::AssertionFailure() << path << ": " << off << " pixels differ";
    if (shown <= int(reference.size() / 100))
        return ::testing::AssertionFailure() << path << ": nothing shows";
    return ::testing::AssertionSuccess();
}

}  // namespace tw::test
