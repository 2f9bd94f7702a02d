/*
 * Checks that animation sets and controllers written to a stream read back the same, and that
 * cut-off or corrupted bytes are refused. Good bytes come from the classes' own Write, while
 * Record lays a set out by hand so that single fields can hold values of the test's choosing.
 * ReadBack and ReadBlock pass the bytes through a memory stream and can report where reading
 * stopped, which shows whether a reader took exactly its record. The fixture's tests add an
 * archive on disk and a list that keeps one set per name.
 */
#include "core/PackFile.h"
#include "core/PackWriter.h"
#include "models/ANAnimSet.h"
#include "models/ANAnimSetList.h"
#include "models/ANController.h"
#include "tests/models/AnimationFixtures.h"
#include "tests/support/MathAsserts.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using tw::test::CutOff;
using tw::test::MakeSet;
using tw::test::Written;

// A set with a bone table, a turn and a move, and an empty animation slot left unused.
std::unique_ptr<ANAnimSet> Sample()
{
    // The values after the name are playback type, flags, speed factor and transition, then the
    // bones. The last key of B01 is at 2, which gives the period of 2 expected after reading back.
    std::unique_ptr<ANAnimSet> set(
        MakeSet({"Swim1", D3DXPLAY_PINGPONG, 0, 1.5f, 0.25f,
                 {{"B01", {{0, {0, 0, 0}}, {0.5f, {0, 1, 0}}, {2, {3, 1, 0}}}, 1.0f}, {"T04", {{0, {0, -1, 0}}}}}}));
    // Zeroed so that the bytes after the name's NUL are defined, because whole entries are later
    // compared with memcmp.
    ANBoneRef entry = {};
    std::strcpy(entry.name, "Scene_Root");
    D3DXMatrixTranslation(&entry.a, 1, 2, 3);
    D3DXMatrixScaling(&entry.b, 2, 2, 2);
    set->bones.Add(entry);
    std::memset(entry.name, 'x', sizeof entry.name);  // a name filling its field, without a NUL
    set->bones.Add(entry);
    return set;
}

// Reads one record from the start of bytes. A stream that did not open counts as kBroken, so a
// record cut to zero bytes gives the same answer as one cut in the middle. The end position is
// stored for failed reads too.
ANAnimSet::ReadResult ReadBack(const Blob& bytes, ANAnimSet& into, long* end = nullptr)
{
    DataStream in;
    EXPECT_TRUE(bytes.size == 0 || in.Open(nullptr, DataStream::kMemory, &bytes));
    const ANAnimSet::ReadResult result = in.openState ? into.ReadRecord(in) : ANAnimSet::kBroken;
    if (end)
        *end = in.Tell();
    return result;
}

// The bytes of a record written by hand: the header's own bytes, an empty bone table, the set.
std::string Record(const std::string& header, double ticks, uint32_t playback, const std::string& animations,
                   uint32_t count)
{
    // The layout is a 4-byte header length, the header, two 16-bit numbers for the bone table, a
    // length byte and the name without a NUL, 8 bytes the reader skips, the ticks, the playback
    // type and the animation count. With a 12-byte header and no animations that makes 47 bytes.
    // The count is written as given, so it may disagree with the animations that follow.
    std::string r;
    auto put = [&r](const void* p, size_t n) { r.append(static_cast<const char*>(p), n); };
    const uint32_t length = uint32_t(header.size());
    put(&length, 4);
    r += header;
    const uint16_t boneTable[2] = {0, 0};
    put(boneTable, 4);
    r += char(2);
    r += "S1";
    const double skipped = 0;
    put(&skipped, 8);
    put(&ticks, 8);
    put(&playback, 4);
    put(&count, 4);
    return r + animations;
}

std::unique_ptr<Blob> AsBlob(const std::string& bytes)
{
    auto blob = std::make_unique<Blob>();
    blob->Assign(DWORD(bytes.size()), bytes.data());
    return blob;
}

template <typename Key>
bool SameBytes(const std::vector<Key>& a, const std::vector<Key>& b)
{
    // The comparison is bit for bit, so 0 and -0 differ. An empty vector may have a null data
    // pointer, which memcmp must not be given, hence the test for empty.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Key)) == 0);
}

