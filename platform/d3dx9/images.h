// D3DX image services: image descriptions read from BMP, TGA, PNG, JPEG and DDS files, detected by
// their content, never by the file name.
#pragma once

#include "platform/d3d9/types.h"

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_HDR = 7,
    D3DXIFF_PFM = 8,
};

// Format is the closest device format to the stored pixels: palettised images report X8R8G8B8 (or
// A8R8G8B8 when their palette carries alpha), since the device has no palettised textures.
struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};
static_assert(sizeof(D3DXIMAGE_INFO) == 28);

// Filters for the surface and texture loaders; DITHER may be or-ed into any of them.
#define D3DX_DEFAULT 0xFFFFFFFFu
#define D3DX_FILTER_NONE 0x00000001u
#define D3DX_FILTER_POINT 0x00000002u
#define D3DX_FILTER_LINEAR 0x00000003u
#define D3DX_FILTER_TRIANGLE 0x00000004u
#define D3DX_FILTER_BOX 0x00000005u
#define D3DX_FILTER_DITHER 0x00080000u

#ifndef D3DXERR_INVALIDDATA
#define D3DXERR_INVALIDDATA TW_D3DERR(2905)
#endif

HRESULT D3DXGetImageInfoFromFileA(const char* path, D3DXIMAGE_INFO* info);
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info);
