/*
 * Appends the raw bytes of values to one growing vector; ToBlob copies them out and leaves the
 * writer's contents in place.
 */
#include "core/ByteWriter.h"

#include "core/Blob.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the records are stored little-endian as they lie");

void ByteWriter::Bytes(const void* bytes, size_t count)
{
    const auto* first = static_cast<const uint8_t*>(bytes);
    bytes_.insert(bytes_.end(), first, first + count);
}

void ByteWriter::Zeros(size_t count) { bytes_.resize(bytes_.size() + count, 0); }

void ByteWriter::PatchU32(size_t at, uint32_t value)
{
    // Testing at first keeps the subtraction from wrapping: with 5 bytes held, at 1 is patched and
    // at 2 is ignored.
    if (at <= bytes_.size() && bytes_.size() - at >= 4)
        std::memcpy(bytes_.data() + at, &value, 4);
}

Blob* ByteWriter::ToBlob() const
{
    if (bytes_.size() >= UINT32_MAX)
        return nullptr;
    Blob* blob = Blob::WithTerminator(DWORD(bytes_.size()));
    if (blob && !bytes_.empty())
        std::memcpy(blob->data, bytes_.data(), bytes_.size());
    return blob;
}
