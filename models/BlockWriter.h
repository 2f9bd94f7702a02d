// Writes the fields of a model block to a stream and keeps the first failure, so a writer can write a
// run of fields and test once: the mirror of BlockReader.
#pragma once

#include "core/DataStream.h"

#include <cstdint>
#include <cstring>

class BlockWriter {
public:
    explicit BlockWriter(DataStream& stream) : stream_(stream) {}

    // Little-endian values, as they lie in memory.
    template <typename T>
    bool Value(const T& value)
    {
        return Bytes(&value, sizeof value);
    }
    bool Bytes(const void* bytes, uint64_t size)
    {
        if (ok_ && (size > UINT32_MAX || (size && !stream_.Write(bytes, DWORD(size)))))
            ok_ = false;
        return ok_;
    }
    // A uint8 length and the text's bytes without a NUL; false for a text over 255 bytes.
    bool ShortText(const char* text)
    {
        const size_t length = text ? std::strlen(text) : 0;
        if (length > 255)
            ok_ = false;
        return Value(uint8_t(length)) && Bytes(text, length);
    }
    bool Ok() const { return ok_; }

private:
    DataStream& stream_;
    bool ok_ = true;
};