// Reads a controller block whose sets go to registry.
bool ReadBlock(const Blob& bytes, ANController& into, ANAnimSetList& registry, long* end = nullptr)
{
    // Set before Read, which puts the sets it finds there. The controller keeps the pointer, so
    // callers declare the list first and it outlives the controller.
    into.registry = &registry;
    DataStream in;
    const bool read = bytes.size && in.Open(nullptr, DataStream::kMemory, &bytes) && into.Read(in);
    if (end)
        *end = in.Tell();
    return read;
}

TEST(ANAnimSetRecord, WrittenSetsReadBackFieldForField)
{
    const std::unique_ptr<ANAnimSet> sample = Sample();
    const std::unique_ptr<Blob> bytes = Written([&](DataStream& out) { return sample->Write(out); });
    ASSERT_TRUE(bytes);
    ANAnimSet read;
    long end = 0;
    ASSERT_EQ(ReadBack(*bytes, read, &end), ANAnimSet::kRead);
    EXPECT_EQ(end, long(bytes->size)) << "the whole record and nothing more";
    EXPECT_EQ(read.flags, 0u);
    EXPECT_EQ(read.speedFactor, 1.5f);
    EXPECT_EQ(read.transition, 0.25f);
    // One output for each of the two animated bones, B01 and T04.
    EXPECT_EQ(read.outputCount, 2u);
    ASSERT_EQ(read.bones.count, 2);
    // Compares the full name field and both matrices, including the bytes after the name's NUL.
    EXPECT_EQ(std::memcmp(&read.bones[0], &sample->bones[0], sizeof(ANBoneRef)), 0);
    EXPECT_EQ(std::memcmp(&read.bones[1], &sample->bones[1], sizeof(ANBoneRef)), 0);
    EXPECT_STREQ(read.Name(), "Swim1");
    ID3DXKeyframedAnimationSet* a = sample->set;
    ID3DXKeyframedAnimationSet* b = read.set;
    EXPECT_EQ(b->GetPlaybackType(), D3DXPLAY_PINGPONG);
    EXPECT_EQ(b->GetSourceTicksPerSecond(), a->GetSourceTicksPerSecond());
    EXPECT_DOUBLE_EQ(b->GetPeriod(), 2.0);
    ASSERT_EQ(b->GetNumAnimations(), 2u);
    for (UINT i = 0; i < 2; ++i) {
        const char *nameA, *nameB;
        a->GetAnimationNameByIndex(i, &nameA);
        b->GetAnimationNameByIndex(i, &nameB);
        EXPECT_STREQ(nameA, nameB);
        // These two must stop the test on a mismatch: rb and tb are sized by the counts of a, but
        // b fills them with its own number of keys.
        ASSERT_EQ(b->GetNumRotationKeys(i), a->GetNumRotationKeys(i));
        ASSERT_EQ(b->GetNumTranslationKeys(i), a->GetNumTranslationKeys(i));
        EXPECT_EQ(b->GetNumScaleKeys(i), 0u);
        std::vector<D3DXKEY_QUATERNION> ra(a->GetNumRotationKeys(i)), rb(ra.size());
        std::vector<D3DXKEY_VECTOR3> ta(a->GetNumTranslationKeys(i)), tb(ta.size());
        a->GetRotationKeys(i, ra.data());
        b->GetRotationKeys(i, rb.data());
        a->GetTranslationKeys(i, ta.data());
        b->GetTranslationKeys(i, tb.data());
        EXPECT_TRUE(SameBytes(ra, rb));
        EXPECT_TRUE(SameBytes(ta, tb));
    }
    EXPECT_NE(read.FindBone("SCENE_ROOT"), nullptr) << "bones are found ignoring case";
    EXPECT_NE(read.FindBone(std::string(32, 'X').c_str()), nullptr) << "a name filling all 32 bytes";
    // The start of "Scene_Root" alone must not match.
    EXPECT_EQ(read.FindBone("Scene"), nullptr);
}

