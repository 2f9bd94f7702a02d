// D3DX image services: image descriptions read from BMP, TGA, PNG, JPEG and DDS files, detected by
// their content, never by the file name.
#pragma once

#include "platform/d3d9/d3d9.h"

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

// Sizes, level counts and formats that the texture creators take from the file.
#define D3DX_DEFAULT_NONPOW2 ((UINT)-2)
#define D3DX_FROM_FILE ((UINT)-3)
#define D3DFMT_FROM_FILE ((D3DFORMAT)-3)

// Surface loaders. Palettes are not used: the device has no palettised formats. A null destination
// rectangle is the whole surface, a null source rectangle the whole image (D3DXLoadSurfaceFromMemory
// needs one). The colour key is compared with each source pixel as A8R8G8B8 (formats without alpha
// read alpha as 0xFF); a match becomes 0x00000000. D3DX_DEFAULT filters with the box and dither.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect,
                                  const void* src, D3DFORMAT srcFormat, UINT srcPitch, const PALETTEENTRY* srcPalette,
                                  const RECT* srcRect, DWORD filter, D3DCOLOR colorKey);
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect,
                                   IDirect3DSurface9* src, const PALETTEENTRY* srcPalette, const RECT* srcRect,
                                   DWORD filter, D3DCOLOR colorKey);
HRESULT D3DXLoadSurfaceFromFileA(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect,
                                 const char* path, const RECT* srcRect, DWORD filter, D3DCOLOR colorKey,
                                 D3DXIMAGE_INFO* info);
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette,
                                        const RECT* destRect, const void* data, UINT size, const RECT* srcRect,
                                        DWORD filter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info);

// Textures from image files. Sizes of 0 or D3DX_DEFAULT are the image's, rounded up to powers of two
// when the device needs them; D3DX_DEFAULT_NONPOW2 and D3DX_FROM_FILE keep the image's size. Levels 0
// or D3DX_DEFAULT make the whole chain, D3DX_FROM_FILE the file's own count. D3DFMT_UNKNOWN takes the
// file's format (with alpha when a colour key is given), or the nearest one the device offers. Levels
// the file holds at the right size are copied from it; the others are made from the level above.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                            PALETTEENTRY* palette, IDirect3DTexture9** texture);
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* path, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                     IDirect3DTexture9** texture);
