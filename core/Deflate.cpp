/*
 * Turns one memory buffer into a raw DEFLATE stream. An Encoder walks the source with a hash-chain
 * match finder, greedy at levels up to 3 and lazy above, and tallies each literal or match into a
 * symbol buffer and frequency counts. When a tally reports the block full, and once more at the
 * end, FlushBlock prices the buffered symbols as a stored, fixed or dynamic block and writes the
 * choice through a shared bit buffer. The block's place in the source is tracked beside its
 * symbols, so a stored block can copy the raw bytes. DeflateBuffer wraps this and hands back a
 * copy of the source when encoding does not shrink it.
 */
#include "core/Deflate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/DeflateFormat.h"

using namespace deflate_format;

// Level 6, for example, follows up to 128 chain entries, only 32 once the match in hand is 8 long,
// and does not search at all once it is 16 long. Where quartering can happen chainLimit must be at
// least 4, because LongestMatch decrements the count before testing it for zero.
const DeflateConfig g_DeflateConfig[9] = {
    {4, 4, 8, 4},     {4, 5, 16, 8},     {4, 6, 32, 32},      {4, 4, 16, 16},    {8, 16, 32, 32},
    {8, 16, 128, 128}, {8, 32, 128, 256}, {32, 128, 258, 1024}, {32, 258, 258, 4096},
};
// Only DeflateBuffer writes this; the encoder takes its level as an argument and never reads it.
int g_DeflateLevel = 1;

