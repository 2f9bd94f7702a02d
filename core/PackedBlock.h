// The packed block: a byte string stored either as it is or as a raw DEFLATE stream. On file: flag
// (uint8; 0 = no block, nothing follows), raw size (uint32 LE), stored size (uint32 LE), then the stored
// bytes, which are the raw bytes when the two sizes are equal.
#pragma once

#include "core/Blob.h"
#include "platform/win/types.h"

struct PackedBlock {
    BYTE flag = 0;           // the writer writes 0x50 ("P")
    DWORD rawSize = 0;
    DWORD storedSize = 0;
    BYTE* stored = nullptr;  // new[]

    PackedBlock() = default;
    ~PackedBlock() { delete[] stored; }
    PackedBlock(const PackedBlock&) = delete;
    PackedBlock& operator=(const PackedBlock&) = delete;
};

// The flag the writer gives a block.
constexpr BYTE kPackedBlockFlag = 0x50;
// The most a DEFLATE stream can expand: a 258-byte match costs at least two bits.
constexpr DWORD kDeflateMaxExpansion = 1032;

// A new Blob of the block's raw size (plus a NUL): the stored bytes themselves when the sizes are
// equal, else inflated. Null when the stored bytes do not inflate to exactly the raw size (a damaged
// block is not handed on), or when memory runs out.
Blob* UnpackBlock(const PackedBlock* block);

// A new block with flag 0 (the caller sets it) of the blob's bytes compressed at level 1; stored size
// equal to raw size means the bytes did not shrink and are stored raw. Null for a null or empty blob or
// when memory runs out.
PackedBlock* PackBlob(const Blob* blob);
// The same for a caller's buffer, which stays the caller's.
PackedBlock* PackBytes(const BYTE* bytes, DWORD size);
