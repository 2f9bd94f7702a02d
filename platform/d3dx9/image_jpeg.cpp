// JPEG through the image kit, at full size, widened to working pixels.
#include "platform/d3dx9/image_decode.h"

#include "platform/imagekit/JpegImage.h"

namespace tw::d3dx {

bool ReadJpeg(const BYTE* data, size_t size, bool headerOnly, DecodedImage& image)
{
    // The header-only path takes the size without decoding any pixels.
    if (headerOnly) {
        UINT width, height;
        if (!JpegImage::ReadSizeFromMemory(data, size, &width, &height) || !ImageSizeAllowed(width, height))
            return false;
        StartArgbImage(image, width, height, D3DFMT_X8R8G8B8, D3DXIFF_JPG, true);
        return true;
    }
    JpegImage jpeg;
    if (!jpeg.DecodeFromMemory(data, size, 1, false))
        return false;
    StartArgbImage(image, jpeg.Width(), jpeg.Height(), D3DFMT_X8R8G8B8, D3DXIFF_JPG, false);
    ImageLevel& level = image.levels[0];
    for (UINT y = 0; y < jpeg.Height(); ++y) {
        // Source rows are stepped by the decoder's own pitch, which is not assumed to be three
        // bytes per pixel.
        const BYTE* src = jpeg.Bits() + (size_t)y * jpeg.Pitch();
        uint32_t* dst = reinterpret_cast<uint32_t*>(level.bits.data() + (size_t)y * level.pitch);
        // Source bytes come blue first and alpha is set opaque: 0x10, 0x20, 0x30 becomes
        // 0xFF302010.
        for (UINT x = 0; x < jpeg.Width(); ++x, src += 3)
            dst[x] = 0xFF000000u | ((uint32_t)src[2] << 16) | ((uint32_t)src[1] << 8) | src[0];
    }
    return true;
}

}  // namespace tw::d3dx
