// The decoder on hand-made streams: each block kind, the legal corner cases of code sets, and every way a
// stream can be malformed or not fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Deflate.h"
#include "core/DeflateFormat.h"
#include "core/Inflate.h"
#include "tests/core/codec/Corpus.h"
#include "tests/core/codec/ZlibOracle.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes a stream bit by bit, least significant bit first, the way the format packs it.
class StreamWriter {
public:
    // Takes the low count bits of value; a count of zero writes nothing. Bits(1, 1) then Bits(2,
    // 2) appends 1, 0, 1, leaving the byte 0x05.
    void Bits(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (m_used == 0)
                m_bytes.push_back(0);
            m_bytes.back() |= uint8_t(((value >> i) & 1) << m_used);
            m_used = (m_used + 1) & 7;
        }
    }
    // A Huffman code goes out most significant bit first.
    void Code(uint32_t code, int length)
    {
        // The order is reversed by sending single bits from the top: Code(2, 2) writes 1, then 0,
        // where Bits(2, 2) would write 0, then 1.
        for (int i = length - 1; i >= 0; --i)
            Bits((code >> i) & 1, 1);
    }
    void FixedSymbol(int s)
    {
        // The ranges follow the format's fixed code: 'a' (97) becomes 0x91 in 8 bits and 256, the
        // end of the block, seven zero bits. Symbols 286 and 287 get codes as well, which lets the
        // malformed cases send them.
        if (s < 144)
            Code(0x30 + s, 8);
        else if (s < 256)
            Code(0x190 + s - 144, 9);
        else if (s < 280)
            Code(s - 256, 7);
        else
            Code(0xC0 + s - 280, 8);
    }
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
    // Bits already taken in the last byte, 0 to 7. Zero means that the next bit needs a new byte,
    // which also covers the empty stream.
    int m_used = 0;
};

// Canonical codes of a set of lengths.
std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths)
{
    std::vector<uint32_t> codes(lengths.size());
    uint32_t code = 0;
    // Codes are handed out by length, then by symbol, and shifted left when the length grows. For
    // 'a' with 1 bit and 256 and 257 with 2 bits, 'a' gets 0, code becomes 1 and then 2, so 256
    // gets 10 and 257 gets 11 in binary. Symbols of length 0 keep code 0, which must not be
    // written.
    for (int len = 1; len <= 15; ++len) {
        for (size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] == len)
                codes[s] = code++;
        code <<= 1;
    }
    return codes;
}

// A final dynamic block header for the given literal/length and distance code lengths. The code-length
// code gives symbols 0..15 four bits each, so each length goes out as one 4-bit code.
void DynamicHeader(StreamWriter& w, const std::vector<int>& literal, const std::vector<int>& distance)
{
    w.Bits(1, 1);
    w.Bits(2, 2);
    // The counts are stored less their minimum, so literal needs at least 257 entries and distance
    // at least one, even when no distance is used.
    w.Bits(uint32_t(literal.size() - 257), 5);
    w.Bits(uint32_t(distance.size() - 1), 5);
    w.Bits(19 - 4, 4);
    // Sixteen 4-bit codes fill the code space exactly, and the canonical code of each symbol 0 to
    // 15 is then its own value. That is why a length can go out below as Code(len, 4); the repeat
    // symbols 16 to 18 are left without codes.
    for (int i = 0; i < 19; ++i)
        w.Bits(deflate_format::kCodeLengthOrder[i] < 16 ? 4 : 0, 3);
    for (int len : literal)
        w.Code(uint32_t(len), 4);
    for (int len : distance)
        w.Code(uint32_t(len), 4);
}

// Symbols not listed get length 0, meaning no code. Each listed symbol must be below count.
std::vector<int> Lengths(size_t count, std::initializer_list<std::pair<int, int>> symbolLengths)
{
    std::vector<int> v(count, 0);
    for (auto [s, len] : symbolLengths)
        v[size_t(s)] = len;
    return v;
}

