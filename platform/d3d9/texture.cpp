/*
 * Keeps each plain surface and texture level as a block of bytes in memory and mirrors texture
 * levels into an OpenGL texture. LockRect or GetDC hands out those bytes and marks the surface
 * locked; UnlockRect or ReleaseDC ends the lock and, for a level not locked read-only, has the
 * owning texture Upload the locked rectangle. Both ways share one lock state, so a surface has a
 * single lock or DC at a time. Levels pass their reference counting on to their texture, which
 * owns them and the GL name.
 */
#include "platform/d3d9/texture.h"

#include "platform/d3d9/device.h"
#include "platform/d3d9/dxt.h"
#include "platform/d3d9/layer_profile.h"
#include "platform/win/gdi_objects.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace tw::d3d9 {
namespace {

// A compressed level as GL holds it: llvmpipe samples a compressed texture texel by texel through a
// decoding cache, several times slower than a plain one, so the blocks are decoded once here.
std::vector<uint8_t> DecodedLevel(Surface& surface)
{
    // Four bytes for each pixel whatever the block size, so a 64x64 level takes 16384; the uploads
    // read them as GL_BGRA with GL_UNSIGNED_INT_8_8_8_8_REV.
    std::vector<uint8_t> pixels(size_t(surface.Width()) * surface.Height() * 4);
    DecodeDxt(surface.Info().format, surface.Bits(), surface.Width(), surface.Height(), pixels.data());
    return pixels;
}

}  // namespace

// Only a plain surface asks DeviceChild to hold the device. The format record is kept by
// reference, so it must outlive the surface.
Surface::Surface(Device* device, Kind kind, Texture* container, UINT level, UINT width, UINT height,
                 const FormatInfo& info, D3DPOOL pool, DWORD usage)
    : DeviceChild(device, kind == Kind::Plain), kind_(kind), container_(container), level_(level), width_(width),
      height_(height), pitch_(RowPitch(info, width)), info_(info), pool_(pool), usage_(usage)
{
    // A back buffer gets no bytes here, which is why LockRect and GetDC refuse it.
    if (kind_ != Kind::BackBuffer)
        bits_.assign(size_t(pitch_) * RowCount(info, height), 0);
    // Levels are left out because the Texture constructor counts the whole texture once; Release
    // takes this +1 back.
    if (!container_ && kind_ == Kind::Plain)
        device_->NoteResource(pool_, +1);
}

// A DC still open draws into bits_, so it is deleted here, before the members are destroyed.
Surface::~Surface()
{
    if (dc_)
        tw::gdi::DeletePlaneDC(dc_);
}

// A reference to a level is a reference to its texture, so a caller holding just the level keeps
// the whole chain alive.
ULONG Surface::AddRef()
{
    if (container_)
        return container_->AddRef();
    return DeviceChild::AddRef();
}

ULONG Surface::Release()
{
    // This can destroy the texture and this surface with it, so no member may be touched
    // afterwards.
    if (container_)
        return container_->Release();
    // Counted down before the base release, which may destroy the object and so put device_ out of
    // reach.
    if (refs_ == 1 && kind_ == Kind::Plain)
        device_->NoteResource(pool_, -1);
    return DeviceChild::Release();
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Format = info_.format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = usage_;
    desc->Pool = pool_;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = width_;
    desc->Height = height_;
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    const LayerCall call;
    if (!locked || locked_ || kind_ == Kind::BackBuffer)
        return D3DERR_INVALIDCALL;
    RECT whole{0, 0, LONG(width_), LONG(height_)};
    RECT r = rect ? *rect : whole;
    // Right and bottom are exclusive. Empty, reversed or protruding rectangles fail before the
    // lock state changes, so no unlock is owed.
    if (r.left < 0 || r.top < 0 || r.right > LONG(width_) || r.bottom > LONG(height_) || r.left >= r.right ||
        r.top >= r.bottom)
        return D3DERR_INVALIDCALL;
    UINT x = UINT(r.left), y = UINT(r.top);
    if (info_.compressed) {
        // Compressed surfaces lock whole blocks.
        if ((x & 3) || (y & 3))
            return D3DERR_INVALIDCALL;
        x /= 4, y /= 4;
    }
    locked->Pitch = INT(pitch_);
    // For compressed formats x and y now count blocks: a lock at pixel (8, 4) gives x = 2, y = 1,
    // and with 8-byte blocks and a pitch of 128 the pointer lands at byte 128 + 16 = 144.
    locked->pBits = bits_.data() + size_t(y) * pitch_ + size_t(x) * info_.blockBytes;
    locked_ = true;
    lockFlags_ = flags;
    // Kept in pixels, even for compressed formats, since UnlockRect passes it to Texture::Upload.
    lockRect_ = r;
    return D3D_OK;
}

