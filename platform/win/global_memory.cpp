/*
 * Serves the global memory calls from the C heap and keeps a table from handle value to block.
 * GlobalAlloc enters a block; the other calls look the handle up first and touch no memory for a
 * value the table does not hold. GlobalLock and GlobalUnlock only count, as the bytes stay where
 * they are. One mutex guards both the table and the counter for movable handles.
 */
#include "platform/win/global_memory.h"

#include "platform/win/errors.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace {

constexpr SIZE_T kMaxBlock = SIZE_T(1) << 30;

struct Block {
    void* bytes;
    SIZE_T size;
    int locks;
};

struct BlockTable {
    std::mutex lock;
    std::map<uintptr_t, Block> blocks;
    // Movable handles are 2 modulo 8, so they never equal a heap address (at least 8-aligned).
    uintptr_t next = 0x20002;
};

BlockTable& Table()
{
    static BlockTable table;
    return table;
}

Block* Find(BlockTable& table, HGLOBAL memory)
{
    auto found = table.blocks.find(reinterpret_cast<uintptr_t>(memory));
    if (found == table.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &found->second;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    // A request for 0 bytes still takes 1 byte from the heap, so null means failure alone and a
    // fixed block has an address to serve as its handle. The table keeps the size asked for, 0.
    void* block = bytes > kMaxBlock ? nullptr
                  : (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                            : std::malloc(bytes ? bytes : 1);
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    BlockTable& table = Table();
    std::lock_guard guard(table.lock);
    uintptr_t handle = reinterpret_cast<uintptr_t>(block);
    if (flags & GMEM_MOVEABLE) {
        // The first movable handle is 0x20002 and the next 0x2000A: steps of 8 keep the remainder
        // at 2.
        handle = table.next;
        table.next += 8;
    }
    table.blocks[handle] = {block, bytes, 0};
    return reinterpret_cast<HGLOBAL>(handle);
}

LPVOID GlobalLock(HGLOBAL memory)
{
    BlockTable& table = Table();
    std::lock_guard guard(table.lock);
    Block* block = Find(table, memory);
    if (!block || block->size == 0)
        return nullptr;
    ++block->locks;
    return block->bytes;
}

BOOL GlobalUnlock(HGLOBAL memory)
{
    BlockTable& table = Table();
    std::lock_guard guard(table.lock);
    Block* block = Find(table, memory);
    if (!block)
        return FALSE;
    if (block->locks > 0)
        --block->locks;
    SetLastError(ERROR_SUCCESS);
    return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    void* bytes = nullptr;
    {
        BlockTable& table = Table();
        std::lock_guard guard(table.lock);
        Block* block = Find(table, memory);
        if (!block)
            return memory;
        bytes = block->bytes;
        // The entry goes before the bytes are freed; otherwise the heap could hand the same
        // address to a new fixed block while the old entry still stood under it.
        table.blocks.erase(reinterpret_cast<uintptr_t>(memory));
    }
    std::free(bytes);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL memory)
{
    BlockTable& table = Table();
    std::lock_guard guard(table.lock);
    const Block* block = Find(table, memory);
    return block ? block->size : 0;
}
