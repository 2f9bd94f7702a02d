/*
 * Writes archives with PackWriter and reads them back with PackFile, from disk and from memory,
 * then feeds the reader archives built byte by byte with sizes, counts, offsets and names that do
 * not add up. An archive is a directory block of fixed-size records followed by the entry data,
 * and each entry is either raw bytes behind a 4-byte length or a packed block. Writer slots count
 * from 0 with -1 for failure, while reader entries count from 1 with 0 for not found. A reader
 * that refuses an archive must act as an empty one, and one bad entry must not spoil the others.
 */
#include "core/PackFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Blob.h"
#include "core/PackWriter.h"
#include "tests/support/TempFolder.h"

namespace {

// Returns a blob from new. Several callers pass a temporary string, so this relies on Assign
// copying the bytes.
Blob* MakeBlob(const std::string& bytes)
{
    Blob* blob = new Blob;
    blob->Assign(DWORD(bytes.size()), bytes.data());
    return blob;
}

// A missing entry becomes "<null>", so a comparison fails with a readable message instead of
// reading through a null pointer. Using the size keeps zero bytes inside the data.
std::string BlobText(const Blob* blob)
{
    return blob ? std::string(reinterpret_cast<const char*>(blob->data), blob->size) : std::string("<null>");
}

// Deterministic bytes: runs of repeats (compressible) or noise (not).
std::string Bytes(size_t size, bool compressible, uint32_t seed = 1)
{
    std::string s(size, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < size; ++i) {
        // A linear congruential step with wrapping 32-bit arithmetic, so the same seed gives the
        // same bytes on every run. The noise is taken from the upper bits; the compressible form
        // ignores x and cycles through runs of seven equal letters, a to e.
        x = x * 1103515245u + 12345u;
        s[i] = compressible ? char('a' + (i / 7) % 5) : char(x >> 23);
    }
    return s;
}

// One entry to write and to expect back; packed is 1 for a packed block and 0 for raw bytes with a
// length prefix.
struct EntrySpec {
    const char* name;
    std::string bytes;
    int packed;
};

// Mixes raw and packed, tiny and large, repetitive and noisy data. The order matters: the round
// trip test expects entry 6 to be packed and entry 7 to be raw.
std::vector<EntrySpec> MixedEntries()
{
    return {
        {"UserSet", Bytes(1024, false), 0},
        {"CycleTanks.txt", "TWTank02\r\nTWTank03\r\n", 0},
        {"one.bin", "x", 1},
        {"text.txt", Bytes(5000, true), 1},
        {"noise.bin", Bytes(70000, false, 7), 1},
        {"big.bin", Bytes(300000, true), 1},
        {"raw-big.bin", Bytes(100000, true), 0},
    };
}

// Writes the entries in order and returns the path. With nameHeader the file title also goes into
// the header. It uses EXPECT because ASSERT can only be used in functions that return void.
std::string WriteArchive(const TempFolder& folder, const std::string& file, const std::vector<EntrySpec>& entries,
                         bool nameHeader = false)
{
    PackWriter writer;
    for (const EntrySpec& e : entries)
        EXPECT_GE(writer.AddBlob(MakeBlob(e.bytes), e.name, e.packed), 0) << e.name;
    std::string path = folder / file;
    EXPECT_EQ(writer.Write(path.c_str(), nameHeader, false), 1);
    return path;
}

void ExpectEntries(PackFile& archive, const std::vector<EntrySpec>& entries, const char* how)
{
    // A failed ASSERT leaves only this function, which keeps the loop from asking for entries that
    // are not there; the calling test carries on.
    ASSERT_EQ(archive.Count(), int(entries.size())) << how;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Entries keep the order in which they were added, and the reader counts them from 1.
        EXPECT_EQ(archive.FindEntry(entries[i].name), int(i + 1)) << how << " " << entries[i].name;
        EXPECT_EQ(BlobText(archive.ReadEntry(entries[i].name)), entries[i].bytes) << how << " " << entries[i].name;
        EXPECT_EQ(archive.EntryAt(int(i + 1))->rawSize, entries[i].bytes.size());
    }
}

