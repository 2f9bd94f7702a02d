// Builds packed archives (".vmf") in memory and writes them: entries are collected in slots, then the
// directory and every entry's block are written in slot order.
#pragma once

#include <cstdint>

#include "core/DynArray.h"
#include "core/PackFile.h"

struct Blob;
class DataStream;

class PackWriter {
public:
    static constexpr int SlotGrowth = 10;

    PackWriter() = default;
    virtual ~PackWriter();
    PackWriter(const PackWriter&) = delete;
    PackWriter& operator=(const PackWriter&) = delete;

    // Adds the blob (taken over) as an entry named after path's file name, cut to 22 characters; an
    // entry of the same name is replaced in its slot. Returns the 0-based slot, -1 for a null blob or
    // path or an empty name (the blob is then freed).
    int AddBlob(Blob* blob, const char* path, int packed);
    // Adds the file's bytes under entryPath (or filePath), with the file's time and size; -1 when the
    // file cannot be read.
    int AddFile(const char* filePath, const char* entryPath, int packed);
    // Replaces a used slot's time stamp: content makers give every entry a fixed time, so that the same
    // build writes the same bytes. False for a free or missing slot.
    bool SetEntryTime(int slot, const FILETIME& time);
    // The 0-based slot of the entry named like path's file name, -1 when there is none.
    int FindEntry(const char* path) const;
    // Writes the archive; the header holds the written file's title with nameHeader. 0 for a null path,
    // a file that cannot be created or a write that fails (the cut-off file is then removed), else 1.
    int Write(const char* path, bool nameHeader, bool forceVmf);
    // The archive as it would be written, in memory (a nested archive's bytes); the header holds title,
    // or no name when title is null. Null when memory runs out.
    Blob* WriteToMemory(const char* title);
    void Clear();
    // The header's kind byte (a fish archive's creature kind), 0 until set; written with the header.
    void SetKind(uint8_t kind) { m_kind = kind; }

    int UsedCount() const { return m_used; }
    int SlotCapacity() const { return m_capacity; }

private:
    // The header named title (or unnamed for null), the directory and every entry's block, in slot
    // order; false when anything fails.
    bool WriteArchive(DataStream& out, const char* title);

    int32_t m_capacity = 0;
    PackHeader m_header = {};
    uint8_t m_kind = 0;
    DynArray<PackEntry> m_slots;  // capacity of them; a free slot is all zeros
    int32_t m_used = 0;
    DynArray<Blob*> m_blobs;  // one per slot, null when free
};
