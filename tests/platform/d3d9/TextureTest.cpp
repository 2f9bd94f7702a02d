/*
 * Checks texture and surface memory from both sides: the layout that locks hand out, and the
 * colours that a draw makes of it. Sample draws a texture twice, once for colour and once for
 * alpha, and reads one pixel each time; the format test fills textures with known bytes and
 * compares. The other tests look at pitches, rectangles, level sizes, reference counts and refused
 * arguments without drawing. SetUp turns lighting off, so the colours depend on the texture stages
 * alone.
 */
#include "tests/platform/d3d9/DeviceFixture.h"

#include <cstring>

namespace tw::test {
namespace {

class TextureTest : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    }

    // The texture's colour at (x, y) and, drawn again with the alpha replicated, its alpha.
    void Sample(IDirect3DTexture9* texture, D3DCOLOR& colour, BYTE& alpha)
    {
        device_->SetTexture(0, texture);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        DrawQuad(0, 0, 8, 8, 0xFFFFFFFFu);
        colour = Pixel(2, 2) & 0xFFFFFF;
        // The back buffer stores no alpha, so this draw copies alpha into red, green and blue, and
        // the low byte then holds it. The next Sample sets the argument back before it reads
        // colour.
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
        DrawQuad(0, 0, 8, 8, 0xFFFFFFFFu);
        alpha = BYTE(Pixel(2, 2) & 0xFF);
        // Unbound here so that the caller's Release can take the count to 0.
        device_->SetTexture(0, nullptr);
    }
};

struct FormatCase {
    const char* name;
    D3DFORMAT format;
    // Bytes are in memory order, low byte first: {0x00, 0x8F} is 0x8F00 in A4R4G4B4, alpha 8 and
    // red F, which widen to 0x88 and 0xFF.
    std::vector<uint8_t> block;  // one texel, or one 4x4 block
    // Red, green and blue as 0xRRGGBB, without alpha.
    D3DCOLOR colour;
    BYTE alpha;
};

TEST_F(TextureTest, FormatsReadAsDirect3DLaysThemOut)
{
    const FormatCase cases[] = {
        {"A8R8G8B8", D3DFMT_A8R8G8B8, {0x20, 0x40, 0xFF, 0x80}, 0xFF4020, 0x80},
        {"X8R8G8B8", D3DFMT_X8R8G8B8, {0x20, 0x40, 0xFF, 0x00}, 0xFF4020, 0xFF},
        {"R5G6B5 red", D3DFMT_R5G6B5, {0x00, 0xF8}, 0xFF0000, 0xFF},
        {"R5G6B5 green", D3DFMT_R5G6B5, {0xE0, 0x07}, 0x00FF00, 0xFF},
        {"X1R5G5B5", D3DFMT_X1R5G5B5, {0x00, 0x7C}, 0xFF0000, 0xFF},
        {"A1R5G5B5 clear", D3DFMT_A1R5G5B5, {0x1F, 0x00}, 0x0000FF, 0x00},
        {"A1R5G5B5 opaque", D3DFMT_A1R5G5B5, {0x1F, 0x80}, 0x0000FF, 0xFF},
        {"A4R4G4B4", D3DFMT_A4R4G4B4, {0x00, 0x8F}, 0xFF0000, 0x88},
        {"A8", D3DFMT_A8, {0x80}, 0x000000, 0x80},
        {"DXT1", D3DFMT_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}, 0xFF0000, 0xFF},
        {"DXT3", D3DFMT_DXT3, {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0},
         0xFF0000, 0x88},
        {"DXT5", D3DFMT_DXT5, {0x80, 0x00, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}, 0xFF0000, 0x80},
    };
    for (const FormatCase& c : cases) {
        // Plain texels in the table have at most 4 bytes and DXT blocks 8 or 16, so the length
        // tells them apart.
        const bool compressed = c.block.size() >= 8 && c.format != D3DFMT_A8R8G8B8;
        const UINT side = compressed ? 4 : 1;
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device_->CreateTexture(side, side, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK) << c.name;
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // The texture is one texel or one block wide, so its pitch is the entry's length: 1 for
        // A8, 8 for DXT1. That also lets a single copy fill it.
        EXPECT_EQ(UINT(locked.Pitch), compressed ? UINT(c.block.size()) : UINT(c.block.size())) << c.name;
        std::memcpy(locked.pBits, c.block.data(), c.block.size());
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        D3DCOLOR colour;
        BYTE alpha;
        Sample(texture, colour, alpha);
        EXPECT_TRUE(ColourNear(colour, c.colour, 4)) << c.name;
        EXPECT_NEAR(alpha, c.alpha, 4) << c.name;
        EXPECT_EQ(texture->Release(), 0u);
    }
}

