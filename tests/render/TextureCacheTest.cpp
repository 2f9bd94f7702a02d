/*
 * Tests how textures are named, sized, given a format, loaded and cached. The first three groups
 * need no device: they feed paths, caps and format sets to the cache's decision functions and
 * compare the answers. The rest run on RenderFixture, write small image files or blobs, load them
 * through the global cache, a single entry or CreateTextureFromMemory, and read the pixels back.
 * Some of them destroy and recreate the cache's device objects midway, so pointers taken before
 * that must not be used after it.
 */
#include "RenderFixture.h"

#include "ImageWriters.h"
#include "core/Blob.h"
#include "render/TextureLoading.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <set>

namespace {

using tw::test::RenderFixture;

// The name is built by cutting the extension, then a final "-d", and adding the suffix. A dot in a
// folder name is no extension, as "Scene.v2\\Coral" shows, and "-d" stays when nothing stands
// before it, so "-d.png" gives "-d-b.dds".
TEST(CompanionName, CutsTheExtensionAndTheDiffuseMark)
{
    TextureCache cache;
    const struct {
        const char* path;
        const char* companion;
    } cases[] = {
        {"Fish\\Grouper-d.dds", "Fish\\Grouper-b.dds"},
        {"Rock.bmp", "Rock-b.dds"},
        {"Sand-d.png", "Sand-b.dds"},
        {"Sand.png", "Sand-b.dds"},
        {"-d.png", "-d-b.dds"},
        {"Scene.v2\\Coral", "Scene.v2\\Coral-b.dds"},
        {"a-d", "a-b.dds"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(cache.CompanionName(c.path), c.companion) << c.path;
    // A null suffix turns companions off, and callers get a null name.
    cache.SetCompanionSuffix(nullptr);
    EXPECT_EQ(cache.CompanionName("Rock.bmp"), nullptr);
}

TEST(AdjustSize, FollowsTheCapsOfTheDevice)
{
    struct Case {
        DWORD textureCaps;
        DWORD maxWidth, maxHeight;
        UINT width, height, wantWidth, wantHeight;
    };
    // Powers of two round up: 300 x 100 becomes 512 x 128. A square device takes the longer side,
    // 30 x 100 becoming 100 x 100. The maxima cut each side on its own, so 3000 x 3000 becomes
    // 2048 x 1024 and loses its shape. Maxima of 0 in the first case still give a usable 256 x
    // 256, and a width of 0 becomes 1.
    const Case cases[] = {
        {D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 0, 0, 300, 100, 256, 256},
        {D3DPTEXTURECAPS_POW2, 2048, 2048, 300, 100, 512, 128},
        {D3DPTEXTURECAPS_POW2, 2048, 2048, 0, 1, 1, 1},
        {0, 2048, 1024, 3000, 3000, 2048, 1024},
        {0, 4096, 4096, 300, 100, 300, 100},
        {D3DPTEXTURECAPS_SQUAREONLY, 4096, 4096, 30, 100, 100, 100},
    };
    for (const Case& c : cases) {
        D3DCAPS9 caps{};
        caps.TextureCaps = c.textureCaps;
        caps.MaxTextureWidth = c.maxWidth;
        caps.MaxTextureHeight = c.maxHeight;
        UINT w = c.width, h = c.height;
        TextureCache::AdjustSize(caps, &w, &h);
        EXPECT_EQ(w, c.wantWidth) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.wantHeight) << c.width << "x" << c.height;
    }
}

TEST(ChooseFormat, MapsImageFormatsToWhatTheDeviceHas)
{
    TextureCache cache;
    struct Case {
        std::set<D3DFORMAT> supported;
        D3DFORMAT image;
        D3DCOLOR key;
        D3DFORMAT want;
    };
    const std::set<D3DFORMAT> full = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
                                      D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5};
    // This device has no 32-bit and no compressed formats, so colour falls back to R5G6B5 and
    // everything with alpha, DXT1 included, to A4R4G4B4.
    const std::set<D3DFORMAT> small = {D3DFMT_R5G6B5, D3DFMT_A4R4G4B4};
    // A non-zero colour key needs somewhere to store transparency, so R8G8B8 then maps to A1R5G5B5
    // instead of X8R8G8B8. D3DFMT_UNKNOWN is the answer when nothing fits: DXT2 even on the full
    // device, and any image on a device with an empty set.
    const Case cases[] = {
        {full, D3DFMT_R8G8B8, 0, D3DFMT_X8R8G8B8},     {full, D3DFMT_R8G8B8, 0xFF00FF00, D3DFMT_A1R5G5B5},
        {full, D3DFMT_A8R8G8B8, 0, D3DFMT_A8R8G8B8},   {full, D3DFMT_DXT5, 0, D3DFMT_DXT5},
        {full, D3DFMT_DXT2, 0, D3DFMT_UNKNOWN},        {small, D3DFMT_X8R8G8B8, 0, D3DFMT_R5G6B5},
        {small, D3DFMT_A8R8G8B8, 0, D3DFMT_A4R4G4B4},  {small, D3DFMT_A1R5G5B5, 0, D3DFMT_A4R4G4B4},
        {small, D3DFMT_DXT1, 0, D3DFMT_A4R4G4B4},      {small, D3DFMT_DXT5, 0, D3DFMT_A4R4G4B4},
        {{}, D3DFMT_X8R8G8B8, 0, D3DFMT_UNKNOWN},
    };
    g_CurrentDeviceIndex = 0;
    for (const Case& c : cases) {
        // The list holds one entry per device. Emptying it first keeps this case's formats at
        // index 0, which is the current device index set above.
        cache.formats.RemoveAll();
        cache.formats.Add(TextureCache::PickFormats([&](D3DFORMAT f) { return c.supported.count(f) > 0; }));
        D3DFORMAT format = c.image;
        cache.ChooseFormat(&format, c.key);
        EXPECT_EQ(format, c.want) << "image format " << c.image;
    }
}

class TextureCacheTest : public RenderFixture {};

TEST_F(TextureCacheTest, DefaultsAreWhiteAndBlack)
{
    // A null entry is valid input and yields the shared default. The one-element vectors below
    // also prove that both defaults are a single pixel.
    IDirect3DTexture9* white = DeviceTexture::GetTexture(nullptr);
    IDirect3DTexture9* black = DeviceTexture::GetCompanion(nullptr);
    ASSERT_NE(white, nullptr);
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(ReadLevel(white, 0), std::vector<uint32_t>{0xFFFFFFFFu});
    EXPECT_EQ(ReadLevel(black, 0), std::vector<uint32_t>{0xFF000000u});
    // A second pass gives the first pass's defaults back: the device ends with no children left.
    g_TextureCache.OnCreateDevice();
    EXPECT_NE(DeviceTexture::GetTexture(nullptr), nullptr);
}

TEST_F(TextureCacheTest, OneEntryAndOneReadForOneFileName)
{
    TempFolder folder;
    Pixels p = PatternPixels(8, 8, 5, false);
    std::string a = folder.Write("A/Rock.bmp", WriteBmp(p, 8, 8, 24, false));
    DeviceTexture* first = g_TextureCache.LoadFromFile(a.c_str(), 0, -1);
    ASSERT_NE(first, nullptr);
    // The second folder holds no such file: the entry must come from the cache without a read.
    DeviceTexture* second = g_TextureCache.LoadFromFile((folder / "B/rock.BMP").c_str(), 0, -1);
    // The cache looks up the bare file name without regard to case or folder, so two different
    // files of the same name would share one entry. The entry keeps the spelling of the first
    // load.
    EXPECT_EQ(second, first);
    EXPECT_STREQ(first->name, "Rock.bmp");
    EXPECT_EQ(ReadLevel(DeviceTexture::GetTexture(first), 0), p);
    // No Rock-b.dds was written, so the companion is the black default. A missing main file, in
    // contrast, gives a null entry and no default.
    EXPECT_EQ(DeviceTexture::GetCompanion(first), DeviceTexture::GetCompanion(nullptr));
    EXPECT_EQ(g_TextureCache.LoadFromFile((folder / "missing.bmp").c_str(), 0, -1), nullptr);
}

TEST_F(TextureCacheTest, CompanionsLoadBesideTheirTextureAndSurviveADeviceRecreation)
{
    TempFolder folder;
    Pixels diffuse = PatternPixels(4, 4, 3, false);
    std::vector<Bytes> bump = {Bytes()};
    for (int i = 0; i < 16; ++i)
        bump[0] += Bytes("\x80\x80\xFF\xFF", 4);
    std::string sand = folder.Write("Sand-d.png", WritePng(diffuse, 4, 4, PNG_COLOR_TYPE_RGB, 8));
    folder.Write("Sand-b.dds", WriteDds(D3DFMT_A8R8G8B8, 4, 4, bump, 1));
    // The second round repeats the load after the device objects were destroyed and built anew, so
    // the companion has to be found and read again.
    for (int round = 0; round < 2; ++round) {
        DeviceTexture* entry = g_TextureCache.LoadFromFile(sand.c_str(), 0, -1);
        ASSERT_NE(entry, nullptr) << round;
        IDirect3DTexture9* companion = DeviceTexture::GetCompanion(entry);
        ASSERT_NE(companion, DeviceTexture::GetCompanion(nullptr)) << "round " << round;
        // The bytes 80 80 FF FF are stored blue first, so as a 32-bit value they read 0xFFFF8080.
        // All 16 texels are alike, and index 5 is just one of them.
        EXPECT_EQ(ReadLevel(companion, 0)[5], 0xFFFF8080u);
        g_TextureCache.OnDestroyDevice();
        g_TextureCache.OnCreateDevice();
    }
    // Sand-b.dds still lies beside the texture, but without a suffix it is not looked for.
    g_TextureCache.SetCompanionSuffix(nullptr);
    DeviceTexture* plain = g_TextureCache.LoadFromFile(sand.c_str(), 0, -1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(DeviceTexture::GetCompanion(plain), DeviceTexture::GetCompanion(nullptr));
}

TEST_F(TextureCacheTest, NullOrEmptyImagesFailAndAFailedReloadKeepsTheTexture)
{
    IDirect3DTexture9* texture = nullptr;
    Blob empty;
    EXPECT_EQ(CreateTextureFromMemory(&texture, 0, 0, nullptr, nullptr, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(CreateTextureFromMemory(&texture, 0, 0, &empty, nullptr, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);

    Pixels p = PatternPixels(4, 4, 3, false);
    Bytes good = WriteBmp(p, 4, 4, 24, false);
    Blob image, broken;
    ASSERT_TRUE(image.Assign((DWORD)good.size(), good.data()));
    // Twenty bytes end just inside the bitmap's header, so there is data to open but no image to
    // decode.
    ASSERT_TRUE(broken.Assign(20, good.data()));
    DeviceTexture entry;
    IDirect3DTexture9* loaded = entry.LoadFromMemory(&image, 0, 0, 1);
    ASSERT_NE(loaded, nullptr);
    // A failed reload returns the texture already held, so a non-null result does not prove that
    // the new image was taken.
    EXPECT_EQ(entry.LoadFromMemory(&broken, 0, 0, 1), loaded);
    EXPECT_EQ(entry.LoadFromMemory(nullptr, 0, 0, 1), loaded);
    EXPECT_EQ(ReadLevel(loaded, 0), p);
}

TEST_F(TextureCacheTest, DdsChainsKeepTheirLevelsUnlessCut)
{
    std::vector<uint32_t> colours;
    Bytes file = WriteColouredDdsChain(D3DFMT_A8R8G8B8, 128, 8, colours);
    Blob image;
    ASSERT_TRUE(image.Assign((DWORD)file.size(), file.data()));
    IDirect3DTexture9* texture = nullptr;
    // The last argument asks for 1 level, yet the file's own chain wins: 128 down to 1 makes 8
    // levels. Each level has its own colour, which shows that it was read and not filtered from
    // the one above.
    ASSERT_EQ(CreateTextureFromMemory(&texture, 0, 0, &image, nullptr, 0, 1), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 8u);
    for (UINT i = 0; i < 8; ++i) {
        std::vector<uint32_t> level = ReadLevel(texture, i);
        EXPECT_EQ(level.front(), colours[i]) << "level " << i;
        EXPECT_EQ(level.back(), colours[i]) << "level " << i;
    }
    texture->Release();
    // With a source rectangle the caller's count holds and the levels are made from level 0.
    RECT part{0, 0, 64, 64};
    ASSERT_EQ(CreateTextureFromMemory(&texture, 0, 0, &image, &part, 0, 3), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    // Level 2 would have the colour colours[2] if it came from the file. Finding colours[0] proves
    // that it was scaled down from the 64 x 64 part of level 0.
    EXPECT_EQ(ReadLevel(texture, 2).front(), colours[0]);
    texture->Release();
}

}  // namespace