TEST(PackArchive, RoundTripFromFileAndFromMemory)
{
    TempFolder folder;
    std::vector<EntrySpec> entries = MixedEntries();
    std::string path = WriteArchive(folder, "mixed.vmf", entries);

    PackFile fromFile;
    ASSERT_TRUE(fromFile.Open(path.c_str(), PackFile::File, nullptr, false));
    ExpectEntries(fromFile, entries, "file");
    EXPECT_EQ(fromFile.EntryAt(6)->packed, 1);
    EXPECT_EQ(fromFile.EntryAt(7)->packed, 0);

    // Declared before the reader, so the bytes are still there when the reader is destroyed.
    std::unique_ptr<Blob> bytes(MakeBlob(TempFolder::Read(path)));
    PackFile fromMemory(bytes.get());
    ExpectEntries(fromMemory, entries, "memory");
}

TEST(PackArchive, UnnamedArchiveOpensUnderAnyNameAndLooksUpIgnoringCase)
{
    TempFolder folder;
    std::vector<EntrySpec> entries = {{"UserSet", Bytes(1024, false), 0}, {"CycleTanks.txt", "a\r\nb\r\n", 0}};
    std::string path = WriteArchive(folder, "whatever.tw", entries);
    std::filesystem::rename(path, folder / "Other Name.vmf");
    PackFile archive;
    // Only "Other Name.vmf" exists at this point, so a path ending in .tw has to lead to the .vmf
    // file. The header carries no name, so the new title is accepted.
    ASSERT_TRUE(archive.Open((folder / "Other Name.tw").c_str(), PackFile::File, nullptr, true));
    EXPECT_EQ(archive.Count(), 2);
    EXPECT_EQ(archive.FindEntry("usERset"), 1);
    EXPECT_EQ(archive.FindEntry("CYCLETANKS.TXT"), 2);
    // The extension is part of an entry's name, so the bare title finds nothing.
    EXPECT_EQ(archive.FindEntry("CycleTanks"), 0);
    EXPECT_EQ(archive.FindEntry(nullptr), 0);
    EXPECT_EQ(BlobText(archive.ReadEntry("cycletanks.txt")), "a\r\nb\r\n");
}

TEST(PackArchive, HeaderNameMustMatchTheFileTitle)
{
    TempFolder folder;
    std::vector<EntrySpec> entries = {{"a.txt", "a", 1}};
    const std::string longTitle = "ALongArchiveTitleOfThirtyChars";  // 30 characters
    WriteArchive(folder, "Tank01.vmf", entries, true);
    WriteArchive(folder, longTitle + ".vmf", entries, true);
    // Both copies still carry "Tank01" in their header. Tank012 begins with that name, so it shows
    // that a matching prefix is not enough.
    std::filesystem::copy_file(folder / "Tank01.vmf", folder / "Tank02.vmf");
    std::filesystem::copy_file(folder / "Tank01.vmf", folder / "Tank012.vmf");

    struct Case {
        std::string file;
        bool opens;
    };
    // Case does not matter. The 30-character title is longer than the header field, so only its
    // first 22 characters can be compared, and it still opens.
    const Case cases[] = {
        {"tank01.vmf", true}, {"Tank02.vmf", false}, {"Tank012.vmf", false},
        {longTitle + ".vmf", true}, {"alongarchivetitleofthirtychars.vmf", true},
    };
    for (const Case& c : cases) {
        PackFile archive;
        EXPECT_EQ(archive.Open((folder / c.file).c_str(), PackFile::File, nullptr, true), c.opens) << c.file;
        if (c.opens) {
            EXPECT_EQ(BlobText(archive.ReadEntry("a.txt")), "a");
        }
    }
    PackFile named;
    ASSERT_TRUE(named.Open((folder / (longTitle + ".vmf")).c_str(), PackFile::File, nullptr, true));
    // A name that was cut fills the field completely, so it is read by length and not up to a
    // terminator.
    EXPECT_EQ(std::string(named.Header()->name, PackNameSize), longTitle.substr(0, 22));
    // From memory there is no path, so no name to check.
    std::unique_ptr<Blob> bytes(MakeBlob(TempFolder::Read(folder / "Tank02.vmf")));
    PackFile fromMemory(bytes.get());
    EXPECT_TRUE(fromMemory.IsOpen());
}

