// Inside the layer: image files decoded into a neutral in-memory image, and the readers behind it.
// Every reader refuses sizes of zero, negative sizes and sizes beyond the limits below before it
// allocates anything, and refuses data that ends before the image does.
#pragma once

#include "platform/d3dx9/host_file.h"
#include "platform/d3dx9/images.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace tw::d3dx {

constexpr UINT kMaxImageSide = 32768;
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 26;

// Whether an image of width x height may be decoded; both must be positive.
bool ImageSizeAllowed(int64_t width, int64_t height);

struct ImageLevel {
    UINT width = 0;
    UINT height = 0;
    size_t pitch = 0;
    std::vector<BYTE> bits;
};

struct DecodedImage {
    D3DXIMAGE_INFO info{};
    // The format of the level bits: DDS keeps its stored format, the other readers give A8R8G8B8.
    D3DFORMAT pixelFormat = D3DFMT_UNKNOWN;
    std::vector<ImageLevel> levels;
};

// Recognises the file by its content and decodes it; with headerOnly only info is filled.
// D3DXERR_INVALIDDATA for data that no reader accepts.
HRESULT DecodeImage(const BYTE* data, size_t size, bool headerOnly, DecodedImage& image);

// The readers: false when the data is not a valid file of their kind.
bool ReadBmp(const BYTE* data, size_t size, bool headerOnly, DecodedImage& image);
bool ReadTga(const BYTE* data, size_t size, bool headerOnly, DecodedImage& image);
bool ReadPng(const BYTE* data, size_t size, bool headerOnly, DecodedImage& image);
bool ReadJpeg(const BYTE* data, size_t size, bool headerOnly, DecodedImage& image);
bool ReadDds(const BYTE* data, size_t size, bool headerOnly, DecodedImage& image);

// Sets info for a single-level 2D image and, unless headerOnly, sizes level 0 as packed A8R8G8B8.
void StartArgbImage(DecodedImage& image, UINT width, UINT height, D3DFORMAT reported, D3DXIMAGE_FILEFORMAT file,
                    bool headerOnly);

// The whole image file: D3DERR_NOTFOUND when it cannot be read, D3DXERR_INVALIDDATA when it is empty.
HRESULT ReadImageFile(const char* path, std::vector<BYTE>& bytes);

// Little-endian fields.
inline uint16_t ReadLe16(const BYTE* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
inline uint32_t ReadLe32(const BYTE* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

}  // namespace tw::d3dx
