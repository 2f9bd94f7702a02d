// Reader of the packed archives (".vmf"): a directory block, then one block per entry, each stored raw
// or packed. Entries are read on demand; the archive owns the current entry until it is released.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/DataStream.h"
#include "platform/win/types.h"

struct Blob;

constexpr size_t PackNameSize = 22;

// Record 0 of the directory.
struct PackHeader {
    char name[PackNameSize];  // the archive's file title, NUL-padded; all zeros for no name
    uint8_t zero;
    uint8_t kind;  // kept for the archive's users (a fish archive's creature kind)
    uint32_t count;
    uint8_t reserved[12];
};

// Records 1 to N of the directory.
struct PackEntry {
    char name[PackNameSize];  // file name with its extension, NUL-padded
    uint8_t zero;
    uint8_t packed;    // 1: a packed block, 0: a length-prefixed blob
    uint32_t rawSize;  // informational
    uint32_t offset;   // from the end of the directory block
    FILETIME time;     // informational
};

static_assert(sizeof(PackHeader) == 40 && offsetof(PackHeader, kind) == 23 && offsetof(PackHeader, count) == 24);
static_assert(sizeof(PackEntry) == 40 && offsetof(PackEntry, packed) == 23 && offsetof(PackEntry, rawSize) == 24 &&
              offsetof(PackEntry, offset) == 28 && offsetof(PackEntry, time) == 32);

// Names compared ignoring the case of ASCII letters, as the archives' users spell them.
bool PackNamesEqual(const char* a, size_t aLength, const char* b, size_t bLength);
// A name field need not end with a NUL: its text is what lies before the first NUL, at most the field.
size_t PackFieldLength(const char* field);
// How many bytes of text fit a name field of the given size: at most size bytes, cut at a character
// boundary.
size_t PackNameLength(const char* text, size_t size);

class PackFile {
public:
    enum Mode { Memory = DataStream::kMemory, File = DataStream::kFile, Resource = DataStream::kResource };

    PackFile() = default;
    // Opens the archive held in memory at once; the blob must outlive the archive.
    explicit PackFile(const Blob* blob);
    // Opens path in the mode with the ".vmf" extension forced.
    PackFile(const char* path, int mode, const void* blobOrType = nullptr);
    virtual ~PackFile();
    PackFile(const PackFile&) = delete;
    PackFile& operator=(const PackFile&) = delete;

    // Opens the archive at path (a file or resource name; null for memory) in the stream mode, with
    // blobOrType the Blob of a memory archive or the type of a resource (null: RT_RCDATA), replacing
    // what was open. A header name, when there is one and a path is given, must equal the path's file
    // title. False for anything that is not a whole, consistent archive.
    bool Open(const char* path, int mode, const void* blobOrType, bool forceVmf);
    void Close();
    bool IsOpen() const { return m_entries != nullptr; }

    const PackHeader* Header() const { return IsOpen() ? &m_header : nullptr; }
    int Count() const { return m_count; }
    // The 1-based entry's record, null outside 1..N.
    const PackEntry* EntryAt(int index) const;

    // 1-based index of the first entry whose name equals name ignoring case; 0 when there is none.
    int FindEntry(const char* name) const;
    // 1-based index of the first entry whose extension equals ext ignoring case; 0 when there is none.
    int FindEntryByExtension(const char* ext) const;

    // Reads the entry, which becomes the current entry (owned by the archive); null when it is missing,
    // empty or broken.
    Blob* ReadEntry(const char* name);
    Blob* ReadEntryAt(int index);
    Blob* CurrentEntry() const { return m_current; }
    // Forgets the current entry: with freeIt it is freed and null returned, else the caller owns it.
    Blob* ReleaseCurrentEntry(bool freeIt);
    // Writes the current entry's bytes to a new file; false without one or when writing fails.
    bool SaveCurrentEntry(const char* path) const;
    // Every entry into folder under its own name. Only plain names are written: a name with "..", "/",
    // "\" or ":" is refused. True when every entry was written.
    bool ExtractAll(const char* folder);

    // A name that may be written into a folder as it stands.
    static bool IsPlainName(const char* name, size_t size);

private:
    // True when a block of the flag's kind at data offset could be read from the stream.
    bool CheckBlockAt(uint64_t offset, bool packed) const;

    PackHeader m_header = {};
    PackEntry* m_entries = nullptr;
    int32_t m_count = 0;
    int32_t m_currentIndex = 0;
    Blob* m_current = nullptr;
    DataStream m_stream;
    uint64_t m_dataBase = 0;
    uint64_t m_streamSize = 0;
};
