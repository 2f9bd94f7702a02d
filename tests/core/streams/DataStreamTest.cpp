// DataStream over memory, files and program resources; blobs; whole-stream reads; companion texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/DataStream.h"
#include "tests/support/TempFolder.h"

namespace {

// A Blob holding a copy of text.
struct TextBlob : Blob {
    explicit TextBlob(const std::string& text) { Assign(DWORD(text.size()), text.data()); }
};

// A null blob turns into the text "<null>", so a failed read shows up as a mismatch instead of a
// null dereference.
std::string BytesOf(const Blob* blob) { return blob ? std::string(reinterpret_cast<char*>(blob->data), blob->size) : "<null>"; }

TEST(Blob, AssignCopiesAndAdoptTakesOver)
{
    Blob b;
    ASSERT_TRUE(b.Assign(5, "hello"));
    EXPECT_EQ(BytesOf(&b), "hello");
    // A null source still gives a blob of the asked size; its contents are not checked.
    ASSERT_TRUE(b.Assign(3, nullptr));
    EXPECT_EQ(b.size, 3u);
    ASSERT_TRUE(b.Assign(0, "x"));
    EXPECT_EQ(b.data, nullptr);
    // The buffer is not freed here, since Adopt takes the pointer itself over rather than copying
    // from it.
    BYTE* heap = static_cast<BYTE*>(std::malloc(2));
    heap[0] = 'o';
    heap[1] = 'k';
    b.Adopt(2, heap);
    EXPECT_EQ(BytesOf(&b), "ok");
}

TEST(MemoryStream, ReadPastTheEndRefusesWithoutMoving)
{
    TextBlob blob("0123456789");
    DataStream s;
    ASSERT_TRUE(s.Open(nullptr, DataStream::kMemory, &blob));
    EXPECT_EQ(s.Size(), 10u);
    EXPECT_EQ(s.Seek(8, 0), 8);
    char buf[8] = {};
    // Two bytes remain after offset 8, so a request for 4 fails whole: there is no short count,
    // and the position stays at 8 for the read of 2 below.
    EXPECT_EQ(s.Read(buf, 4), -1);
    EXPECT_EQ(s.Tell(), 8);
    EXPECT_EQ(s.Read(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_EQ(s.Read(buf, 1), -1);
    // Outside the memory on either side, reads fail until the position comes back.
    EXPECT_EQ(s.Seek(-3, 0), -3);
    EXPECT_EQ(s.Read(buf, 1), -1);
    // Origin 2 counts from the end: 10 + 5 = 15.
    EXPECT_EQ(s.Seek(5, 2), 15);
    EXPECT_EQ(s.Read(buf, 1), -1);
    // Origin 1 counts from the current position, which the failed read left at 15: 15 - 13 = 2.
    EXPECT_EQ(s.Seek(-13, 1), 2);
    EXPECT_EQ(s.Read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "234");
}

TEST(MemoryStream, OpenNeedsABlobAndReopeningResets)
{
    DataStream s;
    EXPECT_FALSE(s.Open(nullptr, DataStream::kMemory, nullptr));
    EXPECT_EQ(s.openState, DataStream::kClosed);
    TextBlob blob("abc");
    ASSERT_TRUE(s.Open(nullptr, DataStream::kMemory, &blob));
    // Moves off the start, so that the Tell after reopening proves that Open rewinds.
    s.Seek(2, 0);
    ASSERT_TRUE(s.Open(nullptr, DataStream::kMemory, &blob));
    EXPECT_EQ(s.Tell(), 0);
    s.Close();
    EXPECT_EQ(s.Tell(), -1);
    EXPECT_EQ(s.Size(), 0u);
    char c;
    EXPECT_EQ(s.Read(&c, 1), -1);
}

TEST(MemoryStream, WritesGrowAtThePositionAndAreHandedOverAsABlob)
{
    DataStream w;
    EXPECT_EQ(w.TakeWritten(), nullptr) << "nothing open";
    w.OpenMemoryForWriting();
    TextBlob first("first");
    EXPECT_TRUE(w.WriteBlob(&first));
    EXPECT_TRUE(w.PackAndWrite("zz", 2));
    // The blob takes 4 length bytes and 5 text bytes. The packed block takes a 9-byte header
    // (flag, raw size, stored size) and the 2 bytes themselves, which do not shrink and are stored
    // raw.
    EXPECT_EQ(w.Tell(), long(4 + 5 + 9 + 2));
    // A length patched in afterwards, as writers of unknown-length blocks do.
    EXPECT_EQ(w.Seek(0, 0), 0);
    // Overwrites the low byte of the little-endian length, turning 5 into 6. The write lands
    // inside the existing data, so the end is still at 20 in the next seek.
    EXPECT_TRUE(w.Write("\x06", 1));
    EXPECT_EQ(w.Seek(0, 2), long(20));
    EXPECT_TRUE(w.Write("!", 1));
    char c;
    EXPECT_EQ(w.Read(&c, 1), -1) << "a writing stream does not read";
    Blob* written = w.TakeWritten();
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(w.openState, DataStream::kClosed);
    ASSERT_EQ(written->size, 21u);
    // Index 21 is one past the counted bytes: the terminator is in the buffer but not in size.
    EXPECT_EQ(written->data[21], 0) << "handed over with a NUL, as reads make them";

    DataStream r;
    ASSERT_TRUE(r.Open(nullptr, DataStream::kMemory, written));
    Blob* a = r.ReadBlob();
    EXPECT_EQ(BytesOf(a), "firstP") << "the patched length takes in the packed block's flag";
    delete a;
    delete written;

    DataStream reading;
    TextBlob text("abc");
    ASSERT_TRUE(reading.Open(nullptr, DataStream::kMemory, &text));
    EXPECT_FALSE(reading.Write("x", 1));
    EXPECT_EQ(reading.TakeWritten(), nullptr);
}

TEST(FileStream, WritesAndReadsBack)
{
    TempFolder tmp;
    const std::string path = tmp / "data.bin";
    DataStream w;
    ASSERT_TRUE(w.OpenForWriting(path.c_str()));
    EXPECT_EQ(w.openState, DataStream::kWriting);
    TextBlob first("first"), second("second blob");
    EXPECT_TRUE(w.WriteBlob(&first));
    EXPECT_TRUE(w.WriteBlob(&second));
    // A null blob is refused and leaves nothing in the file: the size checked below covers just
    // the two real blobs.
    EXPECT_FALSE(w.WriteBlob(nullptr));
    EXPECT_TRUE(w.Close());

    DataStream r;
    ASSERT_TRUE(r.Open(path.c_str(), DataStream::kFile));
    EXPECT_EQ(r.mode, DataStream::kFile);
    EXPECT_EQ(r.Size(), 4u + 5 + 4 + 11);
    Blob* a = r.ReadBlob();
    EXPECT_EQ(BytesOf(a), "first");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->data[a->size], 0) << "stream reads end with a NUL";
    Blob b;
    EXPECT_TRUE(r.ReadBlobInto(&b));
    EXPECT_EQ(BytesOf(&b), "second blob");
    EXPECT_EQ(r.Tell(), long(r.Size()));
    EXPECT_EQ(r.ReadBlob(), nullptr) << "nothing left";
    delete a;

    // The reads above went to the end of the file, yet ReadAll returns the whole of it, so it does
    // not depend on the current position.
    Blob* all = r.ReadAll();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->size, r.Size());
    EXPECT_EQ(std::memcmp(all->data + 4, "first", 5), 0);
    delete all;
}

TEST(FileStream, ReadAllOfAnEmptyFileIsAnEmptyBlob)
{
    TempFolder tmp;
    const std::string path = tmp.Write("empty.txt", "");
    DataStream s;
    ASSERT_TRUE(s.Open(path.c_str(), DataStream::kFile));
    // An empty file is told apart from a failure: the blob is not null, its size is 0, and its
    // buffer holds just the terminating NUL.
    Blob* all = s.ReadAll();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->size, 0u);
    ASSERT_NE(all->data, nullptr);
    EXPECT_EQ(all->data[0], 0);
    delete all;
}

