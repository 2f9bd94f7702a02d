/*
 * Packs image files into a temporary archive and checks the textures that come back out, both
 * through the global texture cache and as a set of animation frames. Each test builds its entries
 * in memory, MakeArchive writes them to disk and reopens the file through archive_, and the
 * loaders then read from that open archive. Pixel values are read back from the device textures,
 * so decoding and channel order are covered along with the lookup by name.
 */
#include "RenderFixture.h"

#include "ImageWriters.h"
#include "core/Blob.h"
#include "core/PackFile.h"
#include "core/PackWriter.h"
#include "render/PerDeviceTextureSets.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

class ArchiveTexturesTest : public tw::test::RenderFixture {
protected:
    // Writes an archive of the given entries and opens it.
    void MakeArchive(const std::vector<std::pair<std::string, Bytes>>& entries)
    {
        PackWriter writer;
        for (const auto& [name, bytes] : entries) {
            auto* blob = new Blob;
            ASSERT_TRUE(blob->Assign((DWORD)bytes.size(), bytes.data()));
            ASSERT_GE(writer.AddBlob(blob, name.c_str(), 0), 0);
        }
        // The path is fixed, so a second call within a test replaces the file and opens archive_
        // on the new contents.
        path_ = folder_ / "textures.vmf";
        ASSERT_EQ(writer.Write(path_.c_str(), false, true), 1);
        ASSERT_TRUE(archive_.Open(path_.c_str(), PackFile::File, nullptr, true));
    }

    // Members are destroyed in reverse order, so archive_ goes before the folder that holds its
    // file.
    TempFolder folder_;
    std::string path_;
    PackFile archive_;
};

TEST_F(ArchiveTexturesTest, EntriesLoadWithTheirCompanionsOnce)
{
    Pixels diffuse = PatternPixels(8, 4, 6, false);
    // Sixteen pixels stored as blue, green, red, filler: bytes 10 20 30 FF read back as
    // 0xFF302010.
    Bytes bump;
    for (int i = 0; i < 4 * 4; ++i)
        bump += Bytes("\x10\x20\x30\xFF", 4);
    MakeArchive({{"Fish-d.bmp", WriteBmp(diffuse, 8, 4, 24, false)},
                 {"Fish-b.dds", WriteDds(D3DFMT_X8R8G8B8, 4, 4, {bump}, 1)},
                 {"Broken.png", Bytes("\x89PNG\r\n\x1a\n broken", 16)}});
    DeviceTexture* fish = g_TextureCache.LoadFromArchive(&archive_, "Fish-d.bmp", 0, -1);
    ASSERT_NE(fish, nullptr);
    EXPECT_EQ(ReadLevel(DeviceTexture::GetTexture(fish), 0), diffuse);
    EXPECT_EQ(ReadLevel(DeviceTexture::GetCompanion(fish), 0)[0], 0xFF302010u);
    // A folder prefix and other letter case still name the same entry, and the same pointer shows
    // that it was not loaded twice.
    EXPECT_EQ(g_TextureCache.LoadFromArchive(&archive_, "Models\\fish-d.BMP", 0, -1), fish);
    EXPECT_EQ(g_TextureCache.LoadFromArchive(&archive_, "Broken.png", 0, -1), nullptr);
    EXPECT_EQ(g_TextureCache.LoadFromArchive(&archive_, "Missing.bmp", 0, -1), nullptr);
    EXPECT_EQ(g_TextureCache.LoadFromArchive(&archive_, nullptr, 0, -1), nullptr);
}

TEST_F(ArchiveTexturesTest, FramesComeInEntryOrderAndABadEntryStaysEmpty)
{
    std::vector<std::pair<std::string, Bytes>> entries;
    for (int i = 0; i < 3; ++i) {
        Pixels frame(16 * 8, 0xFF000000u | (uint32_t)(i * 0x404040));
        entries.push_back({"Frame" + std::to_string(i) + ".bmp", WriteBmp(frame, 16, 8, 24, false)});
    }
    // The order becomes Frame0, Bad, Frame1, Frame2, so tile 1 is empty and tile 3 holds Frame2
    // with grey 2 * 0x40 = 0x80.
    entries.insert(entries.begin() + 1, {"Bad.bmp", Bytes("BM not really")});
    MakeArchive(entries);
    PerDeviceTextureSets sets;
    ASSERT_TRUE(sets.LoadFrames(&archive_, 0, 1));
    TextureSet* set = sets.Current();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->tileCount, 4u);
    EXPECT_EQ(set->tileWidth, 16u);
    EXPECT_EQ(set->tileHeight, 8u);
    EXPECT_EQ(set->tiles[1], nullptr);
    EXPECT_EQ(ReadLevel(set->tiles[0], 0)[0], 0xFF000000u);
    EXPECT_EQ(ReadLevel(set->tiles[3], 0)[0], 0xFF808080u);

    MakeArchive({{"Bad.bmp", Bytes("BM not really")}});
    // One bad entry among good ones is tolerated, but an archive without a single usable frame
    // fails.
    EXPECT_FALSE(sets.LoadFrames(&archive_, 0, 1));
}

}  // namespace
