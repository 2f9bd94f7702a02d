// Textures written by the makers, read back the ways the program reads them: the DDS chain walker, the
// D3DX image reader and a managed texture made from memory on the headless device.
#include "content/common/DdsWriter.h"

#include "content/common/TexturePainter.h"
#include "core/Blob.h"
#include "render/DdsMipChain.h"
#include "render/TextureLoading.h"
#include "tests/render/RenderFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tw::test {
namespace {

// A tiling picture with smooth colour and an alpha edge, 64 x 32.
Image Picture()
{
    Image image(64, 32);
    Paint(image, [](double u, double v) {
        D3DXCOLOR c = Mix(Rgb(0x2A7F3F), Rgb(0xE0C070), 0.5 + 0.5 * TileNoise(u, v, 4, 3, 0.5, 1));
        // One full sine over the width takes alpha from 0 to 1 and meets itself where the picture
        // wraps.
        c.a = float(0.5 + 0.5 * std::sin(6.2831853 * u));
        return c;
    });
    return image;
}

// The largest difference between two packed colours in one channel. Blue, green and red sit at
// bits 0, 8 and 16 and alpha at 24, so stopping the shift at 24 leaves alpha out.
int MaxChannelDifference(D3DCOLOR a, D3DCOLOR b, bool withAlpha)
{
    int worst = 0;
    for (int shift = 0; shift < (withAlpha ? 32 : 24); shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

class DdsWriterTest : public RenderFixture {};

TEST_F(DdsWriterTest, EveryFormatLoadsWithItsWholeChain)
{
    struct Case {
        D3DFORMAT format;
        AlphaUse use;
        int tolerance;  // per channel, against the chain's own levels
        bool alpha;
    };
    // The DXT formats get far more room because they rebuild each 4 x 4 block from two stored
    // colours. The uncompressed formats may be off by one step of rounding only.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, AlphaUse::Blended, 1, true},
        {D3DFMT_X8R8G8B8, AlphaUse::Opaque, 1, false},
        {D3DFMT_DXT1, AlphaUse::Opaque, 24, false},
        {D3DFMT_DXT5, AlphaUse::CutOut, 32, true},
        {D3DFMT_DXT5, AlphaUse::Blended, 32, true},
    };
    const Image top = Picture();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        Image source = top;
        // Blended levels are averaged without weighting by alpha, so the colour has to be
        // multiplied by alpha before the chain is built. The other uses take straight colour.
        if (c.use == AlphaUse::Blended)
            Premultiply(source);
        const std::vector<Image> levels = BuildMipChain(source, c.use, true);
        ASSERT_EQ(levels.size(), 7u) << "64 x 32 down to 1 x 1";
        std::unique_ptr<Blob> dds(WriteDds(levels, c.format));
        ASSERT_TRUE(dds);

        UINT w = 0, h = 0;
        D3DFORMAT f = D3DFMT_UNKNOWN;
        for (UINT level = 0; level < 7; ++level) {
            ASSERT_TRUE(WalkDdsMipChain(dds.get(), level, &w, &h, &f)) << level;
            // The shorter side reaches 1 a level early and stays there: at level 6 the height is
            // 32 >> 6, which is 0, and the maximum lifts it back to 1.
            EXPECT_EQ(w, std::max(1u, 64u >> level));
            EXPECT_EQ(h, std::max(1u, 32u >> level));
            EXPECT_EQ(f, c.format);
        }
        EXPECT_FALSE(WalkDdsMipChain(dds.get(), 7, &w, &h, &f)) << "nothing past the chain";
        const BYTE* last = WalkDdsMipChain(dds.get(), 6, &w, &h, &f);
        // Level 6 is the last, so its start plus its size must land on the end of the blob. A
        // compressed 1 x 1 level still takes a whole block, 8 bytes in DXT1 and 16 in DXT5.
        EXPECT_EQ(size_t(last - dds->data) + GetLevelSize(1, 1, c.format), size_t(dds->size)) << "no bytes after it";

        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(dds->data, dds->size, &info), D3D_OK);
        EXPECT_EQ(info.MipLevels, 7u);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);

        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(CreateTextureFromMemory(&texture, 0, 0, dds.get(), nullptr, 0, -1), D3D_OK);
        ASSERT_EQ(texture->GetLevelCount(), 7u);
        // Levels 0, 2, 4 and 6 are compared, which takes in both the full picture and the single
        // texel. The expected values are the levels handed to the writer, so only packing and
        // compression can add error.
        for (UINT level = 0; level < 7; level += 2) {
            const std::vector<uint32_t> texels = ReadLevel(texture, level);
            const Image& expected = levels[level];
            int worst = 0;
            for (int y = 0; y < expected.Height(); ++y)
                for (int x = 0; x < expected.Width(); ++x)
                    worst = std::max(worst, MaxChannelDifference(texels[size_t(y * expected.Width() + x)],
                                                                 expected.Packed(x, y), c.alpha));
            EXPECT_LE(worst, c.tolerance) << "level " << level;
        }
        texture->Release();
    }
}

TEST_F(DdsWriterTest, LevelsThatDoNotHalveAreRefused)
{
    std::vector<Image> levels = BuildMipChain(Picture(), AlphaUse::Opaque, true);
    // The chain itself is valid here, so the refusal comes from the format alone.
    EXPECT_EQ(WriteDds(levels, D3DFMT_R5G6B5), nullptr) << "a format the makers do not write";
    EXPECT_EQ(MakeDdsTexture(Picture(), AlphaUse::CutOut, true, D3DFMT_DXT1), nullptr) << "no colour in clear texels";
    EXPECT_EQ(WriteDds({}, D3DFMT_A8R8G8B8), nullptr);
    // Level 2 of a 64 x 32 chain is 16 x 8. A width of 15 breaks the halving while the number of
    // levels stays right, so a check of the count alone would let it through.
    levels[2] = Image(15, 8);
    EXPECT_EQ(WriteDds(levels, D3DFMT_A8R8G8B8), nullptr);
    std::unique_ptr<Blob> single(WriteDds({Picture()}, D3DFMT_A8R8G8B8));
    ASSERT_TRUE(single) << "a chain of one level is still a chain";
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(single->data, single->size, &info), D3D_OK);
    EXPECT_EQ(info.MipLevels, 1u);
}

}  // namespace
}  // namespace tw::test
