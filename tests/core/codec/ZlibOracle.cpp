/*
 * Wraps one-shot raw deflate and inflate: each call sets up its own z_stream, runs it once with
 * Z_FINISH over buffers sized beforehand, and hands failure back as an empty result.
 */
#include "tests/core/codec/ZlibOracle.h"

#include <zlib.h>

std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t>& input, int level, int strategy)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
        return {};
    std::vector<uint8_t> out(deflateBound(&z, uLong(input.size())) + 16);
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = uInt(input.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int r = deflate(&z, Z_FINISH);
    out.resize(r == Z_STREAM_END ? z.total_out : 0);
    deflateEnd(&z);
    return out;
}

std::optional<std::vector<uint8_t>> ZlibInflate(const uint8_t* stream, size_t size, size_t expectedSize)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return std::nullopt;
    // The spare byte lets a stream that inflates past expectedSize show it: total_out then differs
    // and the result is refused.
    std::vector<uint8_t> out(expectedSize + 1);
    z.next_in = const_cast<Bytef*>(stream);
    z.avail_in = uInt(size);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int r = inflate(&z, Z_FINISH);
    const size_t produced = z.total_out;
    inflateEnd(&z);
    if (r != Z_STREAM_END || produced != expectedSize)
        return std::nullopt;
    out.resize(produced);
    return out;
}
