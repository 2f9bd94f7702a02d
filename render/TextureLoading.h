// Managed textures on the current device from image files and images in memory, their mip levels, and
// the level-by-level copy of a DDS image's own mip chain. Every function returns a Direct3D result code;
// a missing device, out-pointer, path or image gives D3DERR_INVALIDCALL.
#pragma once

#include "platform/d3dx9/d3dx9.h"

struct Blob;

HRESULT CreateTexture(IDirect3DTexture9** texture, UINT width, UINT height, D3DFORMAT format, UINT levels,
                      DWORD usage, D3DPOOL pool);

HRESULT LoadTextureLevelFromFile(IDirect3DTexture9* texture, const RECT* destRect, UINT level, const char* path,
                                 const RECT* srcRect, D3DCOLOR colourKey, DWORD filter);
HRESULT LoadTextureLevelFromMemory(IDirect3DTexture9* texture, const RECT* destRect, UINT level, const Blob* image,
                                   const RECT* srcRect, D3DCOLOR colourKey, DWORD filter);

// Levels 1 to the last, each made from level 0 with the box filter and dither.
HRESULT BuildMipLevels(IDirect3DTexture9* texture);

// Width and height 0 take the source rectangle's size, else the image's; mip levels -1 are the cache's
// default. On failure the out-pointer is left as it was.
HRESULT CreateTextureFromFile(IDirect3DTexture9** texture, UINT width, UINT height, const char* path,
                              const RECT* srcRect, D3DCOLOR colourKey, int mipLevels);
// As CreateTextureFromFile; a null or empty image fails. An image with its own mip chain (a DDS),
// loaded whole, keeps its chain.
HRESULT CreateTextureFromMemory(IDirect3DTexture9** texture, UINT width, UINT height, const Blob* image,
                                const RECT* srcRect, D3DCOLOR colourKey, int mipLevels);
