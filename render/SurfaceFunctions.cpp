/*
 * Makes offscreen surfaces on the current device, fills them from a colour, an image file or an
 * icon, and copies surfaces into a GDI device context. CreateOffscreenSurface makes the surfaces
 * for the other functions. The image and icon loaders hold a new surface locally until its pixels
 * are complete, store it in the caller's pointer only on success, and release it on failure.
 */
#include "render/SurfaceFunctions.h"

#include "core/PathString.h"
#include "platform/imagekit/JpegImage.h"
#include "render/DXDeviceList.h"

#include <algorithm>
#include <cstring>
#include <vector>

HRESULT CreateOffscreenSurface(IDirect3DSurface9** surface, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool)
{
    if (!g_CurrentDevice || !surface)
        return D3DERR_INVALIDCALL;
    return g_CurrentDevice->CreateOffscreenPlainSurface(width, height, format, pool, surface, nullptr);
}

namespace {
// The file kind of ".jpg" names.
constexpr FileKind kJpegKind = 6;
}  // namespace

HRESULT GetImageInfo(D3DXIMAGE_INFO* info, const char* path)
{
    if (!info || !path)
        return D3DERR_INVALIDCALL;
    UINT width, height;
    PathString file;
    file.Set(path);
    // width and height are filled only by a successful ReadSize; a failed one falls through to
    // D3DX.
    if (file.KindFromExtension() == kJpegKind && JpegImage::ReadSize(path, &width, &height)) {
        *info = {width, height, 1, 1, D3DFMT_R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_JPG};
        return S_OK;
    }
    return D3DXGetImageInfoFromFileA(path, info);
}

HRESULT FillSurfaceColor(IDirect3DSurface9* surface, D3DCOLOR colour)
{
    if (!g_CurrentDevice || !surface)
        return D3DERR_INVALIDCALL;
    // A one-pixel surface serves as the source, and D3DX stretches it over the target and converts
    // the format, so the target's own format does not matter here.
    IDirect3DSurface9* pixel = nullptr;
    HRESULT hr = CreateOffscreenSurface(&pixel, 1, 1, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH);
    if (FAILED(hr))
        return hr;
    D3DLOCKED_RECT locked;
    hr = pixel->LockRect(&locked, nullptr, 0);
    if (SUCCEEDED(hr)) {
        std::memcpy(locked.pBits, &colour, 4);
        pixel->UnlockRect();
        hr = D3DXLoadSurfaceFromSurface(surface, nullptr, nullptr, pixel, nullptr, nullptr, D3DX_DEFAULT, 0);
    }
    pixel->Release();
    return hr;
}

namespace {

// The decoded photo stretched over the whole surface by nearest pixels, as a colour-on-colour stretch
// of a DIB does.
HRESULT StretchPhoto(IDirect3DSurface9* surface, const JpegImage& photo)
{
    D3DSURFACE_DESC desc;
    HRESULT hr = surface->GetDesc(&desc);
    if (FAILED(hr))
        return hr;
    D3DLOCKED_RECT locked;
    hr = surface->LockRect(&locked, nullptr, 0);
    if (FAILED(hr))
        return hr;
    for (UINT y = 0; y < desc.Height; ++y) {
        // Nearest row by proportion: with a photo 400 high on a surface 100 high, y = 10 reads row
        // 40. The 64-bit product cannot overflow, and as y stays below desc.Height the row stays
        // inside the photo.
        const BYTE* row = photo.Bits() + (size_t)((uint64_t)y * photo.Height() / desc.Height) * photo.Pitch();
        // Pitch is in bytes and may exceed width x 4, so each row start is computed from it.
        // Writing uint32_t values requires a surface with 32-bit pixels.
        uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) + (size_t)y * locked.Pitch);
        for (UINT x = 0; x < desc.Width; ++x) {
            const BYTE* p = row + (size_t)((uint64_t)x * photo.Width() / desc.Width) * 3;
            // The photo's bytes are in blue, green, red order; the top byte is set to 0xFF.
            out[x] = 0xFF000000u | ((uint32_t)p[2] << 16) | ((uint32_t)p[1] << 8) | p[0];
        }
    }
    return surface->UnlockRect();
}

}  // namespace

