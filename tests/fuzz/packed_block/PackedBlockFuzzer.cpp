// The stream readers on arbitrary bytes: packed blocks one after another, length-prefixed blobs and TGA
// images. No read may pass the stream, and every blob handed out must be as long as it says.
#include <cstdint>
#include <cstdlib>

#include "core/DataStream.h"

namespace {

void Touch(const Blob* blob)
{
    if (blob && blob->data[blob->size] != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Blob bytes;
    if (!bytes.Assign(DWORD(size), data))
        return 0;
    DataStream s;
    if (!s.Open(nullptr, DataStream::kMemory, &bytes))
        return 0;
    for (int i = 0; i < 64; ++i) {
        Blob* block = s.ReadPackedBlock();
        if (!block)
            break;
        Touch(block);
        delete block;
    }
    s.Seek(0, 0);
    while (Blob* blob = s.ReadBlob()) {
        Touch(blob);
        delete blob;
    }
    s.Seek(0, 0);
    if (TgaImage* image = s.ReadTga()) {
        if (image->pixelByteCount && !image->pixels)
            std::abort();
        delete image;
    }
    return 0;
}
