#include "core/Inflate.h"

#include <cstdint>
#include <cstring>

#include "core/DeflateFormat.h"

using namespace deflate_format;

namespace {

// A decoding table entry: bits 0-3 the code bits to consume, bits 4-7 the extra bits that follow (or a
// subtable's index bits), bits 8-11 the kind, bits 16-31 the value (literal, base length, base distance,
// code-length symbol, or a subtable's offset).
constexpr uint32_t kLiteral = 0x100;
constexpr uint32_t kEnd = 0x200;
constexpr uint32_t kSubtable = 0x400;
constexpr uint32_t kInvalid = 0x800;

constexpr int kLiteralBits = 11;
constexpr int kDistanceBits = 8;
constexpr int kCodeLengthBits = 7;
// A subtable hangs off each primary slot that long codes share, so there are at most as many subtables as
// long codes, each of at most 2^(15 - primary bits) entries.
constexpr int kLiteralTableSize = (1 << kLiteralBits) + kLiteralLengthCodes * (1 << (kMaxCodeBits - kLiteralBits));
constexpr int kDistanceTableSize = (1 << kDistanceBits) + kDistanceCodes * (1 << (kMaxCodeBits - kDistanceBits));

constexpr uint32_t Entry(uint32_t value, uint32_t flags, uint32_t extra) { return value << 16 | flags | extra << 4; }

struct Payloads {
    uint32_t literal[kLiteralLengthCodes];
    uint32_t distance[kDistanceCodes];
    uint32_t codeLength[kCodeLengthCodes];
};

constexpr Payloads MakePayloads()
{
    Payloads p{};
    for (int s = 0; s < 256; ++s)
        p.literal[s] = Entry(s, kLiteral, 0);
    p.literal[kEndOfBlock] = kEnd;
    for (int s = 257; s < 286; ++s)
        p.literal[s] = Entry(kLengthBase[s - 257], 0, kLengthExtra[s - 257]);
    p.literal[286] = p.literal[287] = kInvalid;
    for (int s = 0; s < 30; ++s)
        p.distance[s] = Entry(kDistanceBase[s], 0, kDistanceExtra[s]);
    p.distance[30] = p.distance[31] = kInvalid;
    for (int s = 0; s < kCodeLengthCodes; ++s)
        p.codeLength[s] = Entry(s, 0, 0);
    return p;
}
constexpr Payloads kPayloads = MakePayloads();

// Builds the lookup table of a canonical code from its code lengths. An over-subscribed set fails; so does
// an incomplete one, except a lone one-bit code where allowLone says so (RFC 1951 allows one distance code,
// and a literal/length set of end-of-block only). A set without codes gives a table of invalid entries.
bool BuildTable(const uint8_t* lengths, int count, const uint32_t* payload, uint32_t* table, int tableBits, bool allowLone)
{
    int perLength[kMaxCodeBits + 1] = {};
    for (int s = 0; s < count; ++s)
        ++perLength[lengths[s]];
    int left = 1;
    for (int len = 1; len <= kMaxCodeBits; ++len) {
        left = left * 2 - perLength[len];
        if (left < 0)
            return false;
    }
    const int used = count - perLength[0];
    if (left > 0 && used > 0 && !(allowLone && used == 1 && perLength[1] == 1))
        return false;

    uint32_t next[kMaxCodeBits + 1];
    uint32_t code = 0;
    perLength[0] = 0;
    for (int len = 1; len <= kMaxCodeBits; ++len) {
        code = (code + perLength[len - 1]) << 1;
        next[len] = code;
    }
    uint16_t codes[kLiteralLengthCodes];
    for (int s = 0; s < count; ++s)
        if (lengths[s])
            codes[s] = uint16_t(next[lengths[s]]++);

    // The widest code beyond the primary bits under each primary slot sizes that slot's subtable.
    const int primary = 1 << tableBits;
    uint8_t subBits[1 << kLiteralBits] = {};
    for (int s = 0; s < count; ++s) {
        const int len = lengths[s];
        if (len > tableBits) {
            const uint32_t slot = ReverseBits(codes[s] >> (len - tableBits), tableBits);
            if (len - tableBits > subBits[slot])
                subBits[slot] = uint8_t(len - tableBits);
        }
    }
    uint32_t subOffset[1 << kLiteralBits];
    uint32_t end = primary;
    for (int i = 0; i < primary; ++i) {
        table[i] = kInvalid;
        if (subBits[i]) {
            subOffset[i] = end;
            table[i] = Entry(end, kSubtable, subBits[i]) | uint32_t(tableBits);
            for (uint32_t j = 0; j < (1u << subBits[i]); ++j)
                table[end + j] = kInvalid;
            end += 1u << subBits[i];
        }
    }
    for (int s = 0; s < count; ++s) {
        const int len = lengths[s];
        if (!len)
            continue;
        if (len <= tableBits) {
            const uint32_t entry = payload[s] | uint32_t(len);
            for (uint32_t i = ReverseBits(codes[s], len); i < uint32_t(primary); i += 1u << len)
                table[i] = entry;
        } else {
            const int rest = len - tableBits;
            const uint32_t slot = ReverseBits(codes[s] >> rest, tableBits);
            const uint32_t entry = payload[s] | uint32_t(rest);
            uint32_t* sub = table + subOffset[slot];
            for (uint32_t i = ReverseBits(codes[s] & ((1u << rest) - 1), rest); i < (1u << subBits[slot]); i += 1u << rest)
                sub[i] = entry;
        }
    }
    return true;
}

struct FixedTables {
    uint32_t literal[1 << kLiteralBits];
    uint32_t distance[1 << kDistanceBits];
    FixedTables()
    {
        uint8_t lengths[kLiteralLengthCodes];
        for (int s = 0; s < kLiteralLengthCodes; ++s)
            lengths[s] = FixedLiteralLength(s);
        BuildTable(lengths, kLiteralLengthCodes, kPayloads.literal, literal, kLiteralBits, false);
        for (int s = 0; s < kDistanceCodes; ++s)
            lengths[s] = kFixedDistanceLength;
        BuildTable(lengths, kDistanceCodes, kPayloads.distance, distance, kDistanceBits, false);
    }
};

const FixedTables& Fixed()
{
    static const FixedTables tables;
    return tables;
}

inline uint64_t Load64(const BYTE* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;  // little-endian host
}

// A 64-bit bit buffer over the input, least significant bit first. Past the end of the input it shifts in
// zero bytes and counts them, so the hot path needs no end test; a zero byte that was really consumed
// means the stream was truncated.
struct BitReader {
    const BYTE* in;
    const BYTE* end;
    uint64_t bits = 0;
    unsigned count = 0;
    unsigned overrun = 0;

