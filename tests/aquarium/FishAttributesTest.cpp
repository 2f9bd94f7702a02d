/*
 * Writes small species archives, reads them back through the attribute cache and checks the
 * records that come out. The text of an "att" entry is built by FishAtt2 and XFile, packed and
 * opened by Read, and parsed when the cache is asked for the species. The tests cover the defaults
 * for missing values, raw bytes laid over parsed ones, the list of deformers and the cache's hold
 * on its records. The cache is global, so it has to be emptied after each test.
 */
#include "aquarium/FishAttributes.h"

#include "core/PackFile.h"

#include "tests/aquarium/FishFolder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

namespace {

using tw::test::FishFolder;

// FishAtt2's 40 words with the given floats at their byte offsets and the rest numbered 1000 + i.
std::string FishAtt2(std::initializer_list<std::pair<int, float>> floats)
{
    // The numbering makes misplaced words visible: one that was not set reads as 1000 plus its
    // index, so word 31 holds 1031.
    uint32_t words[40];
    for (int i = 0; i < 40; ++i)
        words[i] = 1000u + uint32_t(i);
    for (const auto& [offset, value] : floats)
        words[offset / 4] = std::bit_cast<uint32_t>(value);
    std::string text = "FishAtt2 {\n";
    for (int i = 0; i < 40; ++i)
        text += std::to_string(words[i]) + (i < 39 ? "; " : ";\n}\n");
    return text;
}

// The parser needs the standard header of a text X file with 32-bit floats before the body.
std::string XFile(const std::string& body) { return "xof 0303txt 0032\n" + body; }

// The species' record as the cache reads it from an archive of the entries.
FishAttributes* Read(FishFolder& fish, const std::vector<std::pair<std::string, std::string>>& entries, int key)
{
    fish.Archive("TW" + std::to_string(key) + ".vmf", entries);
    PackFile archive;
    EXPECT_TRUE(archive.Open((fish.Folder().Path() + "Fish/TW" + std::to_string(key) + ".vmf").c_str(),
                             PackFile::File, nullptr, true));
    // The cache owns the record. The archive closes on return, so the record must not depend on it
    // afterwards.
    return g_FishAttributeCache.Get(key, &archive);
}

class FishAttributesTest : public ::testing::Test {
protected:
    // Two tests read species 10201 with different content; without the clearing, the second would
    // be handed the first one's record.
    ~FishAttributesTest() override { g_FishAttributeCache.Clear(); }
    FishFolder fish_;
};

// A default replaces only a value that is unset or known to be outdated; fields without a default,
// such as the school power of 3, pass through unchanged.
TEST_F(FishAttributesTest, SanitisingGivesTheDefaultsOfZeroValues)
{
    struct Case {
        const char* what;
        float size, pivot, drag, pitch;
        uint8_t segments;
        float sizeOut, pivotOut, dragOut, pitchOut;
        uint8_t segmentsOut;
    } cases[] = {
        {"all zero", 0, 0, 0, 0, 0, 1.0f, 0.5f, 0.1f, 0.6f, 8},
        {"values stand", 1.5f, 0.3f, 0.4f, 0.7f, 12, 1.5f, 0.3f, 0.4f, 0.7f, 12},
        {"a negative size and the old drag", -2, 0.3f, 0.9005f, 0.7f, 5, 1.0f, 0.3f, 0.1f, 0.7f, 5},
        {"a drag just outside 0.9", 1, 1, 0.902f, 1, 1, 1, 1, 0.902f, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FishAttributeBlock block{};
        block.fSizeFactor = c.size;
        block.fPivotFraction = c.pivot;
        block.fDragFactor = c.drag;
        block.fPitchLimit = c.pitch;
        block.SegmentCount = c.segments;
        block.fSchoolPower = 3;
        SanitizeFishAttributes(&block);
        EXPECT_EQ(block.fSizeFactor, c.sizeOut);
        EXPECT_EQ(block.fPivotFraction, c.pivotOut);
        EXPECT_EQ(block.fDragFactor, c.dragOut);
        EXPECT_EQ(block.fPitchLimit, c.pitchOut);
        EXPECT_EQ(block.SegmentCount, c.segmentsOut);
        EXPECT_EQ(block.fSchoolPower, 3);
    }
}

TEST_F(FishAttributesTest, AttGivesTheFirst128BytesSanitisedAndAttPlusOverlaysThemAsTheyStand)
{
    // The zeros are given on purpose: the numbered filler would read as tiny floats that are not
    // zero, and no default would be applied to them.
    const std::string att = XFile(FishAtt2({{0, 2.5f}, {4, 1.25f}, {16, 3.0f}, {60, 0}, {64, 0.9f}, {84, 0}, {88, 0}}));
    const FishAttributes* fromAtt = Read(fish_, {{"TW10201.att", att}}, 10201);
    ASSERT_NE(fromAtt, nullptr);
    const FishAttributeBlock& a = fromAtt->block;
    EXPECT_EQ(a.fSchoolPower, 2.5f);
    EXPECT_EQ(a.fNormalSpeed, 1.25f);
    EXPECT_EQ(a.fNormalFreq, 3.0f);
    EXPECT_EQ(a.fDragFactor, 0.1f) << "0.9 from att is replaced";
    EXPECT_EQ(a.fPivotFraction, 0.5f);
    EXPECT_EQ(a.fSizeFactor, 1.0f);
    EXPECT_EQ(a.fPitchLimit, 0.6f);
    EXPECT_EQ(a.SegmentCount, 8) << "beyond the 128 bytes att gives";
    uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(&a) + 124, 4);
    // Offset 124 is the last word inside the 128 bytes, so the copy runs right up to the limit.
    EXPECT_EQ(word, 1031u);

    // "att+" bytes are taken as they stand, even after "att".
    FishAttributeBlock raw{};
    raw.fDragFactor = 0.9f;
    raw.SegmentCount = 12;
    raw.fSchoolPower = 7;
    const std::string plus(reinterpret_cast<const char*>(&raw), sizeof raw);
    // The entry is longer than the block, and the surplus bytes are ignored.
    const FishAttributes* both = Read(fish_, {{"TW10109.att", att}, {"TW10109.att+", plus + "extra"}}, 10109);
    EXPECT_EQ(both->block.fDragFactor, 0.9f);
    EXPECT_EQ(both->block.SegmentCount, 12);
    EXPECT_EQ(both->block.fSizeFactor, 0.0f) << "no defaults from att+";
    // A short "att+" replaces only its own bytes.
    const FishAttributes* shortPlus = Read(fish_, {{"TW10403.att", att}, {"TW10403.ATT+", plus.substr(0, 4)}}, 10403);
    EXPECT_EQ(shortPlus->block.fSchoolPower, 7);
    EXPECT_EQ(shortPlus->block.fNormalSpeed, 1.25f);
    EXPECT_EQ(shortPlus->block.fSizeFactor, 1.0f);
}

// The first child decides the kind and the size of the parameters; names are stored in lower case,
// cut to 31 characters. Without a child only "ey" is kept.
TEST_F(FishAttributesTest, DeformersAreKeptByTheirFirstChild)
{
    const std::string att = XFile(FishAtt2({}) + R"(
SubDeformer Tail_Fin { BoxWaveControl { 0.5; 0.25; 2.0; 0.1; 1.5; 3.0; 0; 1; 2; -1.0; -1.0; -1.0;; 1.0; 1.0; 1.0;; } }
SubDeformer PEL { HingeControl { 1; 2; 3; 4; 5; 6; 1; 0.5; 0.25; 0;0;0;; 1;1;1;; 0.5;0.5;0.5;; } }
SubDeformer per { HingeControl1 { 1; 2; 3; 4; 5; 6; 1; 0.5; 0.25; 0;0;0;; 1;1;1;; 0.5;0.5;0.5;; 3; 0,0,0,0,0,0,0,0,0,0,0; } }
SubDeformer mo { MorphControl { 2.0; 4; 1.5; 1, 0, 1, 0; 0, 0, 0, 0, 0, 0; } }
SubDeformer EY { }
SubDeformer gill { }
SubDeformer counted { FishType { 5; } }
SubDeformer A_very_long_deformer_name_beyond_the_field { BoxWaveControl { 0;0;0;0;0;0;0;0;0;0;0;0;;0;0;0;; } }
)");
    const FishAttributes* record = Read(fish_, {{"TW10201.att", att}}, 10201);
    ASSERT_NE(record, nullptr);
    struct Expected {
        const char* name;
        int kind;
        DWORD bytes;
    } expected[] = {
        {"tail_fin", DeformerEntry::kBoxWave, 60}, {"pel", DeformerEntry::kHinge, 72},
        {"per", DeformerEntry::kHinge, 120},       {"mo", DeformerEntry::kMorph, 40},
        {"ey", DeformerEntry::kEye, 0},            {"counted", DeformerEntry::kOther, 4},
        {"a_very_long_deformer_name_beyon", DeformerEntry::kBoxWave, 60},
    };
    // The loop below indexes by this count, so a mismatch has to stop the test here.
    ASSERT_EQ(record->deformers.count, int(std::size(expected))) << "a childless deformer other than ey is dropped";
    for (size_t i = 0; i < std::size(expected); ++i) {
        const DeformerEntry* entry = record->deformers[uint32_t(i)];
        EXPECT_STREQ(entry->name, expected[i].name);
        EXPECT_EQ(entry->kind, expected[i].kind) << expected[i].name;
        EXPECT_EQ(entry->parameters.size, expected[i].bytes) << expected[i].name;
    }
}

// A species without usable attributes still gets a record, so callers get no null pointer and
// later requests find the same one.
TEST_F(FishAttributesTest, TheCacheKeepsOneRecordPerSpeciesEvenWithoutEntries)
{
    FishAttributes* empty = Read(fish_, {{"TW1.m8", "mesh"}}, 1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->block.fSizeFactor, 0.0f) << "no att: the block stays zero";
    FishAttributes* broken = Read(fish_, {{"TW2.att", "not an x file at all"}}, 2);
    // Text that cannot be parsed is not sanitised either; otherwise the segment count would be 8.
    EXPECT_EQ(broken->block.SegmentCount, 0);
    // No archive is needed for a species already in the cache.
    EXPECT_EQ(g_FishAttributeCache.Get(1, nullptr), empty);
    EXPECT_EQ(g_FishAttributeCache.records.count, 2);
    FishAttributes* none = g_FishAttributeCache.Get(3, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->key, 3);
    // The clearing ends the life of the records, so the pointers above are not used after it.
    g_FishAttributeCache.Clear();
    EXPECT_EQ(g_FishAttributeCache.records.count, 0);
}

}  // namespace
