// The decoder on arbitrary bytes: it must never read or write out of bounds, and whatever it accepts must
// survive our encoder and decode back to the same bytes. The bytes themselves also go through the
// encoder at a level they choose and must come back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Deflate.h"
#include "core/Inflate.h"

namespace {

// Encodes the bytes at level and aborts unless they decode back exactly.
void ExpectRoundTrip(const BYTE* bytes, size_t size, int level)
{
    static std::vector<BYTE> again(1 << 18);
    DeflateStream stream;
    if (!DeflateRaw(bytes, size, level, stream))
        std::abort();
    size_t back = 0;
    if (InflateRaw(stream.bytes.get(), stream.size, again.data(), again.size(), &back) != InflateResult::Ok ||
        back != size || (size && std::memcmp(bytes, again.data(), size) != 0))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<BYTE> out(1 << 18);
    if (size > 0 && size <= out.size())
        ExpectRoundTrip(data, size, 1 + data[0] % 9);
    size_t produced = 0;
    if (InflateRaw(data, size, out.data(), out.size(), &produced) == InflateResult::Ok)
        ExpectRoundTrip(out.data(), produced, 6);
    return 0;
}