    // Tops the buffer up to at least 56 bits; false once more zero bytes were shifted in than it can hold.
    bool Refill()
    {
        if (end - in >= 8) [[likely]] {
            bits |= Load64(in) << count;
            in += (63 - count) >> 3;
            count |= 56;
            return true;
        }
        while (count <= 56) {
            if (in < end)
                bits |= uint64_t(*in++) << count;
            else
                ++overrun;
            count += 8;
        }
        return overrun <= 8;
    }
    uint32_t Peek(unsigned n) const { return uint32_t(bits & ((uint64_t(1) << n) - 1)); }
    void Drop(unsigned n)
    {
        bits >>= n;
        count -= n;
    }
    uint32_t Take(unsigned n)
    {
        const uint32_t v = Peek(n);
        Drop(n);
        return v;
    }
    bool ConsumedPastEnd() const { return count < overrun * 8; }
};

// The tables of one dynamic block.
struct DynamicTables {
    uint32_t literal[kLiteralTableSize];
    uint32_t distance[kDistanceTableSize];
};

InflateResult ReadDynamicTables(BitReader& br, DynamicTables& t)
{
    if (!br.Refill())
        return InflateResult::Truncated;
    const int literalCount = int(br.Take(5)) + 257;
    const int distanceCount = int(br.Take(5)) + 1;
    const int codeLengthCount = int(br.Take(4)) + 4;

    uint8_t lengths[kLiteralLengthCodes + kDistanceCodes] = {};
    for (int i = 0; i < codeLengthCount; ++i) {
        if (!br.Refill())
            return InflateResult::Truncated;
        lengths[kCodeLengthOrder[i]] = uint8_t(br.Take(3));
    }
    uint32_t codeLengthTable[1 << kCodeLengthBits];
    if (!BuildTable(lengths, kCodeLengthCodes, kPayloads.codeLength, codeLengthTable, kCodeLengthBits, false))
        return InflateResult::BadData;

    const int total = literalCount + distanceCount;
    for (int i = 0; i < total;) {
        if (!br.Refill())
            return InflateResult::Truncated;
        const uint32_t e = codeLengthTable[br.Peek(kCodeLengthBits)];
        if (e & kInvalid)
            return InflateResult::BadData;
        br.Drop(e & 15);
        const uint32_t symbol = e >> 16;
        if (symbol < 16) {
            lengths[i++] = uint8_t(symbol);
            continue;
        }
        uint8_t value = 0;
        int repeat;
        if (symbol == 16) {
            if (i == 0)
                return InflateResult::BadData;
            value = lengths[i - 1];
            repeat = 3 + int(br.Take(2));
        } else if (symbol == 17) {
            repeat = 3 + int(br.Take(3));
        } else {
            repeat = 11 + int(br.Take(7));
        }
        if (repeat > total - i)
            return InflateResult::BadData;
        std::memset(lengths + i, value, size_t(repeat));
        i += repeat;
    }
    if (lengths[kEndOfBlock] == 0)
        return InflateResult::BadData;
    if (!BuildTable(lengths, literalCount, kPayloads.literal, t.literal, kLiteralBits, true) ||
        !BuildTable(lengths + literalCount, distanceCount, kPayloads.distance, t.distance, kDistanceBits, true))
        return InflateResult::BadData;
    return InflateResult::Ok;
}

// Copies a back-reference of length bytes from distance bytes back; the caller checked both against the
// buffer. A word or two at a time when room allows (the last store may write up to 15 bytes past the
// match, which later output overwrites).
inline BYTE* CopyMatch(BYTE* out, const BYTE* outEnd, uint32_t length, uint32_t distance)
{
    const BYTE* from = out - distance;
    BYTE* const stop = out + length;
    if (size_t(outEnd - out) >= length + 16) {
        if (distance >= 16) {
            do {
                std::memcpy(out, from, 16);
                out += 16;
                from += 16;
            } while (out < stop);
            return stop;
        }
        if (distance >= 8) {
            do {
                std::memcpy(out, from, 8);
                out += 8;
                from += 8;
            } while (out < stop);
            return stop;
        }
        if (distance == 1) {
            std::memset(out, *from, length);
            return stop;
        }
        // A short period: eight bytes of the repeating pattern, stored at steps that keep its phase.
        BYTE pattern[8];
        for (uint32_t i = 0; i < 8; ++i)
            pattern[i] = from[i % distance];
        const uint32_t step = 8 - 8 % distance;
        do {
            std::memcpy(out, pattern, 8);
            out += step;
        } while (out < stop);
        return stop;
    }
    while (out < stop)
        *out++ = *from++;
    return stop;
}

InflateResult DecodeBlock(BitReader& br, const uint32_t* literals, const uint32_t* distances, BYTE* start, BYTE*& out,
                          BYTE* outEnd)
{
    constexpr uint32_t literalMask = (1u << kLiteralBits) - 1;
    constexpr uint32_t distanceMask = (1u << kDistanceBits) - 1;
    for (;;) {
        // One refill covers the longest symbol: 15 + 5 length bits and 15 + 13 distance bits.
        if (!br.Refill())
            return InflateResult::Truncated;
        uint32_t e = literals[br.bits & literalMask];
        if (e & kSubtable) {
            br.Drop(kLiteralBits);
            e = literals[(e >> 16) + br.Peek((e >> 4) & 15)];
        }
        br.Drop(e & 15);
        if (e & kLiteral) {
            if (size_t(outEnd - out) < 3) {
                if (out == outEnd)
                    return InflateResult::OutputFull;
                *out++ = BYTE(e >> 16);
                continue;
            }
            *out++ = BYTE(e >> 16);
            // Two more literals fit in the same refill when their codes sit in the primary table
            // (15 + 11 + 11 bits), and in the output, which has room for three.
            e = literals[br.bits & literalMask];
            if (e & kLiteral) {
                br.Drop(e & 15);
                *out++ = BYTE(e >> 16);
                e = literals[br.bits & literalMask];
                if (e & kLiteral) {
                    br.Drop(e & 15);
                    *out++ = BYTE(e >> 16);
                }
            }
            continue;
        }
        if (e & (kEnd | kInvalid))
            return (e & kInvalid) ? InflateResult::BadData : InflateResult::Ok;
        const uint32_t length = (e >> 16) + br.Take((e >> 4) & 15);

        e = distances[br.bits & distanceMask];
        if (e & kSubtable) {
            br.Drop(kDistanceBits);
            e = distances[(e >> 16) + br.Peek((e >> 4) & 15)];
        }
        if (e & kInvalid)
            return InflateResult::BadData;
        br.Drop(e & 15);
        const uint32_t distance = (e >> 16) + br.Take((e >> 4) & 15);
        if (distance > size_t(out - start))
            return InflateResult::BadData;
        if (length > size_t(outEnd - out))
            return InflateResult::OutputFull;
        out = CopyMatch(out, outEnd, length, distance);
    }
}

InflateResult CopyStored(BitReader& br, BYTE*& out, BYTE* outEnd)
{
    br.Drop(br.count & 7);
    if (!br.Refill())
        return InflateResult::Truncated;
    const uint32_t length = br.Take(16);
    const uint32_t check = br.Take(16);
    if (check != (~length & 0xFFFF))
        return InflateResult::BadData;
    // Hand the whole bytes still in the buffer back to the input and copy straight from it.
    const unsigned buffered = br.count >> 3;
    if (br.overrun > buffered)
        return InflateResult::Truncated;
    br.in -= buffered - br.overrun;
    br.bits = 0;
    br.count = 0;
    br.overrun = 0;
    if (length > size_t(br.end - br.in))
        return InflateResult::Truncated;
    if (length > size_t(outEnd - out))
        return InflateResult::OutputFull;
    std::memcpy(out, br.in, length);
    br.in += length;
    out += length;
    return InflateResult::Ok;
}

}  // namespace

