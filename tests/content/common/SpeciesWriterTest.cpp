/*
 * Packs a made-up species and reads it back with the program's own readers. Species fills the
 * description, BuildSpeciesArchive turns it into an archive in memory, and WriteSpeciesFiles puts
 * the archive and the name's text file in a folder. The results then go through PackFile,
 * FishAttributes and FishCatalogue. The last test checks that textures and materials must match
 * one to one.
 */
#include "content/common/SpeciesWriter.h"

#include "aquarium/FishAttributes.h"
#include "aquarium/FishCatalogue.h"
#include "content/common/ArchiveBuilder.h"
#include "core/Blob.h"
#include "core/PackFile.h"
#include "core/PathString.h"
#include "render/PackedDib.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// A one-triangle model whose one material names the texture.
ModelNode TriangleModel(const std::string& texture)
{
    ModelNode node;
    node.name = "m";
    node.fvf = D3DFVF_XYZ;
    // Three corners of three floats each, as the position-only format asks. The model stores
    // vertices as raw bytes, so the 36 bytes are copied over as they lie.
    const float corners[9] = {0, 0, 0, 0, 1, 0, 1, 0, 0};
    const auto* bytes = reinterpret_cast<const uint8_t*>(corners);
    node.vertices.assign(bytes, bytes + sizeof corners);
    node.indices = {0, 1, 2};
    node.box = {{0, 0, 0}, {1, 1, 0}};
    node.materials = {{MeshMaterial{}, texture}};
    return node;
}

SpeciesFiles Species(const ModelNode& model, uint8_t segments)
{
    // The result points at the model and does not copy it, so the caller's model has to outlive
    // it. The tests keep it in a local variable for that reason.
    SpeciesFiles s;
    // The id is part of the names looked up later, such as TW10777.att and TW10777.txt, and
    // FishAttributes must be given the same one.
    s.id = 10777;
    s.kind = 2;
    s.name = "Test wrasse";
    s.model = &model;
    s.attributes.fSchoolPower = 0.75f;
    s.attributes.fNormalSpeed = 0.4f;
    s.attributes.fNormalWaveSize = 0.35f;
    s.attributes.fNormalFreq = 2.5f;
    s.attributes.fElasticity = 3;
    s.attributes.fDragFactor = 0.9f;  // the old value, which the reader replaces
    s.attributes.fSchoolRange = 0.8f;
    s.attributes.fSizeFactor = 1.1f;
    s.attributes.SegmentCount = segments;
    s.textures.push_back({"TW10777Body.dds", Image(8, 4, D3DXCOLOR(0.8f, 0.4f, 0.2f, 1)), AlphaUse::Opaque});
    s.thumbnail = Image(78, 36, D3DXCOLOR(0.1f, 0.3f, 0.6f, 1));
    return s;
}

TEST(SpeciesWriter, AttributesReadBackThroughTheFishReaderWithAttPlusOnlyForOtherSegmentCounts)
{
    const ModelNode model = TriangleModel("TW10777Body.dds");
    // Counts of 0 and 8 both read back as 8 and need no extra entry. A count of 14 is kept, and
    // that takes the att+ entry.
    for (uint8_t segments : {uint8_t(0), uint8_t(8), uint8_t(14)}) {
        SCOPED_TRACE(int(segments));
        const SpeciesFiles species = Species(model, segments);
        ArchiveBuilder builder;
        std::string error;
        ASSERT_TRUE(BuildSpeciesArchive(species, builder, error)) << error;
        std::unique_ptr<Blob> bytes(builder.ToMemory());
        ASSERT_TRUE(bytes);
        // The archive is opened on the blob's bytes. The blob is declared first, so it is
        // destroyed after the archive.
        PackFile archive(bytes.get());
        ASSERT_TRUE(archive.IsOpen());
        EXPECT_EQ(archive.Header()->kind, 2);
        EXPECT_TRUE(archive.FindEntry("m8"));
        EXPECT_TRUE(archive.FindEntry("TW10777.att"));
        EXPECT_TRUE(archive.FindEntry("TW10777Body.dds"));
        EXPECT_EQ(archive.FindEntry("TW10777.att+") != 0, segments == 14);

        FishAttributes read(10777);
        read.Load(&archive);
        FishAttributeBlock expected = species.attributes;
        // The reader corrects the values it loads, so the expected block gets the same correction
        // before the bytes are compared. It turns the drag factor of 0.9 into 0.1 and a segment
        // count of 0 into 8.
        SanitizeFishAttributes(&expected);
        EXPECT_EQ(std::memcmp(&read.block, &expected, sizeof expected), 0);
        EXPECT_EQ(read.block.fDragFactor, 0.1f);
        EXPECT_EQ(read.block.SegmentCount, segments == 14 ? 14 : 8);
        EXPECT_EQ(read.deformers.count, 0);
    }
}

