/*
 * Builds archives in memory and on disk and reads them back through PackFile, so the builder is
 * held to what the reader accepts. MakeNested supplies an archive inside an archive for two of the
 * tests; the others cover refused names and the title of a written file.
 */
#include "content/common/ArchiveBuilder.h"

#include "core/Blob.h"
#include "core/PackFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Takes the whole blob, zero bytes included, and turns null into a visible text instead of
// crashing.
std::string Text(const Blob* blob) { return blob ? std::string(reinterpret_cast<const char*>(blob->data), blob->size) : "<none>"; }

// An archive holding a nested one, as tanks hold their models.
std::unique_ptr<Blob> MakeNested()
{
    ArchiveBuilder inner;
    EXPECT_TRUE(inner.Add("m8", std::string(300, 'm')));
    EXPECT_TRUE(inner.Add("t2sand.dds", std::string("DDS texture bytes")));
    std::unique_ptr<Blob> innerBytes(inner.ToMemory());
    EXPECT_TRUE(innerBytes);
    ArchiveBuilder outer;
    EXPECT_TRUE(outer.Add("t2rock01.vmf", innerBytes->data, innerBytes->size));
    // The false stores the entry unpacked, which the test reads back as packed being 0.
    EXPECT_TRUE(outer.Add("SeaSet.AN", std::string(112, '\0'), false));
    return std::unique_ptr<Blob>(outer.ToMemory());
}

TEST(ArchiveBuilder, NestedArchivesReadBackThroughThePackReader)
{
    std::unique_ptr<Blob> bytes = MakeNested();
    ASSERT_TRUE(bytes);
    PackFile outer(bytes.get());
    ASSERT_TRUE(outer.IsOpen());
    EXPECT_EQ(std::string(outer.Header()->name), "") << "nested archives carry no header name";
    // Entries count from 1 in the order they were added, so 2 is SeaSet.AN.
    EXPECT_EQ(outer.EntryAt(1)->time.dwLowDateTime, ArchiveBuilder::kEntryTime.dwLowDateTime);
    EXPECT_EQ(outer.EntryAt(2)->time.dwHighDateTime, ArchiveBuilder::kEntryTime.dwHighDateTime);
    EXPECT_EQ(outer.EntryAt(2)->packed, 0);
    EXPECT_EQ(Text(outer.ReadEntry("seaset.an")).size(), 112u);
    std::unique_ptr<Blob> inner(outer.ReadEntry("T2ROCK01.VMF"));
    ASSERT_TRUE(inner);
    // inner owns the entry's blob from here on, so outer has to let go of it without freeing it.
    outer.ReleaseCurrentEntry(false);
    PackFile model(inner.get());
    ASSERT_TRUE(model.IsOpen());
    EXPECT_EQ(Text(model.ReadEntry("m8")), std::string(300, 'm'));
    EXPECT_EQ(Text(model.ReadEntry("t2sand.dds")), "DDS texture bytes");
}

TEST(ArchiveBuilder, TwoBuildsWriteTheSameBytes)
{
    std::unique_ptr<Blob> a = MakeNested(), b = MakeNested();
    ASSERT_TRUE(a && b);
    // Holds because entries carry the fixed kEntryTime and not the time of the build.
    EXPECT_EQ(Text(a.get()), Text(b.get()));
}

TEST(ArchiveBuilder, NamesTheArchiveWouldCutOrSplitAreRefused)
{
    ArchiveBuilder archive;
    // 22 characters is the longest name accepted; one more is refused rather than shortened.
    EXPECT_TRUE(archive.Add(std::string(22, 'n'), std::string("fits")));
    EXPECT_FALSE(archive.Add(std::string(23, 'n'), std::string("cut")));
    EXPECT_FALSE(archive.Add("", std::string("none")));
    EXPECT_FALSE(archive.Add("Scene\\x.vmf", std::string("folder")));
    EXPECT_FALSE(archive.Add("y", nullptr));
    // Refused entries leave nothing behind, so the count is still that of the first.
    EXPECT_EQ(archive.Count(), 1);
    EXPECT_TRUE(archive.Has(std::string(22, 'N')));
    EXPECT_FALSE(archive.Has("y"));
}

TEST(ArchiveBuilder, AFileWrittenCarriesItsTitle)
{
    TempFolder folder;
    ArchiveBuilder archive;
    // The explicit length keeps the zero byte, at which a plain literal would end.
    ASSERT_TRUE(archive.Add("Model.info", std::string("\x01\x00", 2)));
    const std::string path = folder / "TWTank09.vmf";
    ASSERT_TRUE(archive.WriteFile(path));
    PackFile file;
    ASSERT_TRUE(file.Open(path.c_str(), PackFile::File, nullptr, true));
    // The title is the file's name without folder and extension.
    EXPECT_EQ(std::string(file.Header()->name), "TWTank09");
    EXPECT_FALSE(archive.WriteFile((folder / "missing/x.vmf")));
}

}  // namespace
