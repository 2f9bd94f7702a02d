/*
 * Chooses a reader from the leading bytes of a file, runs it and turns its yes or no into an
 * HRESULT. The size limit and the A8R8G8B8 set-up that readers share also live here. A caller with
 * a path loads the bytes through ReadImageFile first and then hands them to DecodeImage.
 */
#include "platform/d3dx9/image_decode.h"

#include <cstring>

namespace tw::d3dx {

bool ImageSizeAllowed(int64_t width, int64_t height)
{
    // The side limits alone would admit 2^30 pixels; the product caps the area at 2^26, so
    // 8192x8192 passes and 32768x32768 does not.
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           (uint64_t)width * (uint64_t)height <= kMaxImagePixels;
}

void StartArgbImage(DecodedImage& image, UINT width, UINT height, D3DFORMAT reported, D3DXIMAGE_FILEFORMAT file,
                    bool headerOnly)
{
    image.info = {width, height, 1, 1, reported, D3DRTYPE_TEXTURE, file};
    image.pixelFormat = D3DFMT_A8R8G8B8;
    image.levels.clear();
    if (headerOnly)
        return;
    ImageLevel& level = image.levels.emplace_back();
    level.width = width;
    level.height = height;
    level.pitch = (size_t)width * 4;
    level.bits.resize(level.pitch * height);
}

HRESULT ReadImageFile(const char* path, std::vector<BYTE>& bytes)
{
    if (!ReadHostFile(path, bytes))
        return D3DERR_NOTFOUND;
    return bytes.empty() ? D3DXERR_INVALIDDATA : S_OK;
}

HRESULT DecodeImage(const BYTE* data, size_t size, bool headerOnly, DecodedImage& image)
{
    image = DecodedImage{};
    if (!data || size == 0)
        return D3DXERR_INVALIDDATA;
    bool ok;
    static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // A matching signature is final: if that reader fails, the data is not offered to the TGA
    // reader.
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        ok = ReadBmp(data, size, headerOnly, image);
    else if (size >= 8 && std::memcmp(data, kPng, 8) == 0)
        ok = ReadPng(data, size, headerOnly, image);
    else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        ok = ReadJpeg(data, size, headerOnly, image);
    else if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0)
        ok = ReadDds(data, size, headerOnly, image);
    else
        ok = ReadTga(data, size, headerOnly, image);  // TGA has no signature; its reader checks the header
    // A reader can fail after it has set info and sized a level, as ReadTga does on a bad packet,
    // so the partial result is dropped.
    if (!ok) {
        image = DecodedImage{};
        return D3DXERR_INVALIDDATA;
    }
    return S_OK;
}

}  // namespace tw::d3dx