namespace {

// Masking a position to get its slot works only while kWindowSize is a power of two.
constexpr uint32_t kWindowMask = kWindowSize - 1;
// Matches reach back no further than the window less the lookahead a streaming encoder keeps in it.
constexpr uint32_t kMaxDistance = kWindowSize - (kMaxMatch + kMinMatch + 1);
// Lazy levels drop a 3-byte match this far back: its codes cost more than the literals.
constexpr uint32_t kTooFar = 4096;
constexpr int kHashBits = 15;
constexpr uint32_t kHashSize = 1u << kHashBits;
// Capacity of the symbol buffers. EndsBlock reports the block full at exactly this count, so the
// block has to be flushed before another symbol is tallied.
constexpr uint32_t kMaxSymbols = 32767;
constexpr int kLiteralCodesUsed = 286;
constexpr int kDistanceCodesUsed = 30;

struct CodeTables {
    uint8_t lengthSymbol[256];    // match length - 3 -> length symbol - 257
    uint8_t distanceSymbol[512];  // distance - 1 below 256, then 256 + ((distance - 1) >> 7)
    uint16_t fixedLiteralCode[kLiteralLengthCodes];
    uint8_t fixedLiteralLength[kLiteralLengthCodes];
    uint16_t fixedDistanceCode[kDistanceCodes];
    uint8_t fixedDistanceLength[kDistanceCodes];
};

// Canonical codes for the given lengths, bit-reversed for the least-significant-bit-first stream.
void AssignCodes(const uint8_t* lengths, int count, uint16_t* codes)
{
    // Lengths {2, 1, 3, 3} give first codes 0 for length 1, binary 10 for length 2 and 110 for
    // length 3, so the four symbols get 10, 0, 110 and 111 before reversal.
    int perLength[kMaxCodeBits + 1] = {};
    for (int s = 0; s < count; ++s)
        ++perLength[lengths[s]];
    // Unused symbols must not count, or they would push up the first code of each length.
    perLength[0] = 0;
    uint32_t next[kMaxCodeBits + 1];
    uint32_t code = 0;
    for (int len = 1; len <= kMaxCodeBits; ++len) {
        code = (code + perLength[len - 1]) << 1;
        next[len] = code;
    }
    // Symbols of equal length take consecutive codes in rising symbol order. A decoder rebuilds
    // the codes from the lengths alone, so this order cannot change.
    for (int s = 0; s < count; ++s)
        codes[s] = lengths[s] ? uint16_t(ReverseBits(next[lengths[s]]++, lengths[s])) : 0;
}

CodeTables MakeCodeTables()
{
    CodeTables t{};
    for (int code = 0; code < 28; ++code)
        for (int i = 0; i < (1 << kLengthExtra[code]); ++i)
            t.lengthSymbol[kLengthBase[code] - 3 + i] = uint8_t(code);
    // Must follow the loop: code 27 starts at 227 and its 5 extra bits reach 258, so the loop has
    // just put 27 in this slot.
    t.lengthSymbol[255] = 28;  // 258 has a symbol of its own
    for (int code = 0; code < 30; ++code)
        for (int i = 0; i < (1 << kDistanceExtra[code]); ++i) {
            // From code 16 on, each code starts at a multiple of 128 in d and spans at least 128
            // values, so one slot per 128 never mixes two codes. Distance 300 gives d = 299, slot
            // 256 + 2, code 16.
            const int d = kDistanceBase[code] - 1 + i;
            if (d < 256)
                t.distanceSymbol[d] = uint8_t(code);
            else
                t.distanceSymbol[256 + (d >> 7)] = uint8_t(code);
        }
    // All 288 symbols are needed although two are never sent: with them there are 152 codes of 8
    // bits starting at 48, so the 9-bit codes start at (48 + 152) * 2 = 400. Leaving them out
    // would shift every 9-bit code.
    for (int s = 0; s < kLiteralLengthCodes; ++s)
        t.fixedLiteralLength[s] = FixedLiteralLength(s);
    AssignCodes(t.fixedLiteralLength, kLiteralLengthCodes, t.fixedLiteralCode);
    for (int s = 0; s < kDistanceCodes; ++s)
        t.fixedDistanceLength[s] = kFixedDistanceLength;
    AssignCodes(t.fixedDistanceLength, kDistanceCodes, t.fixedDistanceCode);
    return t;
}

const CodeTables& Tables()
{
    // Built on the first call and kept until the program ends, so encoders can hold a plain
    // reference to it.
    static const CodeTables tables = MakeCodeTables();
    return tables;
}

inline int DistanceSymbol(const CodeTables& t, uint32_t distance)
{
    // The distance must be 1 to 32768; the largest gives slot 511, the last one.
    const uint32_t d = distance - 1;
    return d < 256 ? t.distanceSymbol[d] : t.distanceSymbol[256 + (d >> 7)];
}

// Optimal code lengths for the frequencies, limited to maxBits. Fewer than two used symbols still get two
// one-bit codes, so every code set is complete.
void BuildLengths(const uint32_t* freq, int count, int maxBits, uint8_t* lengths)
{
    uint16_t order[kLiteralLengthCodes];
    int used = 0;
    for (int s = 0; s < count; ++s) {
        lengths[s] = 0;
        if (freq[s])
            order[used++] = uint16_t(s);
    }
    // With only symbol 5 used, symbols 5 and 0 get one bit each; with none used, or only symbol 0,
    // it is 0 and 1. The filler's code is never sent.
    if (used < 2) {
        const int first = used ? order[0] : 0;
        lengths[first] = 1;
        lengths[first == 0 ? 1 : 0] = 1;
        return;
    }
    // Ties fall back to the symbol number, since std::sort does not keep equal elements in order
    // and the output should depend on the input alone.
    std::sort(order, order + used, [freq](uint16_t a, uint16_t b) { return freq[a] != freq[b] ? freq[a] < freq[b] : a < b; });

    // Two-queue Huffman construction: leaves 0..used-1 in rising weight, merged nodes after them, also
    // rising; on equal weights a leaf goes first, which keeps the tree shallow.
    uint32_t weight[2 * kLiteralLengthCodes];
    uint16_t parent[2 * kLiteralLengthCodes];
    for (int i = 0; i < used; ++i)
        weight[i] = freq[order[i]];
    int leaf = 0, merged = used;
    const int root = 2 * used - 2;
    // Each round joins the two lightest nodes left. When merged has caught up with next, no merged
    // node is waiting and a leaf must be taken. Weights 1, 1, 2, 4 merge into 2, 4 and 8, which
    // puts the leaves at depths 3, 3, 2 and 1.
    for (int next = used; next <= root; ++next) {
        int pick[2];
        for (int& p : pick) {
            if (leaf < used && (merged >= next || weight[leaf] <= weight[merged]))
                p = leaf++;
            else
                p = merged++;
        }
        weight[next] = weight[pick[0]] + weight[pick[1]];
        parent[pick[0]] = parent[pick[1]] = uint16_t(next);
    }
    uint8_t depth[2 * kLiteralLengthCodes];
    depth[root] = 0;
    int perLength[kMaxCodeBits + 2] = {};
    // A parent always has a higher index than its children, so walking down from the root finds
    // each parent's depth already set. Only the number of leaves per depth is kept for later;
    // depths past maxBits are counted at maxBits.
    for (int n = root - 1; n >= 0; --n) {
        const int d = depth[parent[n]] + 1;
        depth[n] = uint8_t(std::min(d, 255));
        if (n < used)
            ++perLength[std::min(d, maxBits)];
    }
    // Clamping made the code over-full; each step turns a leaf above the limit into an inner node holding
    // itself and one leaf taken from the deepest level, which removes one unit of the excess.
    uint32_t kraft = 0;
    // The sum counts code space in units of one maxBits-long code; a complete code adds up to
    // exactly 1 << maxBits.
    for (int len = 1; len <= maxBits; ++len)
        kraft += uint32_t(perLength[len]) << (maxBits - len);
    // With maxBits 2 and tree depths 1, 2, 3, 3 the clamped counts are one of length 1 and three
    // of length 2, a sum of 5 against 4. One step makes it four codes of length 2. A shorter leaf
    // is always there to find, because the symbols at maxBits alone are too few to overfill the
    // code.
    while (kraft > (1u << maxBits)) {
        --perLength[maxBits];
        int len = maxBits - 1;
        while (perLength[len] == 0)
            --len;
        --perLength[len];
        perLength[len + 1] += 2;
        --kraft;
    }
    // The rarest symbols take the longest codes.
    int i = 0;
    // order runs from rarest to most frequent, so handing out the longest lengths first gives the
    // frequent symbols the short codes. The counts add up to used, which bounds i.
    for (int len = maxBits; len >= 1; --len)
        for (int k = 0; k < perLength[len]; ++k)
            lengths[order[i++]] = uint8_t(len);
}

inline uint64_t Load64(const BYTE* p)
{
    // memcpy allows a read from any address; a cast pointer would break alignment and aliasing
    // rules.
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline uint16_t Load16(const BYTE* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline uint32_t MatchLength(const BYTE* a, const BYTE* b, uint32_t maxLength)
{
    uint32_t n = 0;
    while (n + 8 <= maxLength) {
        // The lowest set bit of the XOR lies in the first differing byte, given little-endian
        // loads. If three bytes agree, 24 to 31 zero bits come first and the shift by 3 yields 3.
        // Eight bytes are loaded only while they fit in maxLength, so nothing past the input is
        // read.
        const uint64_t x = Load64(a + n) ^ Load64(b + n);
        if (x)
            return n + uint32_t(__builtin_ctzll(x) >> 3);
        n += 8;
    }
    while (n < maxLength && a[n] == b[n])
        ++n;
    return n;
}

// The code-length code's run-length form of the concatenated literal/length and distance lengths.
struct LengthRuns {
    // Each entry stands for at least one length, so there can never be more entries than lengths.
    uint8_t symbol[kLiteralLengthCodes + kDistanceCodes];
    uint8_t extra[kLiteralLengthCodes + kDistanceCodes];
    int count = 0;

    void Build(const uint8_t* lengths, int total)
    {
        count = 0;
        for (int i = 0; i < total;) {
            const uint8_t value = lengths[i];
            int run = 1;
            while (i + run < total && lengths[i + run] == value)
                ++run;
            i += run;
            if (value == 0) {
                // Symbol 18 covers 11 to 138 zeros and symbol 17 covers 3 to 10. A run of 140
                // becomes one 18 with extra 127, then two plain zeros from the loop at the end.
                while (run >= 11) {
                    const int n = std::min(run, 138);
                    Add(18, uint8_t(n - 11));
                    run -= n;
                }
                if (run >= 3) {
                    Add(17, uint8_t(run - 3));
                    run = 0;
                }
            } else {
                // Symbol 16 repeats the length before it 3 to 6 times, so the value itself must go
                // first. Nine 8s become 8, a 16 with extra 3 for six more, then two plain 8s.
                Add(value, 0);
                --run;
                while (run >= 3) {
                    const int n = std::min(run, 6);
                    Add(16, uint8_t(n - 3));
                    run -= n;
                }
            }
            while (run-- > 0)
                Add(value, 0);
        }
    }
    void Add(uint8_t s, uint8_t e)
    {
        symbol[count] = s;
        extra[count] = e;
        ++count;
    }
};

// Widths of the extra values that LengthRuns stores for symbols 16, 17 and 18; the others carry
// none.
constexpr uint8_t kRunExtraBits[kCodeLengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};

// Serves a single Run: positions, block state and output carry on from their initial values and
// are not rewound. The source is borrowed and must outlive the call.
class Encoder {
public:
    // m_level is declared before m_config, so it is already clamped when it indexes the table.
    // Swapping the two fields would read an unset level.
    Encoder(const BYTE* source, uint32_t length, int level)
        : m_src(source), m_length(length), m_level(std::clamp(level, 1, 9)), m_config(g_DeflateConfig[m_level - 1]),
          m_tables(Tables())
    {
    }

    bool Run(DeflateStream& out)
    {
        m_head.reset(new (std::nothrow) uint32_t[kHashSize]);
        m_prev.reset(new (std::nothrow) uint16_t[kWindowSize]);
        m_symbolLength.reset(new (std::nothrow) uint8_t[kMaxSymbols]);
        m_symbolDistance.reset(new (std::nothrow) uint16_t[kMaxSymbols]);
        // The first reservation is only a starting guess; FlushBlock reserves what each block
        // needs before writing it.
        if (!m_head || !m_prev || !m_symbolLength || !m_symbolDistance || !Reserve(m_length / 2 + 4096))
            return false;
        // Only the heads need clearing. Insert writes a position's m_prev slot before any chain
        // can lead there.
        std::memset(m_head.get(), 0, kHashSize * sizeof(uint32_t));
        // The frequency arrays have no initializers, so this has to run before the first tally.
        ResetBlock();
        const bool ok = m_level <= 3 ? RunGreedy() : RunLazy();
        // A final block is written even when no symbols are waiting, because the stream needs one
        // marked last. Empty input becomes a fixed block of 3 header bits and a 7-bit end code,
        // two bytes in all.
        if (!ok || !FlushBlock(true))
            return false;
        AlignToByte();
        out.bytes = std::move(m_out);
        out.size = m_outSize;
        return true;
    }

private:
    // Reads three bytes, so pos + 3 must not exceed m_length; each caller checks or clamps for
    // that.
    uint32_t Hash(uint32_t pos) const
    {
        const uint32_t v = m_src[pos] | uint32_t(m_src[pos + 1]) << 8 | uint32_t(m_src[pos + 2]) << 16;
        return (v * 2654435761u) >> (32 - kHashBits);
    }
    // Links pos into its hash chain; returns the chain's previous head (position + 1, 0 for none).
    uint32_t Insert(uint32_t pos)
    {
        const uint32_t h = Hash(pos);
        const uint32_t old = m_head[h];
        // With the last head at position 100 (stored as 101) and pos 150, back is 50. Positions
        // must be inserted in rising order, or this unsigned difference would wrap.
        const uint32_t back = old ? pos + 1 - old : 0;
        m_prev[pos & kWindowMask] = uint16_t(back <= kMaxDistance ? back : 0);
        m_head[h] = pos + 1;
        // The old head may lie out of reach even when the stored link was cut to 0; LongestMatch
        // checks it against its own limit.
        return old;
    }

    // The longest match at pos longer than prevLength along the chain from candidate (position + 1);
    // 0 when there is none.
    uint32_t LongestMatch(uint32_t pos, uint32_t prevLength, uint32_t candidate, uint32_t* distance) const
    {
        const uint32_t maxLength = std::min<uint32_t>(kMaxMatch, m_length - pos);
        if (prevLength >= maxLength)
            return 0;
        uint32_t chain = m_config.chainLimit;
        if (prevLength >= m_config.goodLength)
            chain >>= 2;
        // Capped at maxLength, so a match that runs to the end of the input also stops the search.
        const uint32_t nice = std::min<uint32_t>(m_config.niceLength, maxLength);
        // Candidates are positions plus one. At pos 40000 the limit is 7494, and the lowest
        // candidate accepted, 7495, is position 7494 at distance 32506, exactly kMaxDistance.
        // Early in the input the limit is 0, which also ends the loop for an empty chain.
        const uint32_t limit = pos > kMaxDistance ? pos - kMaxDistance : 0;
        const BYTE* scan = m_src + pos;
        // prevLength must be at least 1 for the load at best - 1; both callers pass 2 or more, so
        // whatever is found is at least kMinMatch long.
        uint32_t best = prevLength, found = 0;
        // The two bytes that end the best match so far and the two that start every match.
        uint16_t scanEnd = Load16(scan + best - 1);
        const uint16_t scanStart = Load16(scan);
        while (candidate > limit) {
            const BYTE* match = m_src + candidate - 1;
            // A longer match must agree at offsets best - 1 and best, so this cheap test rejects
            // most candidates, hash collisions included, before the full comparison.
            if (Load16(match + best - 1) == scanEnd && Load16(match) == scanStart) {
                const uint32_t n = MatchLength(scan, match, maxLength);
                if (n > best) {
                    best = found = n;
                    // At the full length there is no byte after the match to load, hence the cap;
                    // the search ends right after in that case.
                    scanEnd = Load16(scan + std::min(best, maxLength - 1) - 1);
                    *distance = uint32_t(scan - match);
                    if (n >= nice)
                        break;
                }
            }
            if (--chain == 0)
                break;
            // The slot still belongs to this candidate: it is less than one window behind pos, so
            // no later position has reused it.
            const uint32_t back = m_prev[(candidate - 1) & kWindowMask];
            if (back == 0)
                break;
            candidate -= back;
        }
        return found;
    }

    bool RunGreedy()
    {
        uint32_t pos = 0;
        while (pos < m_length) {
            uint32_t length = 0, distance = 0;
            // The last two bytes of the input cannot start a match or be hashed, so they go out as
            // literals unless an earlier match covers them.
            if (pos + kMinMatch <= m_length) {
                const uint32_t candidate = Insert(pos);
                if (candidate)
                    length = LongestMatch(pos, kMinMatch - 1, candidate, &distance);
            }
            bool full;
            if (length >= uint32_t(kMinMatch)) {
                full = TallyMatch(length, distance);
                // Longer matches leave their inner positions out of the chains, which saves time
                // but hides those positions from later searches.
                if (length <= m_config.lazyLimit) {
                    // Keeps every hash within the input. With 100 bytes and a match of 10 at 90,
                    // positions 91 to 97 go in, and 97 hashes the last three bytes.
                    const uint32_t end = std::min(pos + length, m_length - (kMinMatch - 1));
                    for (uint32_t p = pos + 1; p < end; ++p)
                        Insert(p);
                }
                pos += length;
            } else {
                full = TallyLiteral(m_src[pos]);
                ++pos;
            }
            if (full && !FlushBlock(false))
                return false;
        }
        return true;
    }

    // Holds each match back for one byte to see whether the next position does better. Say
    // position 10 matches 5 bytes and position 11 matches 7: byte 10 goes out as a literal and the
    // 7 is held. If position 12 finds nothing longer, the 7 is emitted and pos moves to 12 - 1 + 7
    // = 18.
    bool RunLazy()
    {
        uint32_t pos = 0;
        uint32_t prevLength = kMinMatch - 1, prevDistance = 0;
        bool pending = false;  // the byte before pos is not yet emitted
        while (pos < m_length) {
            uint32_t length = kMinMatch - 1, distance = 0;
            if (pos + kMinMatch <= m_length) {
                const uint32_t candidate = Insert(pos);
                // The position is inserted even when the search is skipped, so later matches can
                // still find it. A skipped search leaves length at 2, and the held match goes out.
                if (candidate && prevLength < m_config.lazyLimit) {
                    const uint32_t n = LongestMatch(pos, prevLength, candidate, &distance);
                    if (n && !(n == uint32_t(kMinMatch) && distance > kTooFar))
                        length = n;
                }
            }
            bool full = false;
            if (prevLength >= uint32_t(kMinMatch) && length <= prevLength) {
                // The match that started one byte back is at least as good: emit it.
                full = TallyMatch(prevLength, prevDistance);
                const uint32_t end = pos - 1 + prevLength;
                const uint32_t lastHashed = std::min(end, m_length - (kMinMatch - 1));
                // Starts at pos + 1 because pos itself was inserted at the top of this turn;
                // inserting it twice would link it to itself.
                for (uint32_t p = pos + 1; p < lastHashed; ++p)
                    Insert(p);
                pos = end;
                pending = false;
                prevLength = kMinMatch - 1;
            } else {
                if (pending)
                    full = TallyLiteral(m_src[pos - 1]);
                pending = true;
                prevLength = length;
                prevDistance = distance;
                ++pos;
            }
            if (full && !FlushBlock(false))
                return false;
        }
        // Only a literal can be left over. A held match covers at least three bytes, so the loop
        // would have taken another turn and emitted it.
        if (pending && TallyLiteral(m_src[pos - 1]) && !FlushBlock(false))
            return false;
        return true;
    }

    // Each tally says whether the block should end here.
    bool TallyLiteral(BYTE c)
    {
        m_symbolLength[m_symbols] = c;
        // Real distances start at 1, so 0 is free to mark a literal for WriteSymbols.
        m_symbolDistance[m_symbols] = 0;
        ++m_literalFreq[c];
        ++m_blockBytes;
        return EndsBlock();
    }
    bool TallyMatch(uint32_t length, uint32_t distance)
    {
        // Lengths 3 to 258 map to 0 to 255 and just fit the byte.
        m_symbolLength[m_symbols] = uint8_t(length - kMinMatch);
        m_symbolDistance[m_symbols] = uint16_t(distance);
        ++m_literalFreq[257 + m_tables.lengthSymbol[length - kMinMatch]];
        ++m_distanceFreq[DistanceSymbol(m_tables, distance)];
        m_blockBytes += length;
        ++m_matches;
        return EndsBlock();
    }
    bool EndsBlock()
    {
        ++m_symbols;
        if (m_symbols == kMaxSymbols)
            return true;
        // From level 3 on, a block that codes its input very well with few matches ends early, so that
        // the next part of the input gets codes of its own.
        if (m_level >= 3 && (m_symbols & 0xFFF) == 0) {
            uint64_t bits = uint64_t(m_symbols) * 8;
            for (int d = 0; d < kDistanceCodesUsed; ++d)
                bits += uint64_t(m_distanceFreq[d]) * (5 + kDistanceExtra[d]);
            if (m_matches < m_symbols / 2 && (bits >> 3) < m_blockBytes / 2)
                return true;
        }
        return false;
    }

    void ResetBlock()
    {
        std::memset(m_literalFreq, 0, sizeof m_literalFreq);
        std::memset(m_distanceFreq, 0, sizeof m_distanceFreq);
        m_symbols = 0;
        m_matches = 0;
        // The start has to advance before the byte count is cleared; together they mark which
        // source bytes the next block covers.
        m_blockStart += m_blockBytes;
        m_blockBytes = 0;
    }

    // Bits of the block's symbols under the given code lengths, extra bits included.
    uint64_t SymbolBits(const uint8_t* literalLengths, const uint8_t* distanceLengths) const
    {
        uint64_t bits = 0;
        for (int s = 0; s < kLiteralCodesUsed; ++s)
            bits += uint64_t(m_literalFreq[s]) * (literalLengths[s] + (s > 256 ? kLengthExtra[s - 257] : 0));
        for (int d = 0; d < kDistanceCodesUsed; ++d)
            bits += uint64_t(m_distanceFreq[d]) * (distanceLengths[d] + kDistanceExtra[d]);
        return bits;
    }

    bool FlushBlock(bool last)
    {
        // Set before the lengths are built, so the end marker gets a code and both size estimates
        // include it.
        m_literalFreq[kEndOfBlock] = 1;
        uint8_t literalLengths[kLiteralLengthCodes] = {};
        uint8_t distanceLengths[kDistanceCodes] = {};
        BuildLengths(m_literalFreq, kLiteralCodesUsed, kMaxCodeBits, literalLengths);
        BuildLengths(m_distanceFreq, kDistanceCodesUsed, kMaxCodeBits, distanceLengths);

        // Trailing unused lengths need not be sent. The floors of 257 and 1 are the smallest
        // counts the header fields can express.
        int literalCount = kLiteralCodesUsed;
        while (literalCount > 257 && literalLengths[literalCount - 1] == 0)
            --literalCount;
        int distanceCount = kDistanceCodesUsed;
        while (distanceCount > 1 && distanceLengths[distanceCount - 1] == 0)
            --distanceCount;
        uint8_t all[kLiteralLengthCodes + kDistanceCodes];
        std::memcpy(all, literalLengths, size_t(literalCount));
        std::memcpy(all + literalCount, distanceLengths, size_t(distanceCount));
        LengthRuns runs;
        runs.Build(all, literalCount + distanceCount);
        uint32_t runFreq[kCodeLengthCodes] = {};
        for (int i = 0; i < runs.count; ++i)
            ++runFreq[runs.symbol[i]];
        // These lengths are sent in 3 bits each, hence the limit of 7.
        uint8_t runLengths[kCodeLengthCodes];
        BuildLengths(runFreq, kCodeLengthCodes, kMaxCodeLengthBits, runLengths);
        int runCodeCount = kCodeLengthCodes;
        while (runCodeCount > 4 && runLengths[kCodeLengthOrder[runCodeCount - 1]] == 0)
            --runCodeCount;

        // Block header, the three count fields, 3 bits per code-length code, then the symbols; the
        // loop below adds the run-length coded lengths.
        uint64_t dynamicBits = 3 + 5 + 5 + 4 + 3 * uint64_t(runCodeCount) + SymbolBits(literalLengths, distanceLengths);
        for (int s = 0; s < kCodeLengthCodes; ++s)
            dynamicBits += uint64_t(runFreq[s]) * (runLengths[s] + kRunExtraBits[s]);
        const uint64_t fixedBits = 3 + SymbolBits(m_tables.fixedLiteralLength, m_tables.fixedDistanceLength);
        const uint64_t codedBytes = (std::min(dynamicBits, fixedBits) + 7) >> 3;
        // Rounds up, with at least one chunk for an empty block: 70000 bytes need two, of 65535
        // and 4465.
        const uint64_t storedChunks = std::max<uint64_t>(1, (m_blockBytes + kStoredBlockMax - 1) / kStoredBlockMax);
        // Each stored chunk costs its header bits, at most a byte of padding, LEN and NLEN.
        if (m_blockBytes + 4 * storedChunks <= codedBytes) {
            // Neither writer checks capacity, so it must be secured here. The 16 spare bytes also
            // cover up to 31 bits still waiting from the block before.
            if (!Reserve(m_blockBytes + 5 * storedChunks + 16))
                return false;
            WriteStored(last, storedChunks);
        } else {
            if (!Reserve(codedBytes + 16))
                return false;
            if (fixedBits <= dynamicBits) {
                PutBits(uint32_t(last) | 1u << 1, 3);
                WriteSymbols(m_tables.fixedLiteralCode, m_tables.fixedLiteralLength, m_tables.fixedDistanceCode,
                             m_tables.fixedDistanceLength);
            } else {
                PutBits(uint32_t(last) | 2u << 1, 3);
                PutBits(uint32_t(literalCount - 257), 5);
                PutBits(uint32_t(distanceCount - 1), 5);
                PutBits(uint32_t(runCodeCount - 4), 4);
                for (int i = 0; i < runCodeCount; ++i)
                    PutBits(runLengths[kCodeLengthOrder[i]], 3);
                uint16_t runCodes[kCodeLengthCodes];
                AssignCodes(runLengths, kCodeLengthCodes, runCodes);
                for (int i = 0; i < runs.count; ++i) {
                    const int s = runs.symbol[i];
                    // Code and extra bits go out in one call: the code is already reversed and
                    // sits in the low bits, the extra value directly above it.
                    PutBits(runCodes[s] | uint32_t(runs.extra[i]) << runLengths[s], runLengths[s] + kRunExtraBits[s]);
                }
                uint16_t literalCodes[kLiteralLengthCodes];
                uint16_t distanceCodes[kDistanceCodes];
                AssignCodes(literalLengths, kLiteralCodesUsed, literalCodes);
                AssignCodes(distanceLengths, kDistanceCodesUsed, distanceCodes);
                WriteSymbols(literalCodes, literalLengths, distanceCodes, distanceLengths);
            }
        }
        // Must come after writing, which still reads the symbol count and the block's place in the
        // source.
        ResetBlock();
        return true;
    }

    void WriteSymbols(const uint16_t* literalCodes, const uint8_t* literalLengths, const uint16_t* distanceCodes,
                      const uint8_t* distanceLengths)
    {
        for (uint32_t i = 0; i < m_symbols; ++i) {
            const uint32_t distance = m_symbolDistance[i];
            const uint32_t value = m_symbolLength[i];
            if (distance == 0) {
                PutBits(literalCodes[value], literalLengths[value]);
                continue;
            }
            const int code = m_tables.lengthSymbol[value];
            const int s = 257 + code;
            // Length 20 has symbol 269, whose base is 19, so 1 goes into its two extra bits above
            // the code. The distance below works alike: 300 is symbol 16 with 43 in seven bits. At
            // most 15 + 13 bits are combined, which fits 32.
            PutBits(literalCodes[s] | (value + kMinMatch - kLengthBase[code]) << literalLengths[s],
                    literalLengths[s] + kLengthExtra[code]);
            const int d = DistanceSymbol(m_tables, distance);
            PutBits(distanceCodes[d] | (distance - kDistanceBase[d]) << distanceLengths[d], distanceLengths[d] + kDistanceExtra[d]);
        }
        PutBits(literalCodes[kEndOfBlock], literalLengths[kEndOfBlock]);
    }

    void WriteStored(bool last, uint64_t chunks)
    {
        const BYTE* from = m_src + m_blockStart;
        uint32_t left = m_blockBytes;
        for (uint64_t c = 0; c < chunks; ++c) {
            const uint32_t n = std::min<uint32_t>(left, kStoredBlockMax);
            // Block type 0; only the final chunk of the final block carries the last flag.
            PutBits(uint32_t(last && c + 1 == chunks), 3);
            // Empties the bit buffer as well, so the bytes written directly below cannot overtake
            // bits still waiting.
            AlignToByte();
            m_out[m_outSize++] = BYTE(n);
            m_out[m_outSize++] = BYTE(n >> 8);
            // The length is repeated as its complement: 5 goes out as 05 00 FA FF.
            m_out[m_outSize++] = BYTE(~n);
            m_out[m_outSize++] = BYTE(~n >> 8);
            std::memcpy(m_out.get() + m_outSize, from, n);
            m_outSize += n;
            from += n;
            left -= n;
        }
    }

    // Bits go out least significant first; whole 32-bit words are stored as they fill.
    void PutBits(uint32_t value, unsigned count)
    {
        // Fewer than 32 bits wait between calls, so up to 32 more fit. value must have no bits set
        // at or above count, or they would corrupt whatever follows.
        m_bits |= uint64_t(value) << m_bitCount;
        m_bitCount += count;
        if (m_bitCount >= 32) {
            const uint32_t word = uint32_t(m_bits);
            std::memcpy(m_out.get() + m_outSize, &word, 4);
            m_outSize += 4;
            m_bits >>= 32;
            m_bitCount -= 32;
        }
    }
    void AlignToByte()
    {
        // Writes up to four bytes and pads the last with zero bits; ten waiting bits become two
        // bytes, and an empty buffer writes nothing.
        while (m_bitCount > 0) {
            m_out[m_outSize++] = BYTE(m_bits);
            m_bits >>= 8;
            m_bitCount = m_bitCount > 8 ? m_bitCount - 8 : 0;
        }
        m_bits = 0;
    }

    // Makes room for `more` bytes past the output written so far.
    bool Reserve(uint64_t more)
    {
        const uint64_t needed = m_outSize + more;
        if (needed <= m_capacity)
            return true;
        // At least doubling keeps the total copying in proportion to the output, however many
        // blocks ask for room.
        const uint64_t capacity = std::max(needed, m_capacity * 2);
        if (capacity > SIZE_MAX)
            return false;
        // The old buffer is let go only once the new one is in hand, so a failure leaves the
        // output intact.
        std::unique_ptr<BYTE[]> grown(new (std::nothrow) BYTE[size_t(capacity)]);
        if (!grown)
            return false;
        if (m_outSize)
            std::memcpy(grown.get(), m_out.get(), m_outSize);
        m_out = std::move(grown);
        m_capacity = capacity;
        return true;
    }

    const BYTE* m_src;
    uint32_t m_length;
    int m_level;
    DeflateConfig m_config;
    const CodeTables& m_tables;

    std::unique_ptr<uint32_t[]> m_head;  // per hash: latest position + 1, 0 for none
    // Per window slot: how far back the chain's previous position lies, 0 for none or out of reach;
    // 16 bits keep the chains' memory small and hot.
    std::unique_ptr<uint16_t[]> m_prev;

    std::unique_ptr<uint8_t[]> m_symbolLength;     // literal byte, or match length - 3
    std::unique_ptr<uint16_t[]> m_symbolDistance;  // 0 for a literal
    uint32_t m_symbols = 0;
    uint32_t m_matches = 0;
    uint32_t m_literalFreq[kLiteralCodesUsed];
    uint32_t m_distanceFreq[kDistanceCodesUsed];
    uint32_t m_blockStart = 0;
    uint32_t m_blockBytes = 0;

    std::unique_ptr<BYTE[]> m_out;
    uint64_t m_capacity = 0;
    size_t m_outSize = 0;
    uint64_t m_bits = 0;
    unsigned m_bitCount = 0;
};

}  // namespace

bool DeflateRaw(const BYTE* source, size_t length, int level, DeflateStream& out)
{
    // The length stays below UINT32_MAX because chain heads store position + 1 in 32 bits.
    if ((!source && length) || length >= UINT32_MAX)
        return false;
    Encoder encoder(source, uint32_t(length), level);
    return encoder.Run(out);
}

DWORD DeflateBuffer(const BYTE* source, DWORD sourceLength, BYTE** output, int level)
{
    // Recorded before the arguments are checked and without clamping, so a call that returns 0
    // changes it too.
    g_DeflateLevel = level;
    if (!source || !sourceLength || !output)
        return 0;
    DeflateStream stream;
    if (!DeflateRaw(source, sourceLength, level, stream))
        return 0;
    const BYTE* bytes = stream.bytes.get();
    size_t size = stream.size;
    if (size >= sourceLength) {
        bytes = source;
        size = sourceLength;
    }
    BYTE* result = new (std::nothrow) BYTE[size];
    if (!result)
        return 0;
    std::memcpy(result, bytes, size);
    // Deleted only after the result has been filled, so source may lie in the old buffer. *output
    // must be null or come from new[].
    delete[] *output;
    *output = result;
    // The size is at most sourceLength by now, so the cast loses nothing.
    return DWORD(size);
}