// The writer drops the folder part, with either slash, and compares names without case; a match
// replaces the entry in its slot. The name it stores is cut to 22 characters but the new one is
// compared whole, so the second 30-character name does not match the first and gets slot 1.
TEST(PackWriter, NamesAreCutTo22CharactersAndSameNamesReplace)
{
    TempFolder folder;
    PackWriter writer;
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz.bin";
    EXPECT_EQ(writer.AddBlob(MakeBlob("first"), ("some\\folder\\" + thirty).c_str(), 0), 0);
    EXPECT_EQ(writer.AddBlob(MakeBlob("second"), thirty.c_str(), 0), 1);  // the whole name is compared
    EXPECT_EQ(writer.AddBlob(MakeBlob("old"), "Same.txt", 1), 2);
    EXPECT_EQ(writer.AddBlob(MakeBlob("new"), "dir/SAME.TXT", 1), 2);
    EXPECT_EQ(writer.UsedCount(), 3);
    EXPECT_EQ(writer.FindEntry("x\\same.txt"), 2);
    EXPECT_EQ(writer.FindEntry("none"), -1);
    // No blob, no name, or a name with nothing after its last slash is refused with -1, and no
    // slot is used.
    EXPECT_EQ(writer.AddBlob(nullptr, "x", 0), -1);
    EXPECT_EQ(writer.AddBlob(MakeBlob("x"), nullptr, 0), -1);
    EXPECT_EQ(writer.AddBlob(MakeBlob("x"), "folder\\", 0), -1);
    std::string path = folder / "cut.vmf";
    ASSERT_EQ(writer.Write(path.c_str(), false, false), 1);

    PackFile archive;
    ASSERT_TRUE(archive.Open(path.c_str(), PackFile::File, nullptr, false));
    ASSERT_EQ(archive.Count(), 3);
    EXPECT_EQ(std::string(archive.EntryAt(1)->name, PackNameSize), thirty.substr(0, 22));
    // Both long names were cut to the same 22 characters, so a lookup by name reaches only the
    // first. The second can still be read by its position.
    EXPECT_EQ(archive.FindEntry(thirty.substr(0, 22).c_str()), 1);  // the first of the two
    EXPECT_EQ(BlobText(archive.ReadEntryAt(1)), "first");
    EXPECT_EQ(BlobText(archive.ReadEntry("same.txt")), "new");
}

// Each umlaut takes two bytes. The first name has 1 + 22 = 23 bytes, and a cut at 22 would split
// the last umlaut, so only 21 bytes are kept: the a and ten umlauts. The second name is exactly 22
// bytes and stays whole.
TEST(PackWriter, NamesAreCutAtACharacterBoundary)
{
    std::string umlauts;
    for (int i = 0; i < 11; ++i)
        umlauts += "\xC3\xA4";
    PackWriter writer;
    ASSERT_EQ(writer.AddBlob(MakeBlob("u"), ("a" + umlauts).c_str(), 0), 0);  // 23 bytes
    ASSERT_EQ(writer.AddBlob(MakeBlob("v"), umlauts.c_str(), 0), 1);          // 22 bytes
    TempFolder folder;
    std::string path = folder / "utf8.vmf";
    ASSERT_EQ(writer.Write(path.c_str(), false, false), 1);
    PackFile archive;
    ASSERT_TRUE(archive.Open(path.c_str(), PackFile::File, nullptr, false));
    EXPECT_EQ(std::string(archive.EntryAt(1)->name), "a" + umlauts.substr(0, 20));
    EXPECT_EQ(std::string(archive.EntryAt(2)->name, PackNameSize), umlauts);
}

