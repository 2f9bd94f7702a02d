/*
 * Manages one C-heap buffer per Blob: Assign and Adopt free the old buffer before setting a new
 * one, and the destructor frees the last.
 */
#include "core/Blob.h"

#include <cstdlib>
#include <cstring>
#include <new>

Blob::~Blob() { std::free(data); }

bool Blob::Assign(DWORD newSize, const void* source)
{
    // source must not point into the old data, which is gone before the copy is made.
    std::free(data);
    data = nullptr;
    size = 0;
    if (newSize == 0)
        return true;
    data = static_cast<BYTE*>(std::malloc(newSize));
    if (!data)
        return false;
    if (source)
        std::memcpy(data, source, newSize);
    size = newSize;
    return true;
}

void Blob::Adopt(DWORD newSize, BYTE* buffer)
{
    std::free(data);
    data = buffer;
    size = newSize;
}

Blob* Blob::WithTerminator(DWORD size)
{
    BYTE* bytes = static_cast<BYTE*>(std::malloc(size_t(size) + 1));
    if (!bytes)
        return nullptr;
    bytes[size] = 0;
    Blob* blob = new (std::nothrow) Blob;
    if (!blob) {
        std::free(bytes);
        return nullptr;
    }
    blob->Adopt(size, bytes);
    return blob;
}
