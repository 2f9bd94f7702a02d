// The JPEG kit on arbitrary bytes: the header query, then decoding at a reduction chosen by the last byte.
#include "platform/d3dx9/image_decode.h"
#include "platform/imagekit/JpegImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UINT width, height;
    JpegImage::ReadSizeFromMemory(data, size, &width, &height);
    JpegImage image;
    UINT reduction = size ? data[size - 1] % 10 : 1;
    if (image.DecodeFromMemory(data, size, reduction, size && (data[size - 1] & 0x80))) {
        volatile BYTE last = image.Bits()[(size_t)image.Pitch() * image.Height() - 1];
        (void)last;
    }
    tw::d3dx::DecodedImage decoded;
    tw::d3dx::ReadJpeg(data, size, false, decoded);
    return 0;
}
