// Surface services on the current device: image descriptions that read JPEG headers through the image
// kit, photos loaded scaled into a system-memory surface, and one-colour fills. Each returns a Direct3D
// result code; without a device or out-pointer, D3DERR_INVALIDCALL.
#pragma once

#include "platform/d3dx9/d3dx9.h"
#include "platform/win/windows.h"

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

// The icon (or cursor) as a new A8R8G8B8 surface in the pool, replacing the one in *surface: pixels of
// the AND mask transparent black, the others their colour (the XOR image of a monochrome cursor) with
// alpha 0xFF; *hotSpot is the icon's. E_FAIL when the image cannot be had.
HRESULT IconToSurface(IDirect3DSurface9** surface, POINT* hotSpot, HICON icon, D3DPOOL pool);
// The same for the cursor of the window's class, or the arrow when it has none.
HRESULT WindowCursorToSurface(IDirect3DSurface9** surface, POINT* hotSpot, HWND window, D3DPOOL pool);

// A rectangle of the surface drawn into the DC through the surface's own DC; the whole surface with
// BlitSurfaceToDC. D3DERR_INVALIDCALL without a DC or surface, the surface's error when it has no DC.
HRESULT BlitSurfaceRect(HDC dc, int x, int y, int width, int height, IDirect3DSurface9* surface, int sourceX,
                        int sourceY, DWORD rop);
HRESULT BlitSurfaceToDC(HDC dc, int x, int y, IDirect3DSurface9* surface, DWORD rop);
