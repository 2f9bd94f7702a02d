// Textures and surfaces. Every surface keeps its pixels in memory in the Direct3D layout, so that a
// lock hands out those bytes; a texture level uploads what was locked when it is unlocked.
#pragma once

#include "platform/d3d9/device_child.h"
#include "platform/d3d9/format.h"

#include <memory>
#include <vector>

namespace tw::d3d9 {

class Device;
class Texture;

class Surface final : public DeviceChild<IDirect3DSurface9, Device> {
public:
    enum class Kind { Plain, TextureLevel, BackBuffer };

    // A plain (offscreen) surface holds its device; a texture level lives inside its texture and
    // counts on it; the back buffer belongs to the device.
    Surface(Device* device, Kind kind, Texture* container, UINT level, UINT width, UINT height,
            const FormatInfo& info, D3DPOOL pool, DWORD usage);
    ~Surface() override;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override { return DeviceChild::GetDevice(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    // A GDI DC drawing into the pixels of an X8R8G8B8, A8R8G8B8 or R8G8B8 surface; the surface counts
    // as locked until ReleaseDC, which uploads a texture level.
    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;

    const FormatInfo& Info() const { return info_; }
    UINT Width() const { return width_; }
    UINT Height() const { return height_; }
    UINT Pitch() const { return pitch_; }
    uint8_t* Bits() { return bits_.data(); }
    D3DPOOL Pool() const { return pool_; }
    Kind SurfaceKind() const { return kind_; }

private:
    Kind kind_;
    Texture* container_;
    UINT level_;
    UINT width_, height_, pitch_;
    const FormatInfo& info_;
    D3DPOOL pool_;
    DWORD usage_;
    std::vector<uint8_t> bits_;
    bool locked_ = false;
    DWORD lockFlags_ = 0;
    RECT lockRect_{};
    HDC dc_ = nullptr;
};

class Texture final : public DeviceChild<IDirect3DTexture9, Device> {
public:
    static HRESULT Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture);
    ~Texture() override;

    HRESULT GetDevice(IDirect3DDevice9** device) override { return DeviceChild::GetDevice(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return DWORD(levels_.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    uint32_t GlName() const { return name_; }
    D3DPOOL Pool() const { return pool_; }
    // Sends the rectangle of a level's pixels to OpenGL.
    void Upload(UINT level, const RECT& rect);

private:
    Texture(Device* device, DWORD usage, D3DPOOL pool);
    void OnLastRelease() override;

    DWORD usage_;
    D3DPOOL pool_;
    std::vector<std::unique_ptr<Surface>> levels_;
    uint32_t name_ = 0;
};

// The layer's texture behind an interface pointer (every texture comes from the layer).
inline Texture* AsTexture(IDirect3DBaseTexture9* texture) { return static_cast<Texture*>(texture); }
inline Surface* AsSurface(IDirect3DSurface9* surface) { return static_cast<Surface*>(surface); }

}  // namespace tw::d3d9