TEST(SpeciesWriter, TheCatalogueFindsTheSpeciesWithItsThumbnailAndName)
{
    TempFolder folder;
    std::filesystem::create_directories(folder / "Fish");
    const ModelNode model = TriangleModel("TW10777Body.dds");
    std::string error;
    ASSERT_TRUE(WriteSpeciesFiles(Species(model, 8), folder / "Fish", error)) << error;
    EXPECT_EQ(TempFolder::Read(folder / "Fish/TW10777.txt"), "Test wrasse") << "no line end";

    // The catalogue looks for its Fish folder under this global. It points at the temporary folder
    // for the block below and gets its old value back afterwards, when the catalogue and the
    // archive are already gone.
    const PathString saved = g_BaseFolder;
    g_BaseFolder.Set(folder.Path().c_str());
    {
        FishCatalogue catalogue;
        catalogue.filePrefix = "TW";
        catalogue.Scan();
        ASSERT_EQ(catalogue.entries.count, 1);
        // A separate step after Scan, which only then has entries for the thumbnails to go into.
        catalogue.LoadThumbnails();
        const SpeciesEntry& entry = catalogue.entries[0];
        EXPECT_EQ(entry.id, 10777);
        EXPECT_STREQ(entry.name, "Test wrasse");
        ASSERT_TRUE(entry.thumbnail);
        PackedDib thumbnail;
        thumbnail.Attach(entry.thumbnail);
        EXPECT_EQ(thumbnail.width, 78);
        EXPECT_EQ(thumbnail.height, 36);
        // Attach took over the entry's memory. Detach hands it back, so that the catalogue owns it
        // again and the local bitmap does not free it when it goes. The write goes through the
        // list because entry is a const reference.
        catalogue.entries[0].thumbnail = thumbnail.Detach();
        PackFile archive;
        EXPECT_TRUE(archive.Open((folder / "Fish/TW10777.vmf").c_str(), PackFile::File, nullptr, true))
            << "the header carries the file's title";
    }
    g_BaseFolder = saved;
}

TEST(SpeciesWriter, TexturesMustMatchTheMaterials)
{
    const ModelNode model = TriangleModel("TW10777Body.dds");
    // Each case breaks the match in one way: a material without its texture, a texture without a
    // material, and a name that appears twice though a material does use it.
    struct Case {
        const char* what;
        std::vector<std::string> textures;
    } cases[] = {
        {"a named texture missing", {}},
        {"a texture no material names", {"TW10777Body.dds", "TW10777Fins.dds"}},
        {"a texture given twice", {"TW10777Body.dds", "TW10777Body.dds"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpeciesFiles species = Species(model, 8);
        // Species comes with the one right texture. It is cleared so that the case's own list is
        // all the builder sees.
        species.textures.clear();
        for (const std::string& name : c.textures)
            species.textures.push_back({name, Image(4, 4, D3DXCOLOR(1, 1, 1, 1)), AlphaUse::Opaque});
        ArchiveBuilder builder;
        std::string error;
        EXPECT_FALSE(BuildSpeciesArchive(species, builder, error));
        // A refusal has to say why, since the message is all that a caller can report.
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
