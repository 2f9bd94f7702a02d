// The DDS reader on arbitrary bytes; every level it accepts is converted to working pixels, so the block
// decoders and row sizes are exercised on whatever the header claims.
#include "platform/d3dx9/image_decode.h"
#include "platform/d3dx9/pixel_format.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tw::d3dx::DecodedImage image;
    if (!tw::d3dx::ReadDds(data, size, false, image))
        return 0;
    for (const tw::d3dx::ImageLevel& level : image.levels) {
        if (level.width > 256 || level.height > 256)
            continue;
        std::vector<uint32_t> pixels((size_t)level.width * level.height);
        tw::d3dx::ReadPixels(image.pixelFormat, level.bits.data(), level.pitch, 0, 0, level.width, level.height,
                             pixels.data());
    }
    return 0;
}
