/*
 * Loads image files, raw memory and other surfaces into Direct3D 9 surfaces and textures, then
 * compares the resulting pixels with the source pattern. Files are built in memory by writer
 * helpers, so each expected picture is known exactly. The usual path is to make a surface with a
 * filler colour, load into it, lock it and copy its rows out for comparison. Surfaces and textures
 * are released by hand at the end of each test or loop pass.
 */
#include "ImageWriters.h"

#include "platform/d3dx9/d3dx9.h"
#include "tests/platform/d3d9/DeviceFixture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

namespace {

// Adds surface creation and pixel readback to the device fixture, whose device_ creates the
// surfaces and textures used here.
class SurfaceLoaderTest : public tw::test::DeviceFixture {
protected:
    // The caller owns the returned surface and must release it. System memory lets the tests lock
    // it directly. Only A8R8G8B8 surfaces receive the fill; for another format the argument is
    // ignored.
    IDirect3DSurface9* MakeSurface(UINT width, UINT height, D3DFORMAT format, uint32_t fill)
    {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(device_->CreateOffscreenPlainSurface(width, height, format, D3DPOOL_SYSTEMMEM, &surface, nullptr),
                  D3D_OK);
        if (surface && format == D3DFMT_A8R8G8B8) {
            D3DLOCKED_RECT locked;
            surface->LockRect(&locked, nullptr, 0);
            // Pitch counts bytes, so it is divided by 4 to step through 32-bit pixels; it may be
            // larger than the visible row.
            for (UINT y = 0; y < height; ++y)
                for (UINT x = 0; x < width; ++x)
                    static_cast<uint32_t*>(locked.pBits)[y * (locked.Pitch / 4) + x] = fill;
            surface->UnlockRect();
        }
        return surface;
    }

    // Works only for 32-bit formats, since it copies Width * 4 bytes per row. Copying row by row
    // drops any pitch padding, so the result is tightly packed and can be compared with a source
    // picture directly.
    static Pixels Read(IDirect3DSurface9* surface)
    {
        D3DSURFACE_DESC desc;
        surface->GetDesc(&desc);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        Pixels out((size_t)desc.Width * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&out[(size_t)y * desc.Width], static_cast<BYTE*>(locked.pBits) + y * locked.Pitch,
                        desc.Width * 4);
        surface->UnlockRect();
        return out;
    }

