#include "models/BlockReader.h"

#include <cstring>

uint64_t BlockReader::Remaining() const
{
    const long position = stream_.Tell();
    const uint64_t size = stream_.Size();
    return position >= 0 && uint64_t(position) <= size ? size - uint64_t(position) : 0;
}

bool BlockReader::Bytes(void* buffer, uint64_t size)
{
    if (!ok_ || size > Remaining() || size > UINT32_MAX)
        return Fail();
    if (size && stream_.Read(buffer, DWORD(size)) != int(size))
        return Fail();
    return true;
}

bool BlockReader::ShortText(char* text, uint64_t capacity)
{
    uint8_t length = 0;
    if (!Value(length) || length >= capacity)
        return Fail();
    if (!Bytes(text, length))
        return false;
    text[length] = '\0';
    return true;
}

bool BlockReader::Fits(uint64_t count, uint64_t size)
{
    // Both factors are below 2^32, so the product cannot wrap.
    if (!ok_ || count > UINT32_MAX || size > UINT32_MAX || count * size > Remaining())
        return Fail();
    return true;
}
