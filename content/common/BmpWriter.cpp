/*
 * Encodes an image as a BMP in a byte vector, then hands it to the caller in a new blob, or null
 * for an image without pixels.
 */
#include "content/common/BmpWriter.h"

#include "core/Blob.h"

#include <vector>

namespace {

// Lowest byte first, as BMP fields are stored: 54 in 4 bytes becomes 54, 0, 0, 0.
void Put(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

Blob* WriteBmp(const Image& image)
{
    const int w = image.Width(), h = image.Height();
    if (w <= 0 || h <= 0)
        return nullptr;
    // Rounded up to a multiple of 4: a width of 5 needs 15 bytes and takes 16.
    const uint32_t rowBytes = (uint32_t(w) * 3 + 3) / 4 * 4;
    const uint32_t pixelBytes = rowBytes * uint32_t(h);
    std::vector<uint8_t> out;
    out.reserve(54 + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    Put(out, 54 + pixelBytes, 4);
    Put(out, 0, 4);
    Put(out, 54, 4);
    Put(out, 40, 4);
    Put(out, uint32_t(w), 4);
    Put(out, uint32_t(h), 4);
    Put(out, 1, 2);
    Put(out, 24, 2);
    Put(out, 0, 4);  // no compression
    Put(out, pixelBytes, 4);
    Put(out, 2835, 4);  // 72 dots per inch
    Put(out, 2835, 4);
    Put(out, 0, 4);
    Put(out, 0, 4);
    // The positive height in the header means that the last row comes first.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x)
            Put(out, image.Packed(x, y) & 0xFFFFFFu, 3);
        for (uint32_t pad = uint32_t(w) * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    Blob* blob = new Blob;
    if (!blob->Assign(DWORD(out.size()), out.data())) {
        delete blob;
        return nullptr;
    }
    return blob;
}
