// Surface services on the current device: image descriptions that read JPEG headers through the image
// kit, photos loaded scaled into a system-memory surface, and one-colour fills. Each returns a Direct3D
// result code; without a device or out-pointer, D3DERR_INVALIDCALL.
#pragma once

#include "platform/d3dx9/d3dx9.h"

HRESULT CreateOffscreenSurface(IDirect3DSurface9** surface, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool);

// For a ".jpg" path the kit reads the header only: width and height, depth 1, one level, R8G8B8,
// a texture, D3DXIFF_JPG. Otherwise, or when the kit fails, D3DX reads the file.
HRESULT GetImageInfo(D3DXIMAGE_INFO* info, const char* path);

// The whole surface set to one colour.
HRESULT FillSurfaceColor(IDirect3DSurface9* surface, D3DCOLOR colour);

// The image fitted into maxWidth x maxHeight, keeping its aspect, in a new X8R8G8B8 surface in system
// memory; an image that fits keeps its size. JPEG photos are decoded already reduced. A file that
// cannot be read or decoded fails and hands back no surface.
HRESULT LoadScaledImageSurface(IDirect3DSurface9** surface, UINT maxWidth, UINT maxHeight, const char* path,
                               D3DCOLOR colourKey);