HRESULT Surface::UnlockRect()
{
    const LayerCall call;
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    // A read-only lock left nothing new to send, and a surface without a texture has no GL copy.
    if (container_ && !(lockFlags_ & D3DLOCK_READONLY))
        container_->Upload(level_, lockRect_);
    return D3D_OK;
}

HRESULT Surface::GetDC(HDC* dc)
{
    if (!dc)
        return D3DERR_INVALIDCALL;
    *dc = nullptr;
    const D3DFORMAT format = info_.format;
    if (locked_ || kind_ == Kind::BackBuffer ||
        (format != D3DFMT_X8R8G8B8 && format != D3DFMT_A8R8G8B8 && format != D3DFMT_R8G8B8))
        return D3DERR_INVALIDCALL;
    tw::gdi::PixelPlane plane;
    plane.top = bits_.data();
    plane.stride = ptrdiff_t(pitch_);
    plane.width = int(width_);
    plane.height = int(height_);
    // In the three accepted formats a block is one pixel, so 4 bytes give 32 bits and 3 bytes give
    // 24.
    plane.bitsPerPixel = int(info_.blockBytes * 8);
    dc_ = tw::gdi::CreatePlaneDC(plane);
    if (!dc_)
        return D3DERR_INVALIDCALL;
    // The DC counts as a writable lock of the whole surface. Clearing the flags matters: a
    // read-only flag left from an earlier LockRect would make ReleaseDC skip the upload.
    locked_ = true;
    lockFlags_ = 0;
    lockRect_ = {0, 0, LONG(width_), LONG(height_)};
    *dc = dc_;
    return D3D_OK;
}

HRESULT Surface::ReleaseDC(HDC dc)
{
    if (!dc_ || dc != dc_)
        return D3DERR_INVALIDCALL;
    // The DC goes before the upload reads the pixels, and clearing dc_ keeps the destructor from
    // deleting it again.
    tw::gdi::DeletePlaneDC(dc_);
    dc_ = nullptr;
    return UnlockRect();
}

Texture::Texture(Device* device, DWORD usage, D3DPOOL pool) : DeviceChild(device), usage_(usage), pool_(pool)
{
    device_->NoteResource(pool_, +1);
}

Texture::~Texture()
{
    if (name_) {
        device_->MakeCurrent();
        // GL may hand a deleted name out again, so the device's GL state must forget it before a
        // new texture can get the same number.
        device_->Gl().ForgetTexture(name_);
        glDeleteTextures(1, &name_);
    }
}

void Texture::OnLastRelease() { device_->NoteResource(pool_, -1); }