    // GetSurfaceLevel adds a reference, which is released here once the pixels are copied;
    // otherwise the texture would stay alive after its own release.
    static Pixels ReadLevel(IDirect3DTexture9* texture, UINT level)
    {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
        Pixels out = Read(surface);
        surface->Release();
        return out;
    }
};

// Shortens the full call: no palettes are passed, and a null rectangle stands for the whole
// surface or image.
HRESULT LoadFile(IDirect3DSurface9* surface, const RECT* destRect, const Bytes& file, const RECT* srcRect,
                 DWORD filter, D3DCOLOR key, D3DXIMAGE_INFO* info = nullptr)
{
    return D3DXLoadSurfaceFromFileInMemory(surface, nullptr, destRect, file.data(), (UINT)file.size(), srcRect,
                                           filter, key, info);
}

TEST_F(SurfaceLoaderTest, FilesOfEveryKindLoadPixelForPixel)
{
    // A width of 9 makes BMP rows need padding to four bytes: 9 bytes become 12 at 8 bits, and 27
    // become 28 at 24 bits. The BMP cases use the opaque picture because those files carry no
    // alpha.
    Pixels p = PatternPixels(9, 6, 12, true), opaque = PatternPixels(9, 6, 12, false);
    struct Case {
        const char* name;
        Bytes file;
        Pixels expected;
    };
    const Case cases[] = {
        {"bmp8", WriteBmp(opaque, 9, 6, 8, false), opaque},
        {"bmp24", WriteBmp(opaque, 9, 6, 24, true), opaque},
        {"tga32", WriteTga(p, 9, 6, TgaKind::TrueColour, 32, 8, true, false, false), p},
        {"png", WritePng(p, 9, 6, PNG_COLOR_TYPE_RGBA, 8), p},
    };
    for (const Case& c : cases) {
        // The filler differs from a correct load, so pixels the loader skipped would fail the
        // comparison.
        IDirect3DSurface9* surface = MakeSurface(9, 6, D3DFMT_A8R8G8B8, 0xDEADBEEF);
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(LoadFile(surface, nullptr, c.file, nullptr, D3DX_FILTER_NONE, 0, &info), D3D_OK) << c.name;
        EXPECT_EQ(info.Width, 9u);
        EXPECT_EQ(Read(surface), c.expected) << c.name;
        surface->Release();
    }
}

TEST_F(SurfaceLoaderTest, ColourKeyComparesFullArgbAfterConversion)
{
    // A 32-bit file with two greens that differ only in alpha, and a 24-bit file whose green is opaque.
    Pixels withAlpha = {0xFF00FF00u, 0x8000FF00u, 0xFFFF0000u, 0x00000000u};
    Pixels opaque = {0xFF00FF00u, 0xFF00FF00u, 0xFFFF0000u, 0xFF0000FFu};
    struct Case {
        const char* name;
        Bytes file;
        D3DCOLOR key;
        Pixels expected;
    };
    // Matching pixels become 0, and alpha takes part in the match. A 24-bit file gains alpha 0xFF
    // before the comparison, so key 0xFF00FF00 removes its greens while 0x0000FF00 removes
    // nothing.
    const Case cases[] = {
        {"opaque key on alpha file", WriteTga(withAlpha, 4, 1, TgaKind::TrueColour, 32, 8, false, true, false),
         0xFF00FF00u, {0, 0x8000FF00u, 0xFFFF0000u, 0}},
        {"half-alpha key", WriteTga(withAlpha, 4, 1, TgaKind::TrueColour, 32, 8, false, true, false), 0x8000FF00u,
         {0xFF00FF00u, 0, 0xFFFF0000u, 0}},
        {"no-alpha file counts as 0xFF", WriteBmp(opaque, 4, 1, 24, false), 0xFF00FF00u,
         {0, 0, 0xFFFF0000u, 0xFF0000FFu}},
        {"key without alpha misses opaque pixels", WriteBmp(opaque, 4, 1, 24, false), 0x0000FF00u, opaque},
    };
    for (const Case& c : cases) {
        IDirect3DSurface9* surface = MakeSurface(4, 1, D3DFMT_A8R8G8B8, 0x12345678);
        ASSERT_EQ(LoadFile(surface, nullptr, c.file, nullptr, D3DX_FILTER_NONE, c.key), D3D_OK) << c.name;
        EXPECT_EQ(Read(surface), c.expected) << c.name;
        surface->Release();
    }
}

TEST_F(SurfaceLoaderTest, NoFilterIntoALargerSurfacePadsWithTransparentBlack)
{
    Pixels p = PatternPixels(3, 2, 6, false);
    IDirect3DSurface9* surface = MakeSurface(5, 4, D3DFMT_A8R8G8B8, 0xDEADBEEF);
    ASSERT_EQ(LoadFile(surface, nullptr, WriteBmp(p, 3, 2, 24, false), nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
    Pixels got = Read(surface);
    // Row y of the picture starts at y * 3 in the source but at y * 5 in the surface; outside the
    // 3x2 corner the filler must have been replaced by 0.
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 5; ++x)
            EXPECT_EQ(got[y * 5 + x], x < 3 && y < 2 ? p[y * 3 + x] : 0u) << x << "," << y;
    surface->Release();
}

TEST_F(SurfaceLoaderTest, BoxDownscaleEqualsTheAverage)
{
    Pixels p = PatternPixels(8, 6, 40, true);
    IDirect3DSurface9* surface = MakeSurface(4, 3, D3DFMT_A8R8G8B8, 0);
    ASSERT_EQ(LoadFile(surface, nullptr, WritePng(p, 8, 6, PNG_COLOR_TYPE_RGBA, 8), nullptr, D3DX_FILTER_BOX, 0),
              D3D_OK);
    Pixels got = Read(surface);
    for (UINT y = 0; y < 3; ++y)
        for (UINT x = 0; x < 4; ++x) {
            uint32_t want = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                int sum = 0;
                // k walks the 2x2 source block: k / 2 picks the row and k % 2 the column. For x =
                // 1, y = 1 and k = 3 that is row 3, column 3, or p[27].
                for (UINT k = 0; k < 4; ++k)
                    sum += (p[(2 * y + k / 2) * 8 + 2 * x + k % 2] >> shift) & 0xFF;
                // Adding 2 before dividing by 4 rounds to nearest, so a sum of 6 gives 2 rather
                // than 1.
                want |= (uint32_t)((sum + 2) / 4) << shift;
            }
            EXPECT_TRUE(tw::test::ColourNear(got[y * 4 + x], want, 1)) << x << "," << y;
        }
    surface->Release();
}

TEST_F(SurfaceLoaderTest, RectanglesPickTheSourceAndPlaceTheDestination)
{
    Pixels p = PatternPixels(6, 6, 30, false);
    IDirect3DSurface9* surface = MakeSurface(8, 8, D3DFMT_A8R8G8B8, 0xFF101010u);
    // Right and bottom are exclusive, so both rectangles are 3x2 and no scaling is needed.
    RECT src{2, 1, 5, 3}, dest{4, 5, 7, 7};
    ASSERT_EQ(LoadFile(surface, &dest, WriteBmp(p, 6, 6, 24, false), &src, D3DX_FILTER_NONE, 0), D3D_OK);
    Pixels got = Read(surface);
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 8; ++x) {
            bool inside = x >= 4 && x < 7 && y >= 5 && y < 7;
            // Subtracting the destination corner and adding the source corner maps the pixels: (4,
            // 5) reads source (2, 1), which is p[8], and (6, 6) reads (4, 2), which is p[16].
            // Everything outside must keep the fill, because the padding of an unfiltered load
            // stays within the destination rectangle.
            EXPECT_EQ(got[y * 8 + x], inside ? p[(y - 5 + 1) * 6 + (x - 4 + 2)] : 0xFF101010u) << x << "," << y;
        }
    // One pixel past the 8-wide surface is refused, not clipped; the source rectangle below does
    // the same to the 6-wide image.
    RECT outside{0, 0, 9, 2};
    EXPECT_EQ(LoadFile(surface, &outside, WriteBmp(p, 6, 6, 24, false), nullptr, D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    RECT tooWide{0, 0, 7, 2};
    EXPECT_EQ(LoadFile(surface, nullptr, WriteBmp(p, 6, 6, 24, false), &tooWide, D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    surface->Release();
}

TEST_F(SurfaceLoaderTest, MemoryAndSurfaceSourcesConvertFormats)
{
    // 16-bit source pixels into a 32-bit surface, then that surface into a 5-6-5 one and back.
    const uint16_t rgb565[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    IDirect3DSurface9* wide = MakeSurface(2, 2, D3DFMT_A8R8G8B8, 0);
    RECT whole{0, 0, 2, 2};
    // The pitch of 4 bytes is two 16-bit pixels. Each channel is either empty or full, so widening
    // to eight bits gives exactly 0x00 or 0xFF.
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(wide, nullptr, nullptr, rgb565, D3DFMT_R5G6B5, 4, nullptr, &whole,
                                        D3DX_FILTER_NONE, 0),
              D3D_OK);
    EXPECT_EQ(Read(wide), (Pixels{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}));
    IDirect3DSurface9* narrow = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(2, 2, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &narrow, nullptr), D3D_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(narrow, nullptr, nullptr, wide, nullptr, nullptr, D3DX_DEFAULT, 0), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(narrow->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Index 1 lies in the first row, so the pitch does not matter here. It is the green pixel,
    // whose 0xFF becomes the full six-bit value 63, or 0x07E0.
    EXPECT_EQ(static_cast<uint16_t*>(locked.pBits)[1], 0x07E0);
    narrow->UnlockRect();
    // Raw memory carries no dimensions of its own, so the source rectangle is required, unlike for
    // files and surfaces.
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(wide, nullptr, nullptr, rgb565, D3DFMT_R5G6B5, 4, nullptr, nullptr,
                                        D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    narrow->Release();
    wide->Release();
}

// Block-compressed textures: every 4x4 block holds two colours, which the codec keeps exactly, so the
// picture survives a load into DXT1, DXT3 and DXT5 and a copy back.
TEST_F(SurfaceLoaderTest, BlockCompressedTexturesRoundTrip)
{
    Pixels p(8 * 8);
    // Odd x + y gives red; the rest is blue in the left blocks and green in the right ones, so no
    // block has more than two colours.
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 8; ++x)
            p[y * 8 + x] = ((x + y) & 1) ? 0xFFFF0000u : (x < 4 ? 0xFF0000FFu : 0xFF00FF00u);
    Bytes file = WritePng(p, 8, 8, PNG_COLOR_TYPE_RGB, 8);
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        IDirect3DSurface9* level = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
        ASSERT_EQ(LoadFile(level, nullptr, file, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
        // The compressed level is decoded into a 32-bit surface because Read cannot copy block
        // data.
        IDirect3DSurface9* back = MakeSurface(8, 8, D3DFMT_A8R8G8B8, 0);
        ASSERT_EQ(D3DXLoadSurfaceFromSurface(back, nullptr, nullptr, level, nullptr, nullptr, D3DX_FILTER_NONE, 0),
                  D3D_OK);
        EXPECT_EQ(Read(back), p) << "format " << format;
        // A rectangle inside one block re-encodes that block, keeping its pixels outside the rectangle.
        RECT inner{5, 1, 7, 3};
        // The rectangle lies in the top right block, which already holds red and green. Writing
        // red adds no third colour, so even the re-encoded block can be compared exactly.
        ASSERT_EQ(LoadFile(level, &inner, WriteBmp(Pixels(4, 0xFFFF0000u), 2, 2, 24, false), nullptr,
                           D3DX_FILTER_NONE, 0),
                  D3D_OK);
        ASSERT_EQ(D3DXLoadSurfaceFromSurface(back, nullptr, nullptr, level, nullptr, nullptr, D3DX_FILTER_NONE, 0),
                  D3D_OK);
        Pixels want = p;
        for (UINT y = 1; y < 3; ++y)
            for (UINT x = 5; x < 7; ++x)
                want[y * 8 + x] = 0xFFFF0000u;
        EXPECT_EQ(Read(back), want) << "format " << format;
        back->Release();
        level->Release();
        texture->Release();
    }
}

TEST_F(SurfaceLoaderTest, BadFilesAreRefused)
{
    IDirect3DSurface9* surface = MakeSurface(4, 4, D3DFMT_A8R8G8B8, 0);
    Bytes bmp = WriteBmp(PatternPixels(4, 4, 4, false), 4, 4, 24, false);
    // Covers a file cut to half its length, bytes of no known format, a missing path and a null
    // surface, each with its own expected error where the cause differs.
    EXPECT_EQ(LoadFile(surface, nullptr, bmp.substr(0, bmp.size() / 2), nullptr, D3DX_FILTER_NONE, 0),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(LoadFile(surface, nullptr, Bytes("garbage bytes"), nullptr, D3DX_FILTER_NONE, 0), D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXLoadSurfaceFromFileA(surface, nullptr, nullptr, "/nonexistent/file.png", nullptr, D3DX_DEFAULT, 0,
                                       nullptr),
              D3DERR_NOTFOUND);
    EXPECT_EQ(LoadFile(nullptr, nullptr, bmp, nullptr, D3DX_FILTER_NONE, 0), D3DERR_INVALIDCALL);
    surface->Release();
}

// A DDS chain with one colour per level: every level of the texture must come from its own level.
TEST_F(SurfaceLoaderTest, DdsChainOfEightLevelsLoadsEveryLevel)
{
    std::vector<uint32_t> colours;
    Bytes file = WriteColouredDdsChain(D3DFMT_A8R8G8B8, 128, 8, colours);
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    // Size and level count come from the file. A side of 128 halves to 1 at level 7, so eight
    // levels are the complete chain.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), (UINT)file.size(), D3DX_DEFAULT, D3DX_DEFAULT,
                                                  D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                  D3DX_DEFAULT, 0, &info, nullptr, &texture),
              D3D_OK);
    EXPECT_EQ(info.MipLevels, 8u);
    ASSERT_EQ(texture->GetLevelCount(), 8u);
    // The first and last pixels are opposite corners, so a level filled only in part, or taken
    // from a neighbouring level, would show. At level 7 both are the same single pixel.
    for (UINT i = 0; i < 8; ++i) {
        Pixels level = ReadLevel(texture, i);
        ASSERT_EQ(level.size(), (size_t)(128u >> i) * (128u >> i));
        EXPECT_EQ(level.front(), colours[i]) << "level " << i;
        EXPECT_EQ(level.back(), colours[i]) << "level " << i;
    }
    texture->Release();
}

TEST_F(SurfaceLoaderTest, TexturesBuildTheirChainWithTheBoxFilter)
{
    // A 4x4 picture of four 2x2 quarters: level 1 holds the quarters, level 2 their average.
    Pixels p(16);
    const uint32_t quarter[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x)
            p[y * 4 + x] = quarter[(y / 2) * 2 + x / 2];
    Bytes file = WriteBmp(p, 4, 4, 32, true);
    IDirect3DTexture9* texture = nullptr;
    // Zero for the level count asks for the full chain, 4, 2 and 1 pixels wide. Level 0 is copied
    // unfiltered, and the box filter applies only to the levels below it.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), (UINT)file.size(), 0, 0, 0, 0,
                                                  D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                  D3DX_FILTER_BOX, 0, nullptr, nullptr, &texture),
              D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    EXPECT_EQ(ReadLevel(texture, 0), p);
    EXPECT_EQ(ReadLevel(texture, 1), (Pixels{quarter[0], quarter[1], quarter[2], quarter[3]}));
    // Each colour channel is full in two of the four quarters, so the mean is 127.5 and may land
    // on 0x7F or 0x80.
    EXPECT_TRUE(tw::test::ColourNear(ReadLevel(texture, 2)[0], 0xFF808080u, 1));
    texture->Release();
    // Ten bytes are too few even for the BMP file header. texture still holds the released
    // pointer, so the null check shows that failure clears it.
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), 10, 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                  &texture),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
}

}  // namespace