TEST(FileStream, OpenFailures)
{
    TempFolder tmp;
    DataStream s;
    EXPECT_FALSE(s.Open((tmp / "missing.bin").c_str(), DataStream::kFile));
    EXPECT_EQ(s.openState, DataStream::kClosed);
    EXPECT_FALSE(s.Open(tmp.Path().c_str(), DataStream::kFile)) << "a folder is not a file";
    EXPECT_FALSE(s.OpenForWriting((tmp / "no/such/folder/file.bin").c_str()));
    EXPECT_FALSE(s.Open("x", 7));
}

TEST(FileStream, WritesReportAFullDisk)
{
    DataStream s;
    // On Linux this device opens normally and then fails writes for lack of space. Each call below
    // has to report that itself, so an error that surfaces only when buffered bytes are flushed
    // must be noticed before the call returns.
    if (!s.OpenForWriting("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    TextBlob blob("bytes that do not fit");
    EXPECT_FALSE(s.WriteBlob(&blob));
    EXPECT_FALSE(s.Write("x", 1));
    EXPECT_FALSE(s.PackAndWriteBlob(&blob));
}

TEST(FileStream, WritingToAReadStreamFails)
{
    TempFolder tmp;
    const std::string path = tmp.Write("r.bin", "abc");
    DataStream s;
    ASSERT_TRUE(s.Open(path.c_str(), DataStream::kFile));
    EXPECT_FALSE(s.Write("x", 1));
    EXPECT_EQ(TempFolder::Read(path), "abc");
}

TEST(ResourceStream, OpensEmbeddedDataByName)
{
    DataStream s;
    ASSERT_TRUE(s.Open("sample.VMF", DataStream::kResource));
    EXPECT_EQ(s.mode, DataStream::kResource);
    Blob* all = s.ReadAll();
    EXPECT_EQ(BytesOf(all), "resource bytes");
    delete all;
    // "resource bytes" is 14 long, so 5 back from the end is offset 9, where "bytes" begins.
    EXPECT_EQ(s.Seek(-5, 2), 9);
    char buf[5];
    EXPECT_EQ(s.Read(buf, 5), 5);
    EXPECT_EQ(std::string(buf, 5), "bytes");
}

TEST(ResourceStream, MissingOrEmptyResourcesDoNotOpen)
{
    DataStream s;
    TextBlob blob("x");
    // Something is opened first so that the failed Open can be seen to close the earlier stream
    // and reset its mode.
    ASSERT_TRUE(s.Open(nullptr, DataStream::kMemory, &blob));
    EXPECT_FALSE(s.Open("Nothing.vmf", DataStream::kResource));
    EXPECT_EQ(s.openState, DataStream::kClosed);
    EXPECT_EQ(s.mode, DataStream::kNone);
    EXPECT_FALSE(s.Open("Empty.vmf", DataStream::kResource));
    // The resource type takes part in the lookup, so a different type finds nothing.
    EXPECT_FALSE(s.Open("Sample.vmf", DataStream::kResource, "OTHERTYPE"));
}

// A stream over bytes given as a string.
struct MemoryStream {
    // Must stay declared ahead of stream: members are built in this order and destroyed in
    // reverse, so the bytes exist before Open and outlive the stream over them.
    TextBlob blob;
    DataStream stream;
    explicit MemoryStream(const std::string& bytes) : blob(bytes) { stream.Open(nullptr, DataStream::kMemory, &blob); }
};

// Least significant byte first, as the stream stores lengths: 7 becomes 07 00 00 00.
std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

TEST(BlobRead, LengthsTheStreamCannotHoldAreRefused)
{
    // Each length disagrees with what follows: 7 is claimed where 3 bytes remain, and 0xFFFFFFFF
    // would wrap a 32-bit sum if anything were added to it before the check. A length of 0 is
    // refused too, even though the stream could satisfy it.
    const std::pair<const char*, std::string> cases[] = {
        {"length 0", Le32(0) + "abc"},
        {"length short", Le32(7) + "abc"},
        {"length huge", Le32(0xFFFFFFFFu) + "abc"},
        {"length cut", std::string("\x03\x00", 2)},
        {"empty stream", ""},
    };
    for (const auto& [label, bytes] : cases) {
        MemoryStream m(bytes);
        EXPECT_EQ(m.stream.ReadBlob(), nullptr) << label;
        Blob into;
        MemoryStream again(bytes);
        EXPECT_FALSE(again.stream.ReadBlobInto(&into)) << label;
    }
}

TEST(CompanionText, ReadsTheTitleBesideAnArchive)
{
    TempFolder tmp;
    tmp.Write("Scene/Tank01.txt", "Blue Lagoon\r\n");
    tmp.Write("Long.txt", std::string(400, 'x'));
    // The explicit count of 11 keeps the NUL and the text behind it in the file; the title is
    // expected to stop at the NUL.
    tmp.Write("Nul.txt", std::string("Reef\0hidden", 11));
    const std::pair<const char*, std::string> cases[] = {
        {"Scene\\Tank01.vmf", "Blue Lagoon\r\n"},
        {"Long", std::string(kCompanionTextMax, 'x')},
        {"Nul.vmf", "Reef"},
        {"Missing.vmf", ""},
    };
    for (const auto& [name, title] : cases) {
        PathString path;
        // Nothing is put between folder and name, so this relies on the folder path ending in a
        // separator.
        path.Format("%s%s", tmp.Path().c_str(), name);
        DataStream s;
        // The same PathString is input and output: the archive name goes in and is replaced by the
        // text, or by an empty string when there is no companion file. The backslash in the first
        // case also has to find a file written under a forward slash.
        EXPECT_EQ(s.ReadCompanionText(&path), &path);
        EXPECT_EQ(std::string(path.path), title) << name;
    }
}

}  // namespace