HRESULT Texture::Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    const FormatInfo* info = FindFormat(format);
    const UINT maxSide = device->Caps().MaxTextureWidth;
    if (!info || !info->textures || width == 0 || height == 0 || width > maxSide || height > maxSide ||
        pool == D3DPOOL_SCRATCH || (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
        return D3DERR_INVALIDCALL;
    // Counts halvings of the longer side down to 1: 256x64 takes 8, so the full chain has 9
    // levels; a side of 100 goes 50, 25, 12, 6, 3, 1 and gives 7.
    UINT fullChain = 1;
    for (UINT side = std::max(width, height); side > 1; side /= 2)
        ++fullChain;
    // Zero asks for the full chain, a larger number is cut to it, and automatic mipmaps take the
    // full chain whatever was asked.
    if (levels == 0 || levels > fullChain || (usage & D3DUSAGE_AUTOGENMIPMAP))
        levels = (usage & D3DUSAGE_AUTOGENMIPMAP) ? fullChain : (levels == 0 ? fullChain : std::min(levels, fullChain));

    Texture* texture = new Texture(device, usage, pool);
    for (UINT level = 0; level < levels; ++level) {
        // The shorter side stops at 1: level 7 of 256x64 is 2x1, level 8 is 1x1.
        UINT w = std::max(1u, width >> level), h = std::max(1u, height >> level);
        texture->levels_.push_back(
            std::make_unique<Surface>(device, Surface::Kind::TextureLevel, texture, level, w, h, *info, pool, usage));
    }

    device->MakeCurrent();
    glGenTextures(1, &texture->name_);
    device->Gl().BindTexture(0, texture->name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level is 1000; a shorter chain would then count as incomplete under
    // mipmap filtering and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    const GLint swizzle[4] = {GLint(info->swizzle[0]), GLint(info->swizzle[1]), GLint(info->swizzle[2]),
                              GLint(info->swizzle[3])};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (UINT level = 0; level < levels; ++level) {
        Surface& surface = *texture->levels_[level];
        // The bytes are still all zero, so this loop allocates GL storage for each level; real
        // pixels arrive through Upload.
        if (info->compressed)
            glTexImage2D(GL_TEXTURE_2D, GLint(level), GL_RGBA8, GLsizei(surface.Width()), GLsizei(surface.Height()), 0,
                         GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, DecodedLevel(surface).data());
        else
            glTexImage2D(GL_TEXTURE_2D, GLint(level), GLint(info->glInternal), GLsizei(surface.Width()),
                         GLsizei(surface.Height()), 0, info->glFormat, info->glType, surface.Bits());
    }
    // Releasing the only reference runs the destructor, which deletes the GL name and the levels.
    if (glGetError() != GL_NO_ERROR) {
        texture->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = texture;
    return D3D_OK;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= levels_.size())
        return D3DERR_INVALIDCALL;
    return levels_[level]->GetDesc(desc);
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    if (!surface || level >= levels_.size())
        return D3DERR_INVALIDCALL;
    // The caller's later Release on the surface is forwarded to the texture and balances this.
    AddRef();
    *surface = levels_[level].get();
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    const LayerCall call;
    if (level >= levels_.size())
        return D3DERR_INVALIDCALL;
    return levels_[level]->LockRect(locked, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level)
{
    const LayerCall call;
    if (level >= levels_.size())
        return D3DERR_INVALIDCALL;
    return levels_[level]->UnlockRect();
}

void Texture::Upload(UINT level, const RECT& rect)
{
    Surface& surface = *levels_[level];
    const FormatInfo& info = surface.Info();
    device_->MakeCurrent();
    device_->Gl().BindTexture(0, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (info.compressed) {
        // The whole level goes up: a lock covers whole blocks only.
        glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(surface.Width()), GLsizei(surface.Height()),
                        GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, DecodedLevel(surface).data());
    } else {
        // Row length counts pixels and lets GL step over the part of each row outside the
        // rectangle: a pitch of 1024 with 4-byte pixels gives 256, and a rectangle at left 16, top
        // 8 starts at byte 8 * 1024 + 16 * 4 = 8256.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(surface.Pitch() / info.blockBytes));
        const uint8_t* start =
            surface.Bits() + size_t(rect.top) * surface.Pitch() + size_t(rect.left) * info.blockBytes;
        glTexSubImage2D(GL_TEXTURE_2D, GLint(level), rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, info.glFormat, info.glType, start);
        // Row length is context state; left set, it would skew the next upload that expects rows
        // as wide as the image.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    // Only a write to level 0 rebuilds the chain, and only in GL: the bytes in memory of the
    // smaller levels stay as they were.
    if (level == 0 && (usage_ & D3DUSAGE_AUTOGENMIPMAP) && levels_.size() > 1)
        glGenerateMipmap(GL_TEXTURE_2D);
}

}  // namespace tw::d3d9