HRESULT LoadScaledImageSurface(IDirect3DSurface9** surface, UINT maxWidth, UINT maxHeight, const char* path,
                               D3DCOLOR colourKey)
{
    if (!g_CurrentDevice || !surface || !path)
        return D3DERR_INVALIDCALL;
    D3DXIMAGE_INFO info;
    HRESULT hr = GetImageInfo(&info, path);
    if (FAILED(hr))
        return hr;
    // A maximum of 0 sets no bound on that side.
    float maxW = (float)(maxWidth ? maxWidth : info.Width), maxH = (float)(maxHeight ? maxHeight : info.Height);
    // A ratio above 1 means the image is too large on that side.
    float rx = (float)info.Width / maxW, ry = (float)info.Height / maxH;
    UINT width = info.Width, height = info.Height;
    if (rx > 1.f || ry > 1.f) {
        float aspect = (float)info.Width / (float)info.Height;
        // The side that binds sets the scale. 4000 x 2000 has aspect 2: a box of 1000 x 1000 (1,
        // not above 2) gives 1000 x 500, while a box of 1000 x 300 (3.33) gives 600 x 300. The
        // lower limit of 1 keeps very narrow images from getting a side of 0.
        if (maxW / maxH > aspect) {
            width = std::max(1u, (UINT)(maxH * aspect));
            height = (UINT)maxH;
        } else {
            width = (UINT)maxW;
            height = std::max(1u, (UINT)(maxW / aspect));
        }
    }
    IDirect3DSurface9* made = nullptr;
    hr = CreateOffscreenSurface(&made, width, height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM);
    if (FAILED(hr))
        return hr;
    if (info.ImageFileFormat == D3DXIFF_JPG) {
        JpegImage photo;
        // The larger ratio rounded down: 4000 x 2000 into 1000 x 1000 has ratios 4 and 2 and asks
        // for 4. StretchPhoto makes up the remaining difference.
        UINT reduction = std::max(1u, (UINT)std::max(rx, ry));
        if (photo.Decode(path, reduction, false) && SUCCEEDED(StretchPhoto(made, photo))) {
            *surface = made;
            return S_OK;
        }
    }
    // Also reached when the JPEG decode or its stretch failed, writing into the same surface.
    hr = D3DXLoadSurfaceFromFileA(made, nullptr, nullptr, path, nullptr, D3DX_FILTER_BOX | D3DX_FILTER_DITHER,
                                  colourKey, nullptr);
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    *surface = made;
    return S_OK;
}

namespace {

// Rows of a bitmap as 32-bit pixels, top row first; empty when they cannot be read.
std::vector<uint32_t> BitmapRows(HDC dc, HBITMAP bitmap, int width, int rows)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(rows));
    BITMAPINFO info{};
    // The negative height asks for top-down rows; at 32 bits a row needs no padding, so the vector
    // is filled without gaps.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -rows, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    if (GetDIBits(dc, bitmap, 0, UINT(rows), pixels.data(), &info, DIB_RGB_COLORS) != rows)
        pixels.clear();
    return pixels;
}

}  // namespace

