// Reads the fields of a model block from a stream and keeps the first failure, so a reader can read a
// run of fields and test once. Counts read from a block are checked with Fits against what the
// stream still holds before anything is allocated for them.
#pragma once

#include "core/DataStream.h"

#include <cstdint>

class BlockReader {
public:
    explicit BlockReader(DataStream& stream) : stream_(stream) {}

    // Little-endian values (the hosts are little-endian, as the files are).
    template <typename T>
    bool Value(T& value)
    {
        return Bytes(&value, sizeof value);
    }
    bool Bytes(void* buffer, uint64_t size);
    // Reads a uint8 length n and n bytes into a text of at most capacity - 1 bytes, cut at the first
    // NUL and terminated; false for a length that does not fit.
    bool ShortText(char* text, uint64_t capacity);
    // Whether count items of size bytes each can still be in the stream.
    bool Fits(uint64_t count, uint64_t size);
    uint64_t Remaining() const;
    // Marks the block broken (an inconsistency the reader found itself).
    bool Fail()
    {
        ok_ = false;
        return false;
    }
    bool Ok() const { return ok_; }
    DataStream& Stream() { return stream_; }

private:
    DataStream& stream_;
    bool ok_ = true;
};
