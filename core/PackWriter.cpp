/*
 * Collects entries in two parallel arrays, the directory records in m_slots and the bytes in
 * m_blobs, where a null blob marks a free slot. Write and WriteToMemory both hand over to
 * WriteArchive, which packs the entries before it writes anything, since the directory comes first
 * and must already hold their offsets. The entries stay after writing, so more can be added and
 * the archive written again.
 */
#include "core/PackWriter.h"

#include <cstring>
#include <memory>

#include "core/Blob.h"
#include "core/DataStream.h"
#include "core/PackedBlock.h"
#include "core/PathString.h"
#include "platform/win/files.h"
#include "platform/win/filetime.h"

namespace {

// Bytes a packed block takes beside its stored bytes. This and the prefix size must match what
// DataStream writes, or the directory's offsets miss their blocks.
constexpr uint64_t kBlockHeaderSize = 9;
constexpr uint64_t kLengthPrefixSize = 4;

FILETIME LocalTimeNow()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME time = {};
    SystemTimeToFileTime(&now, &time);
    return time;
}

}  // namespace

PackWriter::~PackWriter()
{
    Clear();
}

void PackWriter::Clear()
{
    // The array holds bare pointers, so the blobs are freed before it is emptied.
    for (int i = 0; i < m_capacity; ++i)
        delete m_blobs[uint32_t(i)];
    m_blobs.RemoveAll();
    m_slots.RemoveAll();
    m_capacity = 0;
    m_used = 0;
    m_header = {};
    m_kind = 0;
}

int PackWriter::FindEntry(const char* path) const
{
    if (!path)
        return -1;
    PathString name;
    name.Set(path);
    const char* fileName = name.FileName();
    size_t length = std::strlen(fileName);
    for (int i = 0; i < m_capacity; ++i) {
        const char* stored = m_slots[uint32_t(i)].name;
        if (m_blobs[uint32_t(i)] && PackNamesEqual(stored, PackFieldLength(stored), fileName, length))
            return i;
    }
    return -1;
}

int PackWriter::AddBlob(Blob* blob, const char* path, int packed)
{
    // Holds the blob until a slot takes it, so every early return frees it.
    std::unique_ptr<Blob> owned(blob);
    if (!blob || !path)
        return -1;
    PathString name;
    name.Set(path);
    const char* fileName = name.FileName();
    if (!*fileName)
        return -1;

    // A slot of the same name is taken first, then the first free one; only then do the arrays
    // grow.
    int slot = FindEntry(path);
    if (slot < 0) {
        for (int i = 0; i < m_capacity && slot < 0; ++i)
            if (!m_blobs[uint32_t(i)])
                slot = i;
    }
    if (slot < 0) {
        uint32_t grown = uint32_t(m_capacity + SlotGrowth);
        // Both arrays get their room before either is filled, so a failure leaves them equally
        // long.
        if (!m_slots.Reserve(grown) || !m_blobs.Reserve(grown))
            return -1;
        for (int i = m_capacity; i < int(grown); ++i) {
            m_slots.Add(PackEntry{});
            m_blobs.Add(nullptr);
        }
        slot = m_capacity;
        m_capacity = int32_t(grown);
    }
    Blob*& held = m_blobs[uint32_t(slot)];
    if (held)
        delete held;
    else
        ++m_used;
    held = owned.release();

    PackEntry& entry = m_slots[uint32_t(slot)];
    // Zeroing first pads the name with NULs, as the copy below writes no end mark.
    entry = PackEntry{};
    std::memcpy(entry.name, fileName, PackNameLength(fileName, PackNameSize));
    entry.packed = packed ? 1 : 0;
    entry.rawSize = blob->size;
    entry.time = LocalTimeNow();
    return slot;
}

int PackWriter::AddFile(const char* filePath, const char* entryPath, int packed)
{
    if (!filePath)
        return -1;
    DataStream in;
    if (!in.Open(filePath, DataStream::kFile))
        return -1;
    Blob* bytes = in.ReadAll();
    in.Close();
    if (!bytes)
        return -1;
    // AddBlob owns bytes from here, even when it fails, so nothing is freed afterwards.
    int slot = AddBlob(bytes, entryPath ? entryPath : filePath, packed);
    WIN32_FILE_ATTRIBUTE_DATA info;
    // The file's own time replaces the stamp AddBlob set; when the attributes cannot be read, that
    // stamp stays.
    if (slot >= 0 && GetFileAttributesExA(filePath, GetFileExInfoStandard, &info)) {
        m_slots[uint32_t(slot)].time = info.ftLastWriteTime;
        m_slots[uint32_t(slot)].rawSize = info.nFileSizeLow;
    }
    return slot;
}