InflateResult Inflate(const Bytes& stream, size_t capacity, Bytes* out = nullptr, size_t* produced = nullptr)
{
    // Keeps the output pointer usable at capacity 0, while the decoder is still told the real
    // capacity.
    Bytes buffer(capacity ? capacity : 1);
    size_t n = 0;
    const InflateResult r = InflateRaw(stream.data(), stream.size(), buffer.data(), capacity, &n);
    if (out)
        *out = Bytes(buffer.begin(), buffer.begin() + long(n));
    if (produced)
        *produced = n;
    return r;
}

TEST(Inflate, StoredBlockOfAbc)
{
    // 0x01 is a final stored block, padded to the byte. The length 3 and its complement 0xFFFC
    // follow, low byte first.
    const Bytes stream = {0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'};
    uint8_t out[3] = {};
    EXPECT_EQ(InflateBuffer(stream.data(), DWORD(stream.size()), out, 3), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "abc");
}

TEST(Inflate, FixedBlockWithBackReference)
{
    // "ab" then a match of length 4 at distance 2: "ababab".
    StreamWriter w;
    w.Bits(1, 1);
    w.Bits(1, 2);
    w.FixedSymbol('a');
    w.FixedSymbol('b');
    // The match is longer than its distance, so its last two bytes are copied from bytes that the
    // same match has just written.
    w.FixedSymbol(258);  // length 4
    w.Code(1, 5);        // distance 2
    w.FixedSymbol(256);
    Bytes out;
    ASSERT_EQ(Inflate(w.bytes(), 6, &out), InflateResult::Ok);
    EXPECT_EQ(std::string(out.begin(), out.end()), "ababab");
}

TEST(Inflate, SingleOneBitDistanceCodeIsLegal)
{
    StreamWriter w;
    const auto literal = Lengths(258, {{'a', 1}, {256, 2}, {257, 2}});
    // One 1-bit distance code leaves half the code space unused, which is accepted for this shape
    // alone; a single 2-bit code is the malformed case "incomplete_distance_codes".
    DynamicHeader(w, literal, {1});
    const auto codes = CanonicalCodes(literal);
    w.Code(codes['a'], 1);
    w.Code(codes[257], 2);  // length 3
    w.Code(0, 1);           // distance 1
    w.Code(codes[256], 2);
    Bytes out;
    ASSERT_EQ(Inflate(w.bytes(), 4, &out), InflateResult::Ok);
    EXPECT_EQ(std::string(out.begin(), out.end()), "aaaa");
}

TEST(Inflate, BlockWithoutDistanceCodesIsLegal)
{
    StreamWriter w;
    const auto literal = Lengths(257, {{'a', 1}, {256, 1}});
    // The header cannot declare zero distance lengths, so a literal-only block declares one of
    // length 0.
    DynamicHeader(w, literal, {0});
    const auto codes = CanonicalCodes(literal);
    w.Code(codes['a'], 1);
    w.Code(codes['a'], 1);
    w.Code(codes[256], 1);
    Bytes out;
    ASSERT_EQ(Inflate(w.bytes(), 2, &out), InflateResult::Ok);
    EXPECT_EQ(std::string(out.begin(), out.end()), "aa");
}

TEST(Inflate, LengthInBlockWithoutDistanceCodesFails)
{
    StreamWriter w;
    const auto literal = Lengths(258, {{'a', 1}, {256, 2}, {257, 2}});
    DynamicHeader(w, literal, {0});
    const auto codes = CanonicalCodes(literal);
    w.Code(codes['a'], 1);
    w.Code(codes[257], 2);
    // These spare bits keep the stream from ending at the missing distance code, so the failure
    // must be BadData and not Truncated.
    w.Bits(0, 16);
    EXPECT_EQ(Inflate(w.bytes(), 16), InflateResult::BadData);
}

// One malformed stream and the result InflateRaw must give. The name becomes the test's name, so
// it has to be unique and made of letters, digits and underscores.
struct BadStream {
    const char* name;
    Bytes stream;
    InflateResult expected;
};

// The tail is written with Bits, so a Huffman code in it must be given bit-reversed: distance code
// 30 is 11110 and is passed as 0x0F, and distance code 1 is 00001 and is passed as 0x10. An
// end-of-block symbol follows in each case, so a decoder that let the bad symbol pass could finish
// with Ok and be noticed.
Bytes FixedBlock(std::initializer_list<int> symbols, std::initializer_list<std::pair<uint32_t, int>> tail = {})
{
    StreamWriter w;
    w.Bits(1, 1);
    w.Bits(1, 2);
    for (int s : symbols)
        w.FixedSymbol(s);
    for (auto [v, n] : tail)
        w.Bits(v, n);
    w.FixedSymbol(256);
    return w.bytes();
}

Bytes Dynamic(const std::vector<int>& literal, const std::vector<int>& distance)
{
    StreamWriter w;
    DynamicHeader(w, literal, distance);
    // Zero bits after the header leave the decoder data to read, so that a bad code set is not
    // mistaken for a short stream.
    w.Bits(0, 32);
    return w.bytes();
}

// A final dynamic block declaring 257 + literalExtra literal/length and one distance length, with the
// code-length code's lengths from lengthOf(symbol), then the given bits.
template <typename LengthOf>
Bytes CodeLengthStream(int literalExtra, LengthOf lengthOf, std::initializer_list<std::pair<uint32_t, int>> bits)
{
    StreamWriter w;
    w.Bits(1, 1);
    w.Bits(2, 2);
    w.Bits(uint32_t(literalExtra), 5);
    w.Bits(0, 5);
    w.Bits(19 - 4, 4);
    // lengthOf receives the symbol, not its position in the transmitted order.
    for (int i = 0; i < 19; ++i)
        w.Bits(uint32_t(lengthOf(deflate_format::kCodeLengthOrder[i])), 3);
    // A run's extra bits are a separate pair after its code: {1, 1}, {127, 7} is symbol 18 with 11
    // + 127 = 138 zeros.
    for (auto [v, n] : bits)
        w.Bits(v, n);
    w.Bits(0, 32);
    return w.bytes();
}

std::vector<BadStream> BadStreams()
{
    std::vector<BadStream> cases;
    // 0x07 sets the final bit and both type bits, giving the reserved type 3.
    cases.push_back({"block_type_3", {0x07, 0x00, 0x00}, InflateResult::BadData});
    // The complement of 3 is 0xFFFC, but the bytes hold 0xFEFC.
    cases.push_back({"stored_length_check", {0x01, 0x03, 0x00, 0xFC, 0xFE, 'a', 'b', 'c'}, InflateResult::BadData});
    cases.push_back({"stored_body_short", {0x01, 0x05, 0x00, 0xFA, 0xFF, 'a', 'b', 'c'}, InflateResult::Truncated});
    cases.push_back({"literal_code_286", FixedBlock({'a', 286}), InflateResult::BadData});
    cases.push_back({"literal_code_287", FixedBlock({287}), InflateResult::BadData});
    // Symbol 257 (length 3), then distance code 30, which the format does not define.
    cases.push_back({"distance_code_30", FixedBlock({'a', 257}, {{0x0F, 5}}), InflateResult::BadData});
    // "a", then length 3 at distance 2: one byte before the start.
    cases.push_back({"distance_before_start", FixedBlock({'a', 257}, {{0x10, 5}}), InflateResult::BadData});
    // Three 1-bit codes claim 3/2 of the code space.
    cases.push_back({"oversubscribed_literal_codes", Dynamic(Lengths(257, {{0, 1}, {1, 1}, {256, 1}}), {1}),
                     InflateResult::BadData});
    // Two 2-bit codes cover only half of the code space.
    cases.push_back({"incomplete_literal_codes", Dynamic(Lengths(257, {{'a', 2}, {256, 2}}), {1}), InflateResult::BadData});
    cases.push_back({"oversubscribed_distance_codes", Dynamic(Lengths(257, {{'a', 1}, {256, 1}}), {1, 1, 1}),
                     InflateResult::BadData});
    cases.push_back({"incomplete_distance_codes", Dynamic(Lengths(257, {{'a', 1}, {256, 1}}), {2}), InflateResult::BadData});
    // The set is complete, but 256 has no code, so the block could never end.
    cases.push_back({"no_end_of_block_code", Dynamic(Lengths(257, {{'a', 1}, {'b', 1}}), {1}), InflateResult::BadData});
    // Every code-length symbol gets one bit: over-subscribed.
    cases.push_back({"oversubscribed_code_length_codes", CodeLengthStream(0, [](int) { return 1; }, {}), InflateResult::BadData});
    // Symbols 0 and 16 get one bit each (16 has code 1): a repeat with no length before it.
    cases.push_back({"repeat_without_previous", CodeLengthStream(0, [](int s) { return s == 0 || s == 16 ? 1 : 0; }, {{1, 1}}),
                     InflateResult::BadData});
    // Symbols 1 and 18 (code 1): two runs of 138 zeros, past the 258 + 1 declared lengths.
    cases.push_back({"run_past_declared_lengths",
                     CodeLengthStream(1, [](int s) { return s == 1 || s == 18 ? 1 : 0; }, {{1, 1}, {127, 7}, {1, 1}, {127, 7}}),
                     InflateResult::BadData});
    // An empty stored block without the final bit is legal in itself; the stream then ends where
    // another block header is due.
    cases.push_back({"not_final_then_end", {0x00, 0x00, 0x00, 0xFF, 0xFF}, InflateResult::Truncated});
    return cases;
}

class MalformedStream : public testing::TestWithParam<BadStream> {};

TEST_P(MalformedStream, FailsCleanly)
{
    const BadStream& c = GetParam();
    // The room is ample, so OutputFull cannot hide the expected result.
    EXPECT_EQ(Inflate(c.stream, 1024), c.expected);
    // InflateBuffer reports only success or failure, so each kind of error must come out as 0.
    uint8_t out[16];
    EXPECT_EQ(InflateBuffer(c.stream.data(), DWORD(c.stream.size()), out, sizeof out), 0);
}

INSTANTIATE_TEST_SUITE_P(Inflate, MalformedStream, testing::ValuesIn(BadStreams()),
                         [](const testing::TestParamInfo<BadStream>& info) { return std::string(info.param.name); });

TEST(Inflate, EveryTruncationOfAStreamFails)
{
    // Stored, fixed and dynamic blocks in one stream.
    const CorpusItem text = MakeCorpusItem("text_300k");
    const Bytes input(text.bytes.begin(), text.bytes.begin() + 3000);
    for (int strategy : {0 /* default */, 4 /* fixed */}) {
        Bytes stream = ZlibDeflate(input, 6, strategy);
        ASSERT_EQ(Inflate(stream, input.size()), InflateResult::Ok);
        for (size_t cut = 0; cut < stream.size(); ++cut) {
            const Bytes prefix(stream.begin(), stream.begin() + long(cut));
            Bytes out(input.size());
            size_t produced = 0;
            // An empty prefix is not passed to InflateRaw; a fixed non-Ok value takes its place,
            // and only InflateBuffer sees the zero size.
            const InflateResult r =
                prefix.empty() ? InflateResult::BadArgument
                               : InflateRaw(prefix.data(), prefix.size(), out.data(), out.size(), &produced);
            EXPECT_NE(r, InflateResult::Ok) << "cut at " << cut;
            EXPECT_EQ(InflateBuffer(prefix.data(), DWORD(prefix.size()), out.data(), DWORD(out.size())), 0);
        }
    }
    // Level 0 gives stored blocks, where a cut falls in a header, a length field or the body, so
    // the result is pinned to Truncated. The loop starts at 1 to leave out the empty stream.
    const Bytes stored = ZlibDeflate(input, 0, 0);
    for (size_t cut = 1; cut < stored.size(); ++cut)
        EXPECT_EQ(Inflate(Bytes(stored.begin(), stored.begin() + long(cut)), input.size()), InflateResult::Truncated);
}

TEST(Inflate, OutputThatDoesNotFitFails)
{
    const CorpusItem text = MakeCorpusItem("text_300k");
    // 70000 bytes exceed the 65535 that one stored block can hold, so at level 0 the output limit
    // is met after a block boundary.
    const Bytes input(text.bytes.begin(), text.bytes.begin() + 70000);
    for (int level : {0, 1, 9}) {
        const Bytes stream = ZlibDeflate(input, level, 0);
        size_t produced = 0;
        EXPECT_EQ(Inflate(stream, input.size() - 1, nullptr, &produced), InflateResult::OutputFull) << level;
        EXPECT_EQ(Inflate(stream, 3), InflateResult::OutputFull) << level;
        // Ten spare bytes make the larger size passed below real memory. InflateBuffer wants the
        // output to match the given size exactly, whereas InflateRaw reports how much it produced.
        Bytes out(input.size() + 10);
        EXPECT_EQ(InflateBuffer(stream.data(), DWORD(stream.size()), out.data(), DWORD(input.size() - 1)), 0);
        EXPECT_EQ(InflateBuffer(stream.data(), DWORD(stream.size()), out.data(), DWORD(input.size() + 10)), 0)
            << "shorter output than expected is a failure too";
        EXPECT_EQ(InflateBuffer(stream.data(), DWORD(stream.size()), out.data(), DWORD(input.size())), 1);
    }
}

TEST(Inflate, ShortPeriodsRepeatExactly)
{
    // Back-references closer than a machine word, of every length, up to the end of the buffer.
    for (size_t period = 2; period <= 9; ++period) {
        Bytes input;
        // The letters shift by one every 997 bytes, which breaks the pattern and forces new
        // matches: period 2 starts "adad" and turns to 'b' and 'e' at index 997. The largest value
        // is 'a' + 24 + 3 = 124, so nothing wraps.
        for (size_t i = 0; i < 3000 + period; ++i)
            input.push_back(uint8_t('a' + (i % period) * 3 + i / 997));
        for (int level : {1, 9}) {
            const Bytes stream = ZlibDeflate(input, level, 0);
            Bytes out;
            // The capacity is exactly the input size, so a copy that writes whole words has no
            // slack after the last match.
            ASSERT_EQ(Inflate(stream, input.size(), &out), InflateResult::Ok);
            EXPECT_TRUE(out == input) << "period " << period << " level " << level;
        }
    }
}

TEST(Inflate, NullOrEmptyArgumentsFail)
{
    // This is the valid stored "abc" stream, so each call below can fail only through the one
    // argument that is null or zero.
    const Bytes stream = {0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'};
    uint8_t out[3];
    EXPECT_EQ(InflateBuffer(nullptr, 8, out, 3), 0);
    EXPECT_EQ(InflateBuffer(stream.data(), 0, out, 3), 0);
    EXPECT_EQ(InflateBuffer(stream.data(), 8, nullptr, 3), 0);
    EXPECT_EQ(InflateBuffer(stream.data(), 8, out, 0), 0);
}

TEST(Inflate, GarbageFailsWithoutReadingOrWritingOutOfBounds)
{
    // Runs under the sanitizers: random bytes must be rejected (or decoded) without stray accesses.
    const CorpusItem noise = MakeCorpusItem("random_1m");
    // Takes 512 bytes from every 4096, 256 chunks in all. The result is not compared, since a
    // random chunk may happen to decode; only the reported size is checked.
    for (size_t at = 0; at + 512 <= noise.bytes.size(); at += 4096) {
        const Bytes chunk(noise.bytes.begin() + long(at), noise.bytes.begin() + long(at + 512));
        Bytes out(4096);
        size_t produced = 0;
        InflateRaw(chunk.data(), chunk.size(), out.data(), out.size(), &produced);
        EXPECT_LE(produced, out.size());
    }
}

}  // namespace
