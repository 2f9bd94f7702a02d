// The encoder's contract: what DeflateBuffer hands back, raw output when coding does not pay, levels,
// and code sets that need length limiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Deflate.h"
#include "core/Inflate.h"
#include "tests/core/codec/Corpus.h"
#include "tests/core/codec/ZlibOracle.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Owns the buffer DeflateBuffer hands out.
struct Packed {
    BYTE* bytes = nullptr;
    DWORD size = 0;
    ~Packed() { delete[] bytes; }
};

void Pack(const Bytes& input, int level, Packed& out)
{
    out.size = DeflateBuffer(input.data(), DWORD(input.size()), &out.bytes, level);
}

// The contract every DeflateBuffer result keeps: raw when not shorter, else a stream that decodes back.
void ExpectRoundTrip(const Bytes& input, int level)
{
    Packed p;
    Pack(input, level, p);
    ASSERT_GT(p.size, 0u);
    ASSERT_LE(p.size, input.size());
    if (p.size == input.size()) {
        EXPECT_EQ(std::memcmp(p.bytes, input.data(), input.size()), 0);
        return;
    }
    Bytes out(input.size());
    ASSERT_EQ(InflateBuffer(p.bytes, p.size, out.data(), DWORD(out.size())), 1) << "level " << level;
    EXPECT_TRUE(out == input);
}

TEST(Deflate, FortyZerosCompressAndDecodeBack)
{
    const Bytes zeros(40, 0);
    Packed p;
    Pack(zeros, 1, p);
    ASSERT_GT(p.size, 0u);
    EXPECT_LT(p.size, 40u);
    Bytes out(40, 0xAA);
    ASSERT_EQ(InflateBuffer(p.bytes, p.size, out.data(), 40), 1);
    EXPECT_TRUE(out == zeros);
}

TEST(Deflate, InputThatDoesNotShrinkComesBackRaw)
{
    Bytes distinct;
    for (int i = 0; i < 40; ++i)
        distinct.push_back(uint8_t(i * 7));
    const CorpusItem noise = MakeCorpusItem("random_1m");
    for (const Bytes& input : {distinct, Bytes{'x'}, Bytes{'x', 'y'}, noise.bytes}) {
        for (int level = 1; level <= 9; level += 4) {
            Packed p;
            Pack(input, level, p);
            ASSERT_EQ(p.size, input.size()) << input.size() << " bytes, level " << level;
            EXPECT_EQ(std::memcmp(p.bytes, input.data(), input.size()), 0);
        }
    }
}

TEST(Deflate, EverySmallSizeRoundTrips)
{
    // Sizes around the work buffer's smallest cases and short repetitive, random and text inputs.
    const CorpusItem text = MakeCorpusItem("text_300k");
    const CorpusItem noise = MakeCorpusItem("random_1m");
    for (size_t n = 1; n <= 300; ++n) {
        for (int level : {1, 4, 9}) {
            ExpectRoundTrip(Bytes(n, 'a'), level);
            ExpectRoundTrip(Bytes(text.bytes.begin(), text.bytes.begin() + long(n)), level);
            ExpectRoundTrip(Bytes(noise.bytes.begin(), noise.bytes.begin() + long(n)), level);
        }
    }
}

TEST(Deflate, LevelsOutsideTheRangeAreClamped)
{
    const CorpusItem text = MakeCorpusItem("text_300k");
    const Bytes input(text.bytes.begin(), text.bytes.begin() + 50000);
    const std::pair<int, int> pairs[] = {{0, 1}, {-5, 1}, {12, 9}};
    for (auto [given, same] : pairs) {
        Packed a, b;
        Pack(input, given, a);
        EXPECT_EQ(g_DeflateLevel, given);
        Pack(input, same, b);
        ASSERT_EQ(a.size, b.size) << given;
        EXPECT_EQ(std::memcmp(a.bytes, b.bytes, a.size), 0) << given;
    }
}

TEST(Deflate, HigherLevelsDoNotCompressWorse)
{
    const CorpusItem text = MakeCorpusItem("text_300k");
    Packed fast, best;
    Pack(text.bytes, 1, fast);
    Pack(text.bytes, 9, best);
    EXPECT_LT(best.size, fast.size);
    EXPECT_LT(fast.size, text.bytes.size() / 2);
}

TEST(Deflate, ResultReplacesTheCallersBufferOnlyOnSuccess)
{
    Packed p;
    p.bytes = new BYTE[7];
    BYTE* const old = p.bytes;
    EXPECT_EQ(DeflateBuffer(nullptr, 10, &p.bytes, 1), 0u);
    EXPECT_EQ(DeflateBuffer(old, 0, &p.bytes, 1), 0u);
    EXPECT_EQ(p.bytes, old);
    const Bytes zeros(1000, 0);
    Pack(zeros, 6, p);  // the old buffer is deleted; the sanitizer build sees a leak or double free
    EXPECT_GT(p.size, 0u);
    EXPECT_NE(p.bytes, nullptr);
}

// Symbols with Fibonacci frequencies make an optimal code deeper than 15 bits; the encoder must limit it.
Bytes FibonacciSymbols()
{
    std::vector<uint32_t> counts = {1, 1};
    while (counts.size() < 30)
        counts.push_back(counts[counts.size() - 1] + counts[counts.size() - 2]);
    counts.resize(26);
    Bytes v;
    for (size_t s = 0; s < counts.size(); ++s)
        v.insert(v.end(), counts[s], uint8_t('A' + s));
    // A fixed shuffle keeps the symbols from forming matches.
    uint64_t x = 12345;
    for (size_t i = v.size() - 1; i > 0; --i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        std::swap(v[i], v[size_t((x >> 33) % (i + 1))]);
    }
    return v;
}

TEST(Deflate, CodesDeeperThanFifteenBitsAreLimited)
{
    const Bytes input = FibonacciSymbols();
    for (int level = 1; level <= 9; ++level) {
        DeflateStream stream;
        ASSERT_TRUE(DeflateRaw(input.data(), input.size(), level, stream));
        const auto back = ZlibInflate(stream.bytes.get(), stream.size, input.size());
        ASSERT_TRUE(back.has_value()) << "level " << level;
        EXPECT_TRUE(*back == input);
    }
}

TEST(Deflate, EmptyInputIsAValidStream)
{
    DeflateStream stream;
    ASSERT_TRUE(DeflateRaw(nullptr, 0, 6, stream));
    ASSERT_GT(stream.size, 0u);
    EXPECT_TRUE(ZlibInflate(stream.bytes.get(), stream.size, 0).has_value());
}

}  // namespace
