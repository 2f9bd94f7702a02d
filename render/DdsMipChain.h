// Reading a DDS image's mip chain level by level, and the row sizes of images in memory. Levels follow
// each other from offset 128, each of GetLevelSize bytes; a level that does not lie wholly inside the
// image is never read.
#pragma once

#include "platform/d3dx9/d3dx9.h"

struct Blob;

// The data of the given level, with its size and format; null when the image is not a DDS, its format
// is unknown, or the level does not lie wholly inside the image.
const BYTE* WalkDdsMipChain(const Blob* image, UINT level, UINT* width, UINT* height, D3DFORMAT* format);

// Fills every level of the texture from the chain, without filtering; the colour key is not used.
HRESULT LoadDdsMipChain(IDirect3DTexture9* texture, const Blob* image, D3DCOLOR colourKey);

// The format of the 32-byte DDS pixel-format record; 0 for one this system does not read.
D3DFORMAT DdsPixelFormatToFormat(const BYTE* pixelFormat);
UINT CountMaskBits(DWORD mask);

// Bytes of one row of pixels in memory: for DXT formats one row of whole 4x4 blocks (8 bytes each for
// DXT1, else 16), for the others rows padded to 4 bytes as bitmaps keep them; 0 for formats of unknown
// size.
UINT GetRowPitch(D3DFORMAT format, UINT width);
// Bytes of one row as a DDS file stores it: as GetRowPitch but never padded, and the size of a level.
UINT GetPackedRowPitch(D3DFORMAT format, UINT width);
UINT GetLevelSize(UINT width, UINT height, D3DFORMAT format);
