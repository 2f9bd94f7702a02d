/*
 * Turns blobs into packed blocks and back, with null for failure. UnpackBlock takes equal sizes to
 * mean plain bytes. PackBytes can return coded bytes of exactly the raw size, and
 * PackWriter::WriteArchive puts the plain bytes in their place before writing.
 */
#include "core/PackedBlock.h"

#include <cstring>
#include <new>

#include "core/Deflate.h"
#include "core/Inflate.h"

Blob* UnpackBlock(const PackedBlock* block)
{
    if (!block || (block->storedSize && !block->stored))
        return nullptr;
    // A raw size beyond what the stored bytes could expand to is refused before memory is taken
    // for it: storedSize 0 with rawSize 5 fails, as 5 > 0.
    if (block->storedSize != block->rawSize && uint64_t(block->rawSize) > uint64_t(block->storedSize) * kDeflateMaxExpansion)
        return nullptr;
    Blob* blob = Blob::WithTerminator(block->rawSize);
    if (!blob)
        return nullptr;
    if (block->storedSize == block->rawSize) {
        if (block->rawSize)
            std::memcpy(blob->data, block->stored, block->rawSize);
    } else if (!InflateBuffer(block->stored, block->storedSize, blob->data, block->rawSize)) {
        delete blob;
        return nullptr;
    }
    return blob;
}

PackedBlock* PackBytes(const BYTE* bytes, DWORD size)
{
    if (!bytes || !size)
        return nullptr;
    BYTE* stored = nullptr;
    const DWORD storedSize = DeflateBuffer(bytes, size, &stored, 1);
    if (!storedSize)
        return nullptr;
    PackedBlock* block = new (std::nothrow) PackedBlock;
    if (!block) {
        // Until a block exists, nothing else owns stored.
        delete[] stored;
        return nullptr;
    }
    block->rawSize = size;
    block->storedSize = storedSize;
    block->stored = stored;
    return block;
}

PackedBlock* PackBlob(const Blob* blob) { return blob ? PackBytes(blob->data, blob->size) : nullptr; }
