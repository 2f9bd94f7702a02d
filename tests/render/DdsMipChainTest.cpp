/*
 * Checks how DDS bytes become texture levels, first with plain calls on hand-built headers and
 * sizes, then by loading whole chains into textures and reading pixels back. The chain tests build
 * a file in memory, hand it to a Blob and drop its last byte to find the point where a level is
 * refused. In the device test the data goes from the file bytes through a managed texture into a
 * system-memory copy, so a compared pixel has passed through both the loader and the D3DX
 * conversion.
 */
#include "ImageWriters.h"
#include "core/Blob.h"
#include "render/DdsMipChain.h"
#include "platform/d3dx9/d3dx9.h"
#include "tests/platform/d3d9/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(DdsHelpers, PixelFormatsRowsAndLevels)
{
    // Lays out the 32-byte pixel format block of a DDS header as eight DWORDs, the first being the
    // block's own size.
    auto pf = [](DWORD flags, DWORD fourCC, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
        std::vector<BYTE> record(32);
        const DWORD fields[8] = {32, flags, fourCC, bits, r, g, b, a};
        std::memcpy(record.data(), fields, 32);
        return record;
    };
    struct Case {
        std::vector<BYTE> record;
        D3DFORMAT want;
    };
    // Flag 0x4 selects by FourCC and 0x40 by the colour masks; the extra 0x1 makes the alpha mask
    // count. The same masks with 0xFF000000 for alpha are therefore A8R8G8B8 under 0x41 but
    // X8R8G8B8 under 0x40. A FourCC without a match must come out as D3DFMT_UNKNOWN.
    const Case cases[] = {
        {pf(0x4, D3DFMT_DXT3, 0, 0, 0, 0, 0), D3DFMT_DXT3},
        {pf(0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), D3DFMT_A8R8G8B8},
        {pf(0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), D3DFMT_X8R8G8B8},
        {pf(0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0), D3DFMT_R8G8B8},
        {pf(0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0), D3DFMT_R5G6B5},
        {pf(0x40, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000), D3DFMT_X1R5G5B5},
        {pf(0x41, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000), D3DFMT_A1R5G5B5},
        {pf(0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000), D3DFMT_A4R4G4B4},
        {pf(0x40, 0, 8, 0xE0, 0x1C, 0x3, 0), D3DFMT_R3G3B2},
        {pf(0x2, 0, 8, 0, 0, 0, 0xFF), D3DFMT_A8},
        {pf(0x4, TW_MAKEFOURCC('A', 'T', 'I', '2'), 0, 0, 0, 0, 0), D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DdsPixelFormatToFormat(c.record.data()), c.want);
    // DXT rows are counted in blocks of 4 texels, rounded up: 6 texels take 2 blocks of 8 bytes.
    EXPECT_EQ(GetRowPitch(D3DFMT_DXT1, 6), 16u);
    EXPECT_EQ(GetRowPitch(D3DFMT_DXT5, 2), 16u);
    // Five texels of 3 bytes are 15 bytes; GetRowPitch rounds that up to a multiple of 4, the
    // packed pitch does not.
    EXPECT_EQ(GetRowPitch(D3DFMT_R8G8B8, 5), 16u);
    EXPECT_EQ(GetPackedRowPitch(D3DFMT_R8G8B8, 5), 15u);
    EXPECT_EQ(GetLevelSize(6, 6, D3DFMT_DXT1), 32u);
    // Level sizes use the packed pitch: 3 rows of 15 bytes are 45, where padded rows would give
    // 48.
    EXPECT_EQ(GetLevelSize(5, 3, D3DFMT_R8G8B8), 45u);
    EXPECT_EQ(GetLevelSize(1, 1, D3DFMT_DXT3), 16u);
    EXPECT_EQ(CountMaskBits(0xF0F0), 8u);
}

TEST(DdsHelpers, WalkStopsAtLevelsOutsideTheImage)
{
    // 6 x 6 halves to 3 x 3 and 1 x 1. In DXT1 the first level is 2 x 2 blocks of 8 bytes, the
    // others one block each.
    std::vector<Bytes> levels = {Bytes(32, 'a'), Bytes(8, 'b'), Bytes(8, 'c')};
    Bytes file = WriteDds(D3DFMT_DXT1, 6, 6, levels, 3);
    Blob blob;
    // The missing byte belongs to level 2, so level 1 must still be found in the same blob.
    ASSERT_TRUE(blob.Assign((DWORD)file.size() - 1, file.data()));
    UINT w, h;
    D3DFORMAT f;
    const BYTE* level1 = WalkDdsMipChain(&blob, 1, &w, &h, &f);
    ASSERT_NE(level1, nullptr);
    // Level 0 starts after the 4-byte magic and the 124-byte header, level 1 another 32 bytes on.
    EXPECT_EQ(level1 - blob.data, 128 + 32);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(f, D3DFMT_DXT1);
    EXPECT_EQ(WalkDdsMipChain(&blob, 2, &w, &h, &f), nullptr) << "the last level is one byte short";
    Blob header;
    // 100 bytes end inside the header, so not even level 0 can be given.
    ASSERT_TRUE(header.Assign(100, file.data()));
    EXPECT_EQ(WalkDdsMipChain(&header, 0, &w, &h, &f), nullptr);
}

class DdsMipChainTest : public tw::test::DeviceFixture {};

// Eight levels of distinct colours: each level of the texture must come from its own level of the file.
TEST_F(DdsMipChainTest, CopiesEveryLevelOfTheChain)
{
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_DXT1}) {
        std::vector<uint32_t> colours;
        Bytes file = WriteColouredDdsChain(format, 128, 8, colours);

        Blob image;
        ASSERT_TRUE(image.Assign((DWORD)file.size(), file.data()));
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device_->CreateTexture(128, 128, 8, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        ASSERT_EQ(LoadDdsMipChain(texture, &image, 0), D3D_OK);
        for (UINT i = 0; i < 8; ++i) {
            IDirect3DSurface9* level = nullptr;
            ASSERT_EQ(texture->GetSurfaceLevel(i, &level), D3D_OK);
            UINT side = 128u >> i;
            IDirect3DSurface9* copy = nullptr;
            // Both formats are converted to A8R8G8B8 in lockable system memory, so one comparison
            // serves the plain and the compressed texture.
            ASSERT_EQ(device_->CreateOffscreenPlainSurface(side, side, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
                      D3D_OK);
            ASSERT_EQ(D3DXLoadSurfaceFromSurface(copy, nullptr, nullptr, level, nullptr, nullptr, D3DX_FILTER_NONE, 0),
                      D3D_OK);
            D3DLOCKED_RECT locked;
            ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            const uint32_t* pixels = static_cast<const uint32_t*>(locked.pBits);
            EXPECT_EQ(pixels[0], colours[i]) << "format " << format << " level " << i;
            // The pitch is in bytes and may exceed the row, hence the division by 4. The opposite
            // corner shows that the level was filled to its end; at 1 x 1 it is the same texel as
            // the first.
            EXPECT_EQ(pixels[(side - 1) * (locked.Pitch / 4) + side - 1], colours[i]) << "level " << i;
            copy->UnlockRect();
            copy->Release();
            level->Release();
        }
        texture->Release();
        // One byte short: the last level lies partly outside the image and is refused.
        Blob cut;
        ASSERT_TRUE(cut.Assign((DWORD)file.size() - 1, file.data()));
        ASSERT_EQ(device_->CreateTexture(128, 128, 8, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        EXPECT_EQ(LoadDdsMipChain(texture, &cut, 0), D3DXERR_INVALIDDATA);
        UINT w, h;
        D3DFORMAT f;
        // Index 7 is the 1 x 1 level, the one that lost its byte.
        EXPECT_EQ(WalkDdsMipChain(&cut, 7, &w, &h, &f), nullptr);
        texture->Release();
    }
}

}  // namespace
