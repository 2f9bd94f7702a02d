// Little-endian values collected in memory: what the writers of the system's records produce, handed
// on as a Blob (an archive entry, a nested archive) or written to a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Blob;

class ByteWriter {
public:
    void Bytes(const void* bytes, size_t count);
    void Zeros(size_t count);
    void U8(uint8_t value) { Bytes(&value, 1); }
    void U16(uint16_t value) { Bytes(&value, 2); }
    void U32(uint32_t value) { Bytes(&value, 4); }
    void I32(int32_t value) { Bytes(&value, 4); }
    void F32(float value) { Bytes(&value, 4); }
    void F64(double value) { Bytes(&value, 8); }
    // Overwrites four bytes already written (a length known only later); ignored past the end.
    void PatchU32(size_t at, uint32_t value);

    size_t Size() const { return bytes_.size(); }
    const uint8_t* Data() const { return bytes_.data(); }
    void Clear() { bytes_.clear(); }

    // A new Blob of the bytes with a NUL after them, as stream reads make them; null when memory runs
    // out or the bytes do not fit a Blob's size.
    Blob* ToBlob() const;

private:
    std::vector<uint8_t> bytes_;
};
