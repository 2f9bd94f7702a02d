// Packed blocks through a stream: the flag, raw and compressed bodies, and sizes that lie.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/DataStream.h"
#include "core/Deflate.h"
#include "tests/support/TempFolder.h"

namespace {

struct TextBlob : Blob {
    explicit TextBlob(const std::string& text) { Assign(DWORD(text.size()), text.data()); }
};

std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// Lays out a packed block as streams hold it: the flag 'P', the uncompressed size, the stored
// size, then the body. The sizes are given apart from the body so that tests can make them
// disagree with it.
std::string Block(uint32_t raw, uint32_t stored, const std::string& body) { return "P" + Le32(raw) + Le32(stored) + body; }
std::string BytesOf(const Blob* blob) { return blob ? std::string(reinterpret_cast<char*>(blob->data), blob->size) : "<null>"; }

// Writes through fn into a file and returns the file's bytes.
template <typename Fn>
std::string Written(Fn fn)
{
    TempFolder tmp;
    const std::string path = tmp / "out.bin";
    DataStream s;
    EXPECT_TRUE(s.OpenForWriting(path.c_str()));
    fn(s);
    // Closing comes before reading the file back, because bytes still buffered in the stream would
    // be missing.
    s.Close();
    return TempFolder::Read(path);
}

// The source blob and the stream are gone on return, so the result must own its bytes; the caller
// deletes it. position, when given, receives where the read stopped.
Blob* ReadBlockFrom(const std::string& bytes, long* position = nullptr)
{
    TextBlob blob(bytes);
    DataStream s;
    s.Open(nullptr, DataStream::kMemory, &blob);
    Blob* b = s.ReadPackedBlock();
    if (position)
        *position = s.Tell();
    return b;
}

TEST(PackedBlock, NoBlockFlagReadsAsNullAndTakesOneByte)
{
    long position = -1;
    // The count of 5 keeps the leading NUL; without it the literal would end there and give an
    // empty stream.
    EXPECT_EQ(ReadBlockFrom(std::string("\0rest", 5), &position), nullptr);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(ReadBlockFrom(""), nullptr);
}

TEST(PackedBlock, EqualSizesHoldTheRawBytes)
{
    // Equal raw and stored sizes are what mark a body as uncompressed; the flag is the same for
    // both kinds.
    Blob* b = ReadBlockFrom(Block(5, 5, "hello"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(BytesOf(b), "hello");
    EXPECT_EQ(b->data[5], 0);
    delete b;
}

TEST(PackedBlock, EmptyBlobWritesOneZeroByteAndReadsBackAsNull)
{
    Blob empty;
    EXPECT_EQ(Written([&](DataStream& s) { EXPECT_TRUE(s.PackAndWriteBlob(&empty)); }), std::string(1, '\0'));
    EXPECT_EQ(Written([&](DataStream& s) { EXPECT_TRUE(s.PackAndWriteBlob(nullptr)); }), std::string(1, '\0'));
    EXPECT_EQ(Written([&](DataStream& s) { EXPECT_TRUE(s.WritePackedBlock(nullptr)); }), std::string(1, '\0'));
    EXPECT_EQ(ReadBlockFrom(std::string(1, '\0')), nullptr);
}

TEST(PackedBlock, PackAndWriteRoundTrips)
{
    std::string repetitive;
    for (int i = 0; i < 200; ++i)
        repetitive += "entry" + std::to_string(i % 7) + ";";
    std::string distinct;
    // Gives 40 different bytes, so deflate finds no repeats to shorten. The product wraps past 255
    // (37 * 7 = 259 becomes 3) without hitting an earlier value.
    for (int i = 0; i < 40; ++i)
        distinct += char(i * 7);
    for (const std::string& text : {repetitive, distinct, std::string("ab")}) {
        TextBlob blob(text);
        const std::string file = Written([&](DataStream& s) { EXPECT_TRUE(s.PackAndWriteBlob(&blob)); });
        ASSERT_GE(file.size(), 9u);
        EXPECT_EQ(file[0], 'P');
        uint32_t raw, stored;
        // The sizes sit at offsets 1 and 5, right after the one-byte flag, and are unaligned,
        // hence memcpy. The body starts at 9.
        std::memcpy(&raw, file.data() + 1, 4);
        std::memcpy(&stored, file.data() + 5, 4);
        EXPECT_EQ(raw, text.size());
        EXPECT_EQ(file.size(), 9u + stored);
        if (text == repetitive)
            EXPECT_LT(stored, raw);
        else
            EXPECT_EQ(file.substr(9), text) << "bytes that do not shrink are stored raw";
        Blob* back = ReadBlockFrom(file);
        EXPECT_EQ(BytesOf(back), text);
        delete back;
    }
}

TEST(PackedBlock, PackBlobAndUnpackBlock)
{
    TextBlob blob(std::string(1000, 'z'));
    PackedBlock* block = PackBlob(&blob);
    ASSERT_NE(block, nullptr);
    // A block fresh from PackBlob carries flag 0, not the 'P' that a written block starts with.
    EXPECT_EQ(block->flag, 0);
    EXPECT_EQ(block->rawSize, 1000u);
    EXPECT_LT(block->storedSize, 1000u);
    Blob* back = UnpackBlock(block);
    EXPECT_EQ(BytesOf(back), std::string(1000, 'z'));
    delete back;
    delete block;
    Blob empty;
    EXPECT_EQ(PackBlob(&empty), nullptr);
    EXPECT_EQ(PackBlob(nullptr), nullptr);
}

std::string Compressed(const std::string& text)
{
    BYTE* out = nullptr;
    // The output array is allocated by DeflateBuffer and released here with delete[]. Its length
    // is the return value, and the bytes may contain NULs, so the copy goes by count.
    const DWORD n = DeflateBuffer(reinterpret_cast<const BYTE*>(text.data()), DWORD(text.size()), &out, 6);
    std::string s(reinterpret_cast<char*>(out), n);
    delete[] out;
    return s;
}

TEST(PackedBlock, BlocksThatLieAboutTheirSizesAreRefused)
{
    const std::string text(5000, 'q');
    const std::string deflated = Compressed(text);
    ASSERT_LT(deflated.size(), text.size());
    // Each case breaks one thing. 0xFFFFFFF0 bytes cannot come out of 4, as deflate expands by
    // roughly 1032 to 1 at best. The 4000 and 6000 cases carry an intact stream that inflates to
    // 5000, so they are caught by comparing the result with the header. The damaged stream's first
    // byte, 7, has its three low bits set: a final block of the reserved type 3.
    const std::pair<const char*, std::string> cases[] = {
        {"header cut", std::string("P\x05\x00\x00", 4)},
        {"raw body short", Block(10, 10, "hello")},
        {"stored body short", Block(5000, uint32_t(deflated.size()) + 10, deflated)},
        {"raw size beyond any expansion", Block(0xFFFFFFF0u, 4, "abcd")},
        {"raw size too small", Block(4000, uint32_t(deflated.size()), deflated)},
        {"raw size too large", Block(6000, uint32_t(deflated.size()), deflated)},
        {"damaged stream", Block(5000, 3, "\x07\x00\x00")},
    };
    for (const auto& [label, bytes] : cases)
        EXPECT_EQ(ReadBlockFrom(bytes), nullptr) << label;
    // The same compressed bytes read correctly under true sizes, so the refusals above come from
    // the headers and not from the body.
    Blob* good = ReadBlockFrom(Block(5000, uint32_t(deflated.size()), deflated));
    EXPECT_EQ(BytesOf(good), text);
    delete good;
}

TEST(PackedBlock, WritePackedBlockWritesFlagSizesAndBytes)
{
    PackedBlock block;
    // 0x50 is 'P', the first byte expected in the file.
    block.flag = 0x50;
    block.rawSize = 9;
    block.storedSize = 3;
    block.stored = new BYTE[3]{1, 2, 3};
    EXPECT_EQ(Written([&](DataStream& s) { EXPECT_TRUE(s.WritePackedBlock(&block)); }),
              "P" + Le32(9) + Le32(3) + std::string("\x01\x02\x03", 3));
}

}  // namespace
