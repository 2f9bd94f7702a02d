// The TGA reader on arbitrary bytes: header alone, then the whole decode, whose pixels must all exist.
#include "platform/d3dx9/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tw::d3dx::DecodedImage image;
    tw::d3dx::ReadTga(data, size, true, image);
    if (tw::d3dx::ReadTga(data, size, false, image)) {
        const tw::d3dx::ImageLevel& level = image.levels.at(0);
        if (level.bits.size() < level.pitch * level.height)
            __builtin_trap();
    }
    return 0;
}