TEST_F(TextureTest, LockRectHandsOutRowsAtThePitch)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(64, 32, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // Zero levels asks for the full chain: 64, 32, 16, 8, 4, 2, 1 wide.
    EXPECT_EQ(texture->GetLevelCount(), 7u);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(2, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Height, 8u);
    EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
    D3DLOCKED_RECT whole, part;
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, D3DLOCK_READONLY), D3D_OK);
    // 64 texels of 2 bytes.
    EXPECT_EQ(whole.Pitch, 128);
    EXPECT_EQ(texture->LockRect(0, &part, nullptr, 0), D3DERR_INVALIDCALL) << "locked twice";
    texture->UnlockRect(0);
    RECT rect{4, 3, 10, 9};
    ASSERT_EQ(texture->LockRect(0, &part, &rect, 0), D3D_OK);
    // The start of row 3 plus 4 texels is 392 bytes. The comparison with the earlier pointer
    // relies on the level staying at one address from lock to lock.
    EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - static_cast<uint8_t*>(whole.pBits), 3 * 128 + 4 * 2);
    texture->UnlockRect(0);
    // The right edge of 65 is one past the width of 64.
    RECT outside{60, 0, 65, 4};
    EXPECT_EQ(texture->LockRect(0, &part, &outside, 0), D3DERR_INVALIDCALL);
    // The refused lock must not have left the level locked.
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL) << "not locked";
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
    ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 32u);
    // A level counts on its texture.
    EXPECT_EQ(texture->Release(), 1u);
    // The level held the last reference, so the texture goes with it and must not be used
    // afterwards.
    EXPECT_EQ(level->Release(), 0u);
}

TEST_F(TextureTest, CompressedLocksCoverWholeBlocks)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(16, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    RECT aligned{4, 4, 8, 8}, unaligned{2, 0, 6, 4};
    ASSERT_EQ(texture->LockRect(0, &locked, &aligned, 0), D3D_OK);
    // The pitch is that of the whole level, 4 blocks of 8 bytes, even for a lock of one block.
    EXPECT_EQ(locked.Pitch, 32);
    texture->UnlockRect(0);
    // A left edge of 2 cuts through a block, and blocks cannot be addressed in part.
    EXPECT_EQ(texture->LockRect(0, &locked, &unaligned, 0), D3DERR_INVALIDCALL);
    texture->Release();
}

TEST_F(TextureTest, InvalidTexturesAreRefused)
{
    IDirect3DTexture9* texture = nullptr;
    // In turn: a zero width, a depth format in the managed pool, and a width above the accepted
    // limit. None may write the pointer.
    EXPECT_EQ(device_->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_D24S8, D3DPOOL_MANAGED, &texture, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateTexture(8192, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
}

TEST_F(TextureTest, OffscreenPlainSurfaces)
{
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(30, 20, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &surface, nullptr), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(desc.Width, 30u);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    // 30 texels of 4 bytes, without padding.
    EXPECT_EQ(locked.Pitch, 120);
    static_cast<uint32_t*>(locked.pBits)[0] = 0x12345678u;
    surface->UnlockRect();
    // The second lock proves that what the first wrote stays after UnlockRect.
    ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[0], 0x12345678u);
    surface->UnlockRect();
    EXPECT_EQ(surface->Release(), 0u);
    // Plain surfaces are refused in the managed pool, unlike textures.
    EXPECT_EQ(device_->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &surface, nullptr),
              D3DERR_INVALIDCALL);
}

TEST_F(TextureTest, BackBufferDescribesItself)
{
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, kWidth);
    EXPECT_EQ(desc.Height, kHeight);
    // X8 means that the top byte carries no alpha, which is why colour checks mask it off or set
    // it.
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    back->Release();
}

}  // namespace
}  // namespace tw::test