HRESULT IconToSurface(IDirect3DSurface9** surface, POINT* hotSpot, HICON icon, D3DPOOL pool)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    ICONINFO icons{};
    if (!GetIconInfo(icon, &icons))
        return E_FAIL;
    // GetIconInfo hands over bitmaps that the caller must delete, so everything below runs on to
    // the DeleteObject calls instead of returning early.
    HRESULT hr = E_FAIL;
    BITMAP mask{};
    if (GetObjectA(icons.hbmMask, sizeof mask, &mask) && mask.bmWidth > 0 && mask.bmHeight > 0) {
        // A monochrome image keeps its XOR image below the AND mask.
        const int width = mask.bmWidth, rows = icons.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
        HDC screen = GetDC(nullptr);
        // The mask is read at its full height, since a monochrome image has its second half there.
        const std::vector<uint32_t> andMask = BitmapRows(screen, icons.hbmMask, width, mask.bmHeight);
        const std::vector<uint32_t> colour =
            icons.hbmColor ? BitmapRows(screen, icons.hbmColor, width, rows) : std::vector<uint32_t>();
        ReleaseDC(nullptr, screen);
        IDirect3DSurface9* made = nullptr;
        D3DLOCKED_RECT locked;
        if (rows > 0 && !andMask.empty() && (!icons.hbmColor || !colour.empty()) &&
            SUCCEEDED(CreateOffscreenSurface(&made, UINT(width), UINT(rows), D3DFMT_A8R8G8B8, pool)) &&
            SUCCEEDED(made->LockRect(&locked, nullptr, 0))) {
            // For a monochrome cursor of 32 x 32 the mask bitmap is 32 x 64, and its XOR image
            // starts at pixel 32 x 32 = 1024.
            const uint32_t* colours = icons.hbmColor ? colour.data() : andMask.data() + size_t(width) * rows;
            for (int k = 0; k < rows; ++k) {
                auto* out = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) + size_t(k) * locked.Pitch);
                for (int x = 0; x < width; ++x) {
                    const size_t at = size_t(k) * width + x;
                    // Any alpha stored in the colour bitmap is dropped; the AND mask alone decides
                    // between transparent and opaque.
                    out[x] = (andMask[at] & 0xFFFFFF) ? 0 : 0xFF000000u | (colours[at] & 0xFFFFFF);
                }
            }
            made->UnlockRect();
            // The old surface goes only once the new one is complete, so a failure leaves *surface
            // as it was. On entry it must be null or a live surface.
            if (*surface)
                (*surface)->Release();
            *surface = made;
            // Ownership has passed to the caller; the null keeps the cleanup below from releasing
            // it.
            made = nullptr;
            if (hotSpot)
                *hotSpot = {LONG(icons.xHotspot), LONG(icons.yHotspot)};
            hr = D3D_OK;
        }
        if (made)
            made->Release();
    }
    DeleteObject(icons.hbmMask);
    if (icons.hbmColor)
        DeleteObject(icons.hbmColor);
    return hr;
}

HRESULT WindowCursorToSurface(IDirect3DSurface9** surface, POINT* hotSpot, HWND window, D3DPOOL pool)
{
    HCURSOR cursor = reinterpret_cast<HCURSOR>(uintptr_t(window ? GetClassLongA(window, GCL_HCURSOR) : 0));
    if (!cursor)
        cursor = LoadCursorA(nullptr, IDC_ARROW);
    // The cursor belongs to the window class or the system and is not destroyed here.
    return IconToSurface(surface, hotSpot, cursor, pool);
}

HRESULT BlitSurfaceRect(HDC dc, int x, int y, int width, int height, IDirect3DSurface9* surface, int sourceX,
                        int sourceY, DWORD rop)
{
    if (!dc || !surface)
        return D3DERR_INVALIDCALL;
    HDC from = nullptr;
    // While its DC is out the surface cannot be locked, so the DC is given back right after the
    // copy.
    const HRESULT hr = surface->GetDC(&from);
    if (FAILED(hr))
        return hr;
    BitBlt(dc, x, y, width, height, from, sourceX, sourceY, rop);
    return surface->ReleaseDC(from);
}

HRESULT BlitSurfaceToDC(HDC dc, int x, int y, IDirect3DSurface9* surface, DWORD rop)
{
    D3DSURFACE_DESC desc;
    if (!surface || FAILED(surface->GetDesc(&desc)))
        return D3DERR_INVALIDCALL;
    return BlitSurfaceRect(dc, x, y, int(desc.Width), int(desc.Height), surface, 0, 0, rop);
}
