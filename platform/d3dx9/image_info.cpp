/*
 * Reads image descriptions by running DecodeImage in header-only mode, either on memory or on a
 * file that is first loaded whole. The caller's info is written only on success, so a failed call
 * leaves it as it was.
 */
#include "platform/d3dx9/image_decode.h"

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info)
{
    if (!data || size == 0 || !info)
        return D3DERR_INVALIDCALL;
    tw::d3dx::DecodedImage image;
    HRESULT hr = tw::d3dx::DecodeImage(static_cast<const BYTE*>(data), size, true, image);
    if (SUCCEEDED(hr))
        *info = image.info;
    return hr;
}

// A file that cannot be opened or read gives D3DERR_NOTFOUND.
HRESULT D3DXGetImageInfoFromFileA(const char* path, D3DXIMAGE_INFO* info)
{
    if (!path || !info)
        return D3DERR_INVALIDCALL;
    std::vector<BYTE> bytes;
    HRESULT hr = tw::d3dx::ReadImageFile(path, bytes);
    if (FAILED(hr))
        return hr;
    tw::d3dx::DecodedImage image;
    hr = tw::d3dx::DecodeImage(bytes.data(), bytes.size(), true, image);
    if (SUCCEEDED(hr))
        *info = image.info;
    return hr;
}