InflateResult InflateRaw(const BYTE* source, size_t sourceLength, BYTE* destination, size_t capacity, size_t* produced)
{
    if (produced)
        *produced = 0;
    if (!source || !sourceLength || !destination || !capacity)
        return InflateResult::BadArgument;
    BitReader br{source, source + sourceLength};
    BYTE* out = destination;
    BYTE* const outEnd = destination + capacity;
    DynamicTables dynamic;
    bool final;
    do {
        if (!br.Refill())
            return InflateResult::Truncated;
        final = br.Take(1);
        const uint32_t type = br.Take(2);
        InflateResult r;
        if (type == 0) {
            r = CopyStored(br, out, outEnd);
        } else if (type == 1) {
            r = DecodeBlock(br, Fixed().literal, Fixed().distance, destination, out, outEnd);
        } else if (type == 2) {
            r = ReadDynamicTables(br, dynamic);
            if (r == InflateResult::Ok)
                r = DecodeBlock(br, dynamic.literal, dynamic.distance, destination, out, outEnd);
        } else {
            r = InflateResult::BadData;
        }
        if (r != InflateResult::Ok)
            return br.ConsumedPastEnd() ? InflateResult::Truncated : r;
    } while (!final);
    if (br.ConsumedPastEnd())
        return InflateResult::Truncated;
    if (produced)
        *produced = size_t(out - destination);
    return InflateResult::Ok;
}

int InflateBuffer(const BYTE* source, DWORD sourceLength, BYTE* destination, DWORD destinationLength)
{
    size_t produced = 0;
    return InflateRaw(source, sourceLength, destination, destinationLength, &produced) == InflateResult::Ok &&
           produced == destinationLength;
}