TEST(ANAnimSetRecord, ShortHeadersNarrowNamesAndEmptyEntries)
{
    // A header of 8 bytes sets the flags and the speed factor and leaves the transition.
    const uint32_t flags = 1;
    const float speed = 3;
    std::string header(reinterpret_cast<const char*>(&flags), 4);
    header.append(reinterpret_cast<const char*>(&speed), 4);
    // One empty entry (a zero length alone), then "A" with one translation key.
    std::string animations(1, '\0');
    // A name is a length byte and its characters; three key counts follow, the last of them for
    // translations.
    animations += char(1);
    animations += 'A';
    const uint32_t counts[3] = {0, 0, 1};
    animations.append(reinterpret_cast<const char*>(counts), 12);
    const D3DXKEY_VECTOR3 key = {0, {1, 2, 3}};
    animations.append(reinterpret_cast<const char*>(&key), sizeof key);
    // The count of 2 includes the empty entry, although only "A" ends up in the set.
    const auto bytes = AsBlob(Record(header, 30, D3DXPLAY_LOOP, animations, 2));
    ANAnimSet read;
    // Given a known value first, so that the check below shows the short header left it alone.
    read.transition = 0;
    ASSERT_EQ(ReadBack(*bytes, read), ANAnimSet::kRead);
    EXPECT_EQ(read.flags, 1u);
    EXPECT_EQ(read.speedFactor, 3.0f);
    EXPECT_EQ(read.transition, 0.0f);
    EXPECT_EQ(read.set->GetNumAnimations(), 1u) << "the empty entry registers nothing";
    EXPECT_EQ(read.outputCount, 1u);

    // Bone names of 8 bytes are kept zero-padded in the 32-byte field.
    std::string narrow = Record(header, 30, D3DXPLAY_LOOP, "", 0);
    const uint16_t table[2] = {1, 0};
    // The explicit length keeps the padding, since a string built from the literal alone would end
    // at the first NUL.
    std::string entry("B02\0\0\0\0\0", 8);
    // Two 4 by 4 float matrices of 64 bytes each, which makes the entry 136 bytes long.
    entry.append(128, '\0');
    // The empty table lies at 4 + 8 = 12, after the length and the 8-byte header; its 4 bytes give
    // way to the new table and its entry.
    narrow.replace(4 + header.size(), 4, std::string(reinterpret_cast<const char*>(table), 4) + entry);
    ANAnimSet withBone;
    ASSERT_EQ(ReadBack(*AsBlob(narrow), withBone), ANAnimSet::kRead);
    ASSERT_EQ(withBone.bones.count, 1);
    EXPECT_STREQ(withBone.bones[0].name, "B02");
}

TEST(ANAnimSetRecord, CutOffOrCorruptedRecordsFailCleanly)
{
    const std::unique_ptr<ANAnimSet> sample = Sample();
    const std::unique_ptr<Blob> whole = Written([&](DataStream& out) { return sample->Write(out); });
    // Tries every proper prefix, from nothing up to one byte short, so each field of the record
    // gets cut at some point.
    for (DWORD size = 0; size < whole->size; ++size) {
        ANAnimSet read;
        EXPECT_EQ(ReadBack(*CutOff(*whole, size), read), ANAnimSet::kBroken) << "cut off after " << size << " bytes";
    }

    const std::string header(12, '\0');
    // For keys of 16 bytes this count comes to 2^32 bytes, which is 0 in 32 bits, so a size worked
    // out that narrowly could seem to fit the stream.
    const uint32_t huge[3] = {0x10000000, 0, 0};
    std::string hugeKeys(1, char(1));
    hugeKeys += 'A';
    hugeKeys.append(reinterpret_cast<const char*>(huge), 12);
    // The two failures differ in where they leave the stream. kBroken means the bytes ran out or
    // made no sense; kNoSet means the record was read to its end but no set could be made from it,
    // so a caller can go on to the next record.
    struct Case {
        const char* what;
        std::string bytes;
        ANAnimSet::ReadResult result;
    };
    const Case cases[] = {
        {"an animation count beyond the stream", Record(header, 30, 0, "", 0xFFFFFFFF), ANAnimSet::kBroken},
        {"a key count beyond the stream", Record(header, 30, 0, hugeKeys, 1), ANAnimSet::kBroken},
        {"an empty header", Record("", 30, 0, "", 0), ANAnimSet::kBroken},
        {"no ticks per second: read whole, but no set", Record(header, 0, 0, std::string(1, '\0'), 1),
         ANAnimSet::kNoSet},
        {"an unknown playback type", Record(header, 30, 7, "", 0), ANAnimSet::kNoSet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = AsBlob(c.bytes);
        ANAnimSet read;
        long end = 0;
        EXPECT_EQ(ReadBack(*bytes, read, &end), c.result);
        if (c.result == ANAnimSet::kNoSet) {
            EXPECT_EQ(end, long(bytes->size)) << "the stream stays in step";
            EXPECT_EQ(read.set, nullptr);
        }
    }
    // A corrupted bone count: more entries than the bytes that follow.
    std::string bones = Record(header, 30, 0, "", 0);
    const uint16_t table[2] = {0xFFFF, 1};
    // Offset 16 is past the 4 length bytes and the 12-byte header. Only 27 bytes follow the table,
    // far too few for 65535 entries.
    bones.replace(16, 4, reinterpret_cast<const char*>(table), 4);
    ANAnimSet read;
    EXPECT_EQ(ReadBack(*AsBlob(bones), read), ANAnimSet::kBroken);
}

class ANAnimSetListTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so the list starts empty and the
    // folder is not shared.
    ANAnimSetList list;
    TempFolder folder;

    // An archive of the given sets as ".ami" entries, with a text entry among them.
    std::string WriteArchive(const std::vector<const char*>& names)
    {
        PackWriter writer;
        writer.AddBlob(AsBlob("not a set").release(), "readme.txt", 0);
        for (const char* name : names) {
            std::unique_ptr<ANAnimSet> set(MakeSet({name, D3DXPLAY_LOOP, ANAnimSet::kLoop, 1, 0, {{"B01", {{0, {0, 0, 0}}}}}}));
            std::unique_ptr<Blob> bytes = Written([&](DataStream& out) { return set->Write(out); });
            writer.AddBlob(bytes.release(), (std::string(name) + ".ami").c_str(), 1);
        }
        // Has the extension of a set, but its six bytes are no record.
        writer.AddBlob(AsBlob("broken").release(), "Z9.ami", 0);
        const std::string path = folder / "ASPool1.vmf";
        EXPECT_EQ(writer.Write(path.c_str(), true, true), 1);
        return path;
    }
};