// The eleventh entry makes the slots grow from 10 to 20. The nine free ones must not reach the
// file, so the archive counts 11.
TEST(PackWriter, SlotsGrowByTenAndFreeSlotsCloseUpOnWrite)
{
    TempFolder folder;
    PackWriter writer;
    for (int i = 0; i < 11; ++i)
        ASSERT_EQ(writer.AddBlob(MakeBlob(std::to_string(i)), ("e" + std::to_string(i)).c_str(), i % 2), i);
    EXPECT_EQ(writer.SlotCapacity(), 20);
    std::string path = folder / "grown.vmf";
    ASSERT_EQ(writer.Write(path.c_str(), false, false), 1);
    PackFile archive;
    ASSERT_TRUE(archive.Open(path.c_str(), PackFile::File, nullptr, false));
    ASSERT_EQ(archive.Count(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(BlobText(archive.ReadEntry(("E" + std::to_string(i)).c_str())), std::to_string(i));
    // A writer can write again and is emptied by Clear.
    ASSERT_EQ(writer.Write(path.c_str(), false, false), 1);
    writer.Clear();
    EXPECT_EQ(writer.UsedCount(), 0);
    EXPECT_EQ(writer.SlotCapacity(), 0);
}

// With fixed entry times, the bytes depend only on the entries and the file title. The path is
// therefore the same in both rounds, because the title goes into the header.
TEST(PackWriter, FixedTimeStampsWriteTheSameBytes)
{
    TempFolder folder;
    const FILETIME fixed = {0x12345678, 0x01D00000};
    std::string written[2];
    for (std::string& bytes : written) {
        PackWriter writer;
        for (const EntrySpec& e : MixedEntries())
            ASSERT_TRUE(writer.SetEntryTime(writer.AddBlob(MakeBlob(e.bytes), e.name, e.packed), fixed));
        // Seven entries lie in ten slots, so the last slot is free and has no time to set. The -1
        // below is what AddBlob returns on failure, so a chained call fails too.
        EXPECT_FALSE(writer.SetEntryTime(writer.SlotCapacity() - 1, fixed)) << "a free slot";
        EXPECT_FALSE(writer.SetEntryTime(-1, fixed));
        std::string path = folder / "fixed.vmf";
        ASSERT_EQ(writer.Write(path.c_str(), true, false), 1);
        bytes = TempFolder::Read(path);
    }
    EXPECT_EQ(written[0], written[1]);
    std::unique_ptr<Blob> bytes(MakeBlob(written[0]));
    PackFile archive(bytes.get());
    ASSERT_TRUE(archive.IsOpen());
    EXPECT_EQ(archive.EntryAt(1)->time.dwLowDateTime, fixed.dwLowDateTime);
    EXPECT_EQ(archive.EntryAt(1)->time.dwHighDateTime, fixed.dwHighDateTime);
}

TEST(PackWriter, ArchiveWrittenToMemoryHasTheBytesOfTheFile)
{
    TempFolder folder;
    const FILETIME fixed = {0x9ABCDEF0, 0x01D10000};
    // The cast gives both elements the same type, without which the loop's list could not be
    // deduced. A null title stands for an archive with no name in its header, matching the flag
    // passed to Write.
    for (const char* title : {"Inner", static_cast<const char*>(nullptr)}) {
        PackWriter writer;
        for (const EntrySpec& e : MixedEntries())
            writer.SetEntryTime(writer.AddBlob(MakeBlob(e.bytes), e.name, e.packed), fixed);
        std::string path = folder / "Inner.vmf";
        ASSERT_EQ(writer.Write(path.c_str(), title != nullptr, false), 1);
        std::unique_ptr<Blob> memory(writer.WriteToMemory(title));
        ASSERT_TRUE(memory);
        EXPECT_EQ(BlobText(memory.get()), TempFolder::Read(path)) << (title ? title : "no title");
        EXPECT_EQ(memory->data[memory->size], 0) << "a NUL after the bytes, as stream reads give";
        PackFile archive(memory.get());
        ExpectEntries(archive, MixedEntries(), "memory");
        EXPECT_EQ(std::string(archive.Header()->name), title ? title : "");
    }
}

// The kind belongs to the writer and not to a single write: it appears in the file and again in
// the memory copy, and only Clear sets it back to 0. It has its own place in the header, so the
// name next to it stays whole.
TEST(PackWriter, KindByteStaysInTheHeaderUntilCleared)
{
    TempFolder folder;
    PackWriter writer;
    writer.SetKind(2);
    ASSERT_GE(writer.AddBlob(MakeBlob("model"), "m8", 1), 0);
    const std::string path = folder / "TW10109.vmf";
    ASSERT_EQ(writer.Write(path.c_str(), true, false), 1);
    PackFile file;
    ASSERT_TRUE(file.Open(path.c_str(), PackFile::File, nullptr, true));
    EXPECT_EQ(file.Header()->kind, 2);
    EXPECT_EQ(std::string(file.Header()->name), "TW10109") << "the kind byte leaves the name whole";
    std::unique_ptr<Blob> again(writer.WriteToMemory(nullptr));
    ASSERT_TRUE(again);
    EXPECT_EQ(PackFile(again.get()).Header()->kind, 2) << "every write carries it";
    writer.Clear();
    ASSERT_GE(writer.AddBlob(MakeBlob("model"), "m8", 1), 0);
    std::unique_ptr<Blob> cleared(writer.WriteToMemory(nullptr));
    ASSERT_TRUE(cleared);
    EXPECT_EQ(PackFile(cleared.get()).Header()->kind, 0);
}

// A raw entry takes 4 bytes of length plus its data, and offsets count from the first byte after
// the directory. Ten bytes put the second entry at 14, and the empty one still takes its 4 bytes,
// which puts the third at 18.
TEST(PackWriter, RawOffsetsCountTheLengthPrefix)
{
    TempFolder folder;
    std::string path = WriteArchive(folder, "offsets.vmf", {{"a", std::string(10, 'a'), 0}, {"b", "", 0}, {"c", "ccccc", 0}});
    PackFile archive;
    ASSERT_TRUE(archive.Open(path.c_str(), PackFile::File, nullptr, false));
    EXPECT_EQ(archive.EntryAt(1)->offset, 0u);
    EXPECT_EQ(archive.EntryAt(2)->offset, 14u);
    EXPECT_EQ(archive.EntryAt(3)->offset, 18u);
    // The empty entry is listed but reads as missing.
    EXPECT_EQ(archive.FindEntry("b"), 2);
    EXPECT_EQ(archive.ReadEntry("b"), nullptr);
    // Positions run from 1 to Count, so 0 and 4 both lie outside this archive of three.
    EXPECT_EQ(archive.ReadEntryAt(0), nullptr);
    EXPECT_EQ(archive.ReadEntryAt(4), nullptr);
    EXPECT_EQ(BlobText(archive.ReadEntryAt(3)), "ccccc");
}

// Data that would not shrink keeps its packed flag but is stored as it is, with the stored size
// equal to the raw size. That equality is what tells the reader not to inflate.
TEST(PackWriter, IncompressibleEntryIsStoredAsItsRawBytes)
{
    TempFolder folder;
    const std::string noise = Bytes(4000, false, 99);
    std::string path = WriteArchive(folder, "noise.vmf", {{"n.bin", noise, 1}});
    PackFile archive;
    ASSERT_TRUE(archive.Open(path.c_str(), PackFile::File, nullptr, false));
    ASSERT_EQ(archive.EntryAt(1)->packed, 1);
    EXPECT_EQ(BlobText(archive.ReadEntryAt(1)), noise);
    // The block's two sizes are equal and the raw bytes follow them, where a reader takes them as raw.
    std::string file = TempFolder::Read(path);
    ASSERT_GE(file.size(), noise.size() + 9);
    // A block starts with one marker byte and two 4-byte sizes, 9 bytes in all. As the only entry
    // it ends the file, so its 4009 bytes are taken from the back.
    std::string block = file.substr(file.size() - noise.size() - 9);
    EXPECT_EQ(uint8_t(block[0]), 0x50);
    EXPECT_EQ(block.substr(1, 4), block.substr(5, 4));
    EXPECT_EQ(block.substr(9), noise);
}

TEST(PackFile, NestedArchiveOpensFromMemory)
{
    TempFolder folder;
    std::string innerPath = WriteArchive(folder, "Inner.vmf", {{"frame.x", "xof 0303txt", 1}, {"frame.xx", "no", 0}}, true);
    std::string outerPath = WriteArchive(folder, "Outer.vmf", {{"Inner.vmf", TempFolder::Read(innerPath), 1}});
    PackFile outer;
    ASSERT_TRUE(outer.Open(outerPath.c_str(), PackFile::File, nullptr, true));
    std::unique_ptr<Blob> innerBytes(outer.ReadEntry("inner.vmf"));
    ASSERT_TRUE(innerBytes);
    // Detaches the entry from the archive, leaving innerBytes as its only owner. This has to come
    // before Close, or the blob would have two owners.
    EXPECT_EQ(outer.ReleaseCurrentEntry(false), innerBytes.get());
    outer.Close();  // the entry outlives its archive
    PackFile inner(innerBytes.get());
    ASSERT_TRUE(inner.IsOpen());
    EXPECT_EQ(std::string(inner.Header()->name), "Inner");
    // The extension must match in full, without regard to case: "X" finds frame.x but not
    // frame.xx, and "x0" finds neither.
    EXPECT_EQ(inner.FindEntryByExtension("X"), 1);
    EXPECT_EQ(inner.FindEntryByExtension("xx"), 2);
    EXPECT_EQ(inner.FindEntryByExtension("x0"), 0);
    EXPECT_EQ(BlobText(inner.ReadEntryAt(1)), "xof 0303txt");
}

TEST(PackFile, SaveCurrentEntryAndExtractAll)
{
    TempFolder folder;
    std::vector<EntrySpec> entries = MixedEntries();
    entries.push_back({"empty.dat", "", 1});
    std::string path = WriteArchive(folder, "all.vmf", entries);
    PackFile archive;
    ASSERT_TRUE(archive.Open(path.c_str(), PackFile::File, nullptr, false));
    // No entry has been read yet, so there is nothing to save.
    EXPECT_FALSE(archive.SaveCurrentEntry((folder / "none").c_str()));
    std::filesystem::create_directory(folder / "out");
    ASSERT_TRUE(archive.ExtractAll((folder / "out").c_str()));
    // The empty entry must come out as an empty file, although reading an empty entry gives null.
    for (const EntrySpec& e : entries) {
        ASSERT_TRUE(std::filesystem::exists(folder / ("out/" + std::string(e.name)))) << e.name;
        EXPECT_EQ(TempFolder::Read(folder / ("out/" + std::string(e.name))), e.bytes) << e.name;
    }
}

// Hand-made archives: a raw directory block (stored size = raw size), then the given data.
class HostileArchive {
public:
    // The count is set apart from the entries added, so the two can be made to disagree.
    explicit HostileArchive(uint32_t count) { m_header.count = count; }
    // Returns a reference into the vector, which the next Add may move, so it must be used before
    // then. A name shorter than the field is padded with zeros, and a full one has no terminator
    // inside it.
    PackEntry& Add(const char* name, uint8_t packed, uint32_t offset)
    {
        PackEntry e = {};
        std::memcpy(e.name, name, strnlen(name, PackNameSize));
        e.packed = packed;
        e.offset = offset;
        m_entries.push_back(e);
        return m_entries.back();
    }
    // Lays out the marker byte, raw size, stored size, directory and data, in that order. Entry
    // offsets therefore count from the start of data, whatever the length of the directory.
    std::string Build(const std::string& data, int64_t rawSizeOverride = -1) const
    {
        std::string dir(reinterpret_cast<const char*>(&m_header), sizeof m_header);
        for (const PackEntry& e : m_entries)
            dir.append(reinterpret_cast<const char*>(&e), sizeof e);
        uint32_t raw = rawSizeOverride >= 0 ? uint32_t(rawSizeOverride) : uint32_t(dir.size());
        return std::string(1, '\x50') + U32(raw) + U32(uint32_t(dir.size())) + dir + data;
    }
    // The four bytes of v as they lie in memory, which is the order the archive fields use.
    static std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

private:
    PackHeader m_header = {};
    std::vector<PackEntry> m_entries;
};

TEST(PackFile, HostileArchivesAreRefused)
{
    const std::string good = HostileArchive::U32(3) + "abc";
    // Builds an archive with one record but any count, so that most cases change a single value of
    // an archive that would otherwise open.
    auto single = [&](uint32_t count, const char* name, uint8_t packed, uint32_t offset, const std::string& data) {
        HostileArchive a(count);
        a.Add(name, packed, offset);
        return a.Build(data);
    };
    HostileArchive wrapping(107374183);  // 40 x (N + 1) wraps to 80 in 32 bits
    wrapping.Add("a", 0, 0);
    // The sound archive that the truncated cases are cut from: 9 bytes of block header, 80 of
    // directory and 7 of data. Cutting at 30 ends inside the directory, and cutting at 5 inside
    // the block header.
    std::string valid = single(1, "a", 0, 0, good);

    struct Case {
        const char* name;
        std::string bytes;
    };
    // The directory must hold exactly the header and count records of 40 bytes each. With one
    // record that is 80, so a count of 2 asks for 120 and a count of 0 for 40, and both are
    // refused; 41 bytes is no whole number of records. Deflate grows data by little more than a
    // thousand to one, so ten stored bytes cannot yield almost 4 GiB, and such a size can be
    // refused before any memory is taken for it.
    const Case cases[] = {
        {"empty file", ""},
        {"no directory block", std::string(1, '\0')},
        {"count of 0xFFFFFFFF", single(0xFFFFFFFF, "a", 0, 0, good)},
        {"count that wraps the directory size", wrapping.Build(good)},
        {"count larger than the directory", single(2, "a", 0, 0, good)},
        {"count smaller than the directory", single(0, "a", 0, 0, good)},
        {"offset past the end", single(1, "a", 0, 1000, good)},
        {"offset at 4 GiB", single(1, "a", 1, 0xFFFFFFFF, good)},
        {"truncated directory", valid.substr(0, 30)},
        {"truncated block header", valid.substr(0, 5)},
        {"stored size past the end", std::string(1, '\x50') + HostileArchive::U32(80) + HostileArchive::U32(0x7FFFFFFF) + valid.substr(9)},
        {"raw size no inflate can reach", std::string(1, '\x50') + HostileArchive::U32(0xFFFFFFD8) + HostileArchive::U32(10) + std::string(10, '\x01')},
        {"directory of part of a record", std::string(1, '\x50') + HostileArchive::U32(41) + HostileArchive::U32(41) + std::string(41, '\0')},
        {"packed directory that does not inflate", std::string(1, '\x50') + HostileArchive::U32(80) + HostileArchive::U32(10) + std::string(10, '\xFF') + good},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Blob> bytes(MakeBlob(c.bytes));
        PackFile archive(bytes.get());
        // A refused archive answers every call as an empty one does, without a special check by
        // the caller.
        EXPECT_FALSE(archive.IsOpen()) << c.name;
        EXPECT_EQ(archive.Count(), 0) << c.name;
        EXPECT_EQ(archive.ReadEntryAt(1), nullptr) << c.name;
        EXPECT_EQ(archive.FindEntry("a"), 0) << c.name;
    }
    // The same builder gives an archive that opens, which shows that the cases above fail for
    // their one changed value and not for the way they are built.
    std::unique_ptr<Blob> bytes(MakeBlob(valid));
    PackFile archive(bytes.get());
    ASSERT_TRUE(archive.IsOpen());
    EXPECT_EQ(BlobText(archive.ReadEntry("A")), "abc");
}

// The directory is sound in every case, so the archive opens and the damage only shows when the
// entry is read. The intact entry that follows must still read correctly afterwards.
TEST(PackFile, BrokenEntriesReadAsMissing)
{
    struct Case {
        const char* name;
        uint8_t packed;
        std::string data;
    };
    // Lengths are measured against the bytes that are left. For the length of 4 GiB, adding the
    // 4-byte prefix in 32 bits would wrap 0xFFFFFFFF to 3 and seem to fit, so the sum must not be
    // trusted to overflow visibly.
    const Case cases[] = {
        {"raw length past the end", 0, HostileArchive::U32(100) + "abc"},
        {"raw length of 4 GiB", 0, HostileArchive::U32(0xFFFFFFFF) + "abc"},
        {"packed stored size past the end", 1, std::string(1, 'P') + HostileArchive::U32(3) + HostileArchive::U32(30) + "abc"},
        {"packed raw size no inflate can reach", 1, std::string(1, 'P') + HostileArchive::U32(0xFFFFFFF0) + HostileArchive::U32(3) + "abc"},
        {"packed header cut short", 1, std::string(1, 'P') + HostileArchive::U32(3)},
        {"packed bytes that do not inflate", 1, std::string(1, 'P') + HostileArchive::U32(3000) + HostileArchive::U32(4) + "\xFF\xFF\xFF\xFF"},
        {"empty packed block", 1, std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        HostileArchive a(2);
        a.Add("broken", c.packed, 0);
        // The good entry starts right behind the broken data, so its offset is the length of that
        // data.
        a.Add("after", 0, uint32_t(c.data.size()));
        std::unique_ptr<Blob> bytes(MakeBlob(a.Build(c.data + HostileArchive::U32(2) + "ok")));
        PackFile archive(bytes.get());
        ASSERT_TRUE(archive.IsOpen()) << c.name;
        EXPECT_EQ(archive.ReadEntry("broken"), nullptr) << c.name;
        EXPECT_EQ(BlobText(archive.ReadEntry("after")), "ok") << c.name;
    }
}

TEST(PackFile, NamesAreReadWithinTheirField)
{
    // 22 name bytes, then the zero byte and the packed flag both non-zero: nothing ends the name.
    HostileArchive a(2);
    PackEntry& e = a.Add("ABCDEFGHIJKLMNOPQRSTUV", 0, 0);
    // Set before the next Add, which may move the record that e refers to.
    e.zero = 'W';
    // The first entry takes 4 + 3 = 7 bytes, so the second one starts at 7.
    a.Add("b.txt", 0, 7);
    std::string data = HostileArchive::U32(3) + "one" + HostileArchive::U32(3) + "two";
    std::unique_ptr<Blob> bytes(MakeBlob(a.Build(data)));
    PackFile archive(bytes.get());
    ASSERT_TRUE(archive.IsOpen());
    EXPECT_EQ(archive.FindEntry("abcdefghijklmnopqrstuv"), 1);
    // Reading on past the 22 characters would pick up the W and make this longer name match.
    EXPECT_EQ(archive.FindEntry("abcdefghijklmnopqrstuvW"), 0);
    EXPECT_EQ(archive.FindEntryByExtension("txt"), 2);
    // The first name has no dot, so its extension is empty and an empty search finds it.
    EXPECT_EQ(archive.FindEntryByExtension(""), 1);
    EXPECT_EQ(BlobText(archive.ReadEntryAt(1)), "one");
}

TEST(PackFile, ExtractAllWritesOnlyPlainNames)
{
    TempFolder folder;
    // The output folder lies two levels down, so a name that climbs up one level still lands
    // inside the temporary folder, where the walk below would find it.
    std::filesystem::create_directories(folder / "box/out");
    // Slashes of either kind, a colon and dot names are all refused, and so is "a..b", because it
    // contains two dots in a row.
    const char* names[] = {"..\\evil.txt", "../evil2.txt", "sub/x.txt", "C:x.txt", "..", ".", "a..b", "fine.txt", "\\root.txt"};
    HostileArchive a(9);
    std::string data;
    for (const char* name : names) {
        a.Add(name, 0, uint32_t(data.size()));
        data += HostileArchive::U32(2) + "hi";
    }
    std::unique_ptr<Blob> bytes(MakeBlob(a.Build(data)));
    PackFile archive(bytes.get());
    ASSERT_TRUE(archive.IsOpen());
    // Returns false because some names were refused, yet carries on with the rest: fine.txt is the
    // eighth of nine and is still written.
    EXPECT_FALSE(archive.ExtractAll((folder / "box/out").c_str()));
    std::vector<std::string> written;
    // Walks the whole temporary folder and not just the output folder, so a file written beside or
    // above it would appear in the list.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
        if (entry.is_regular_file())
            written.push_back(std::filesystem::relative(entry.path(), folder.Path()).string());
    EXPECT_EQ(written, std::vector<std::string>{"box/out/fine.txt"});
}

}  // namespace