bool PackWriter::SetEntryTime(int slot, const FILETIME& time)
{
    if (slot < 0 || slot >= m_capacity || !m_blobs[uint32_t(slot)])
        return false;
    m_slots[uint32_t(slot)].time = time;
    return true;
}

int PackWriter::Write(const char* path, bool nameHeader, bool forceVmf)
{
    if (!path)
        return 0;
    PathString target;
    target.Set(path);
    if (forceVmf)
        target.SetExtension("vmf");
    DataStream out;
    if (!out.OpenForWriting(target.path))
        return 0;
    bool ok = WriteArchive(out, nameHeader ? target.BaseName(false) : nullptr);
    // Close stands first so that it runs after a failed write too: Windows may refuse to delete a
    // file that is still open.
    ok = out.Close() && ok;
    // A cut-off archive would read as broken: none is left behind.
    if (!ok)
        DeleteFileA(target.path);
    return ok ? 1 : 0;
}

Blob* PackWriter::WriteToMemory(const char* title)
{
    DataStream out;
    out.OpenMemoryForWriting();
    if (!WriteArchive(out, title))
        return nullptr;
    return out.TakeWritten();
}

bool PackWriter::WriteArchive(DataStream& out, const char* title)
{
    m_header = {};
    if (title)
        std::memcpy(m_header.name, title, PackNameLength(title, PackNameSize));
    m_header.kind = m_kind;

    // The used slots move down over the free ones, keeping their order.
    int used = 0;
    for (int i = 0; i < m_capacity; ++i) {
        if (!m_blobs[uint32_t(i)])
            continue;
        // The directory is copied from m_slots as one run, so no gap may remain. A moved entry
        // gets a new slot number.
        if (i != used) {
            m_slots[uint32_t(used)] = m_slots[uint32_t(i)];
            m_blobs[uint32_t(used)] = m_blobs[uint32_t(i)];
            m_slots[uint32_t(i)] = PackEntry{};
            // Two slots must not own one blob, or Clear would delete it twice.
            m_blobs[uint32_t(i)] = nullptr;
        }
        ++used;
    }
    m_used = used;

    DynArray<PackedBlock*> blocks;
    bool ok = blocks.Reserve(uint32_t(used)) != 0;
    uint64_t offset = 0;
    for (int i = 0; ok && i < used; ++i) {
        PackEntry& entry = m_slots[uint32_t(i)];
        const Blob* blob = m_blobs[uint32_t(i)];
        PackedBlock* block = nullptr;
        // Offsets are 32-bit: entries that would start past 4 GiB cannot be written.
        if (offset > UINT32_MAX) {
            ok = false;
            break;
        }
        // A packed entry of 100 stored bytes followed by a raw one of 50 gives offsets 0 and 109,
        // and the next entry starts at 163.
        entry.offset = uint32_t(offset);
        if (entry.packed) {
            block = PackBlob(blob);
            if (block) {
                block->flag = kPackedBlockFlag;
                // A reader takes equal sizes for raw bytes, so coded bytes of the raw size go out raw.
                if (block->storedSize == block->rawSize)
                    std::memcpy(block->stored, blob->data, blob->size);
                offset += kBlockHeaderSize + block->storedSize;
            } else {
                // Nothing was packed, as for an empty blob, so the entry goes out raw. The flag is
                // cleared in the slot because the directory tells the reader which kind of block
                // follows.
                entry.packed = 0;
            }
        }
        // Tested afresh, not joined by else, to catch an entry that has just fallen back to raw.
        if (!entry.packed)
            offset += kLengthPrefixSize + blob->size;
        // A null is added too, so that blocks and m_blobs keep the same index.
        ok = blocks.Add(block) != 0;
        if (!ok)
            delete block;
    }

    m_header.count = uint32_t(used);
    if (ok) {
        size_t directorySize = sizeof(PackHeader) + sizeof(PackEntry) * size_t(used);
        std::unique_ptr<uint8_t[]> directory(new uint8_t[directorySize]);
        std::memcpy(directory.get(), &m_header, sizeof m_header);
        if (used)
            std::memcpy(directory.get() + sizeof m_header, m_slots.items, sizeof(PackEntry) * size_t(used));
        ok = out.PackAndWrite(directory.get(), DWORD(directorySize));
    }
    for (int i = 0; ok && i < used; ++i) {
        PackedBlock* block = blocks[uint32_t(i)];
        ok = block ? out.WritePackedBlock(block) : out.WriteBlob(m_blobs[uint32_t(i)]);
    }
    for (PackedBlock* block : blocks)
        delete block;
    return ok;
}