TEST_F(ANAnimSetListTest, ArchivesLoadTheirSetsAndSetsOfOneNameReplaceEachOther)
{
    // The sets are out of alphabetical order, so the check on the first one can tell directory
    // order from sorting.
    PackFile archive(WriteArchive({"M1", "N1", "A1"}).c_str(), PackFile::File);
    ASSERT_TRUE(archive.IsOpen());
    // Put in beforehand to show that passing true to LoadArchive empties the list.
    list.Add(MakeSet({"Old", D3DXPLAY_LOOP, ANAnimSet::kLoop, 1, 0, {}}));
    EXPECT_EQ(list.LoadArchive(&archive, true), 3) << "the text entry and the broken set are left out";
    ASSERT_EQ(list.sets.count, 3);
    EXPECT_STREQ(list.sets[0]->Name(), "M1") << "in directory order";
    EXPECT_EQ(list.FindByName("Old"), nullptr) << "cleared first";
    EXPECT_EQ(list.FindByName("Fish\\n1.ami"), list.sets[1]) << "by file title, ignoring case";
    EXPECT_EQ(list.FindBySet(list.sets[2]->set), list.sets[2]);
    EXPECT_EQ(list.LoadEntry(&archive, "missing.ami"), nullptr);

    // Differs from M1 only in case, which still counts as the same name. The list is now N1, A1,
    // m1.
    list.Add(MakeSet({"m1", D3DXPLAY_ONCE, 0, 1, 0, {}}));
    ASSERT_EQ(list.sets.count, 3) << "the new M1 replaced the old";
    EXPECT_EQ(list.sets[2]->set->GetPlaybackType(), D3DXPLAY_ONCE) << "and went to the end";
    // Without clearing, each loaded set pushes out its namesake and goes to the end, so the result
    // is 3 sets loaded but none gained, in the order M1, N1, A1 again.
    EXPECT_EQ(list.LoadArchive(&archive, false), 3);
    EXPECT_EQ(list.sets.count, 3);

    DynArray<ANAnimSet*> row;
    list.Add(MakeSet({"MN2", D3DXPLAY_LOOP, 1, 1, 0, {}}));
    // Matches the text anywhere in a name and appends to the row without clearing it or dropping
    // duplicates, which is how MN2 gets in twice.
    list.SelectByName(row, "M");
    list.SelectByName(row, "N");
    ASSERT_EQ(row.count, 4) << "M1 and MN2, then N1 and MN2 again";
    EXPECT_STREQ(row[3]->Name(), "MN2");
    row.RemoveAll();
    // Depends on the reload above having put M1 back in place of m1, which would have matched.
    list.SelectByName(row, "m");
    EXPECT_EQ(row.count, 0) << "case counts";
}

