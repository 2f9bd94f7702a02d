// PNG through libpng: every colour type and bit depth, interlacing and transparency chunks, expanded
// to 8-bit B, G, R, A. Sixteen-bit samples keep their high byte, with no gamma applied.
#include "platform/d3dx9/image_decode.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

namespace tw::d3dx {
namespace {

struct MemoryReader {
    const BYTE* data;
    size_t size;
    size_t at;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (count > reader->size - reader->at)
        png_error(png, "truncated");
    std::memcpy(out, reader->data + reader->at, count);
    reader->at += count;
}

// libpng reports errors through a jump back to the setjmp of the call; frames in between hold plain data.
void Error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Warning(png_structp, png_const_charp) {}

}  // namespace

bool ReadPng(const BYTE* data, size_t size, bool headerOnly, DecodedImage& image)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Error, Warning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{data, size, 0};
    // Rows are written straight into level 0, sized before libpng reads any pixel.
    BYTE** volatile rows = nullptr;
    volatile bool ok = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &reader, ReadBytes);
        png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
        png_read_info(png, info);
        png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
        int colourType = png_get_color_type(png, info);
        bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
        bool colour = colourType & PNG_COLOR_MASK_COLOR;
        D3DFORMAT reported = alpha ? D3DFMT_A8R8G8B8 : colour ? D3DFMT_X8R8G8B8 : D3DFMT_L8;
        if (ImageSizeAllowed(width, height)) {
            StartArgbImage(image, width, height, reported, D3DXIFF_PNG, headerOnly);
            if (headerOnly) {
                ok = true;
            } else {
                png_set_expand(png);
                png_set_strip_16(png);
                png_set_gray_to_rgb(png);
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
                png_set_bgr(png);
                png_set_interlace_handling(png);
                png_read_update_info(png, info);
                if (png_get_rowbytes(png, info) == (size_t)width * 4) {
                    ImageLevel& level = image.levels[0];
                    rows = static_cast<BYTE**>(png_malloc(png, sizeof(BYTE*) * height));
                    for (png_uint_32 y = 0; y < height; ++y)
                        rows[y] = level.bits.data() + (size_t)y * level.pitch;
                    png_read_image(png, rows);
                    png_read_end(png, nullptr);
                    ok = true;
                }
            }
        }
    }
    if (rows)
        png_free(png, rows);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return ok;
}

}  // namespace tw::d3dx