TEST_F(ANAnimSetListTest, ControllerBlocksReadBackTheirSetsIntoTheRegistry)
{
    list.Add(MakeSet({"M1", D3DXPLAY_LOOP, ANAnimSet::kLoop, 2, 0.3f, {{"B01", {{0, {0, 0, 0}}, {1, {1, 0, 0}}}}}}));
    list.Add(MakeSet({"N1", D3DXPLAY_ONCE, 0, 1, 0, {{"B02", {{0, {0, 0, 0}}}}}}));
    std::unique_ptr<ANController> source(list.CreateController(0, 0, 0));
    // Set here so that the check after reading shows the value came through the block.
    source->controller->SetPriorityBlend(1);
    const std::unique_ptr<Blob> block = Written([&](DataStream& out) { return source->Write(out); });
    ASSERT_TRUE(block);

    // A separate list, so that whatever it holds afterwards came from the block and not from the
    // sets made above.
    ANAnimSetList registry;
    ANController read;
    long end = 0;
    ASSERT_TRUE(ReadBlock(*block, read, registry, &end));
    EXPECT_EQ(end, long(block->size));
    ASSERT_EQ(registry.sets.count, 2);
    EXPECT_EQ(registry.sets[0]->speedFactor, 2.0f);
    EXPECT_EQ(registry.sets[0]->transition, 0.3f);
    ID3DXAnimationController* d3dx = read.controller;
    EXPECT_EQ(d3dx->GetNumAnimationSets(), 2u);
    EXPECT_EQ(d3dx->GetMaxNumTracks(), 2u);
    EXPECT_EQ(d3dx->GetMaxNumEvents(), 30u);
    // One output is enough because each set moves a single bone, even though the two sets name
    // different ones.
    EXPECT_EQ(d3dx->GetMaxNumAnimationOutputs(), 1u);
    EXPECT_EQ(d3dx->GetPriorityBlend(), 1.0f);
    EXPECT_EQ(read.currentSet, nullptr) << "a model's controller plays nothing itself";

    // Every proper prefix must be refused, each with a new list and controller so that nothing
    // carries over from the cut before.
    for (DWORD size = 0; size < block->size; ++size) {
        ANAnimSetList scratch;
        ANController cut;
        EXPECT_FALSE(ReadBlock(*CutOff(*block, size), cut, scratch)) << "cut off after " << size << " bytes";
    }
    // More tracks than any player uses is taken for corruption.
    std::string tracks(reinterpret_cast<const char*>(block->data), block->size);
    // One past the limit, the smallest count that has to be refused.
    const uint32_t many = ANController::kMaxStoredTracks + 1;
    // The track count is the third 32-bit number of the block, at offset 2 * 4 = 8.
    tracks.replace(8, 4, reinterpret_cast<const char*>(&many), 4);
    ANAnimSetList scratch;
    ANController corrupt;
    EXPECT_FALSE(ReadBlock(*AsBlob(tracks), corrupt, scratch));
}

TEST_F(ANAnimSetListTest, AControllerBlockDropsASetItCannotMakeAndReadsOn)
{
    // Two records, the first without ticks per second.
    const std::string header(12, '\0');
    std::string block;
    // Five 32-bit numbers, 20 bytes in all, stand ahead of the two set records.
    const uint32_t head[5] = {4, 2, 2, 8, 0};
    block.append(reinterpret_cast<const char*>(head), sizeof head);
    // Zero ticks per second makes this a kNoSet record. Its bytes are still consumed in full, so
    // the reader arrives exactly at the start of G1.
    block += Record(header, 0, 0, "", 0);
    std::unique_ptr<ANAnimSet> good(MakeSet({"G1", D3DXPLAY_LOOP, ANAnimSet::kLoop, 1, 0, {{"B01", {{0, {0, 0, 0}}}}}}));
    const auto goodBytes = Written([&](DataStream& out) { return good->Write(out); });
    block.append(reinterpret_cast<const char*>(goodBytes->data), goodBytes->size);
    ANController read;
    ASSERT_TRUE(ReadBlock(*AsBlob(block), read, list));
    ASSERT_EQ(list.sets.count, 1);
    EXPECT_STREQ(list.sets[0]->Name(), "G1");
    // The dropped set is missing from the controller as well as from the list.
    EXPECT_EQ(read.controller->GetNumAnimationSets(), 1u);
}

}  // namespace
