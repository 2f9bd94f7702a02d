/*
 * Opens an archive by reading its packed directory into m_entries, then finds and reads entries by
 * 1-based index. An entry's block lies at its offset from m_dataBase, the stream position just
 * after the directory. Open checks the directory and the place of every block before it succeeds,
 * and a failure leaves the object closed. One entry at a time is held, in m_current: each read
 * first frees the one before, so a caller who wants to keep it takes it with
 * ReleaseCurrentEntry(false).
 */
#include "core/PackFile.h"

#include <cstdlib>
#include <cstring>

#include "core/Blob.h"
#include "core/PathString.h"

namespace {

// The least an entry's block takes: a packed block's flag byte, or a blob's length.
constexpr uint64_t kLeastPackedBlock = 1;
constexpr uint64_t kLeastBlob = 4;

char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// In UTF-8 every byte of a character after its first has the form 10xxxxxx.
bool IsUtf8Continuation(char c)
{
    return (uint8_t(c) & 0xC0) == 0x80;
}

}  // namespace

bool PackNamesEqual(const char* a, size_t aLength, const char* b, size_t bLength)
{
    if (aLength != bLength)
        return false;
    for (size_t i = 0; i < aLength; ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

size_t PackFieldLength(const char* field)
{
    return strnlen(field, PackNameSize);
}

size_t PackNameLength(const char* text, size_t size)
{
    size_t length = strnlen(text, size + 1);
    if (length <= size)
        return length;
    length = size;
    // text[length] is the first byte dropped; while it continues a character, the cut moves back.
    // With size 22 and a two-byte character at bytes 21 and 22, 21 bytes are kept.
    while (length > 0 && IsUtf8Continuation(text[length]))
        --length;
    return length;
}

PackFile::PackFile(const Blob* blob)
{
    Open(nullptr, Memory, blob, false);
}

// The result of Open is dropped here, so callers learn from IsOpen whether it worked.
PackFile::PackFile(const char* path, int mode, const void* blobOrType)
{
    Open(path, mode, blobOrType, true);
}

PackFile::~PackFile()
{
    Close();
}

void PackFile::Close()
{
    ReleaseCurrentEntry(true);
    std::free(m_entries);
    m_entries = nullptr;
    m_header = {};
    m_count = 0;
    m_dataBase = 0;
    m_streamSize = 0;
    m_stream.Close();
}

bool PackFile::CheckBlockAt(uint64_t offset, bool packed) const
{
    uint64_t at = m_dataBase + offset;
    // Comparing at first keeps the unsigned subtraction from wrapping. Only the least size is
    // asked for, so a block that breaks off later is not noticed until it is read.
    return at <= m_streamSize && m_streamSize - at >= (packed ? kLeastPackedBlock : kLeastBlob);
}

bool PackFile::Open(const char* path, int mode, const void* blobOrType, bool forceVmf)
{
    Close();
    PathString streamPath;
    if (path) {
        streamPath.Set(path);
        if (forceVmf)
            streamPath.SetExtension("vmf");
    }
    if (!m_stream.Open(path ? streamPath.path : nullptr, mode, blobOrType))
        return false;
    m_streamSize = m_stream.Size();

    // The stream checks the block's sizes against what it holds before it allocates anything.
    m_stream.Seek(0, 0);
    Blob* directory = m_stream.ReadPackedBlock();
    uint64_t rawSize = directory ? directory->size : 0;
    // Header and entries take 40 bytes each: three entries make 160 bytes, and a header alone is
    // an empty archive.
    if (rawSize < sizeof(PackHeader) || rawSize % sizeof(PackEntry) != 0) {
        delete directory;
        m_stream.Close();
        return false;
    }
    std::memcpy(&m_header, directory->data, sizeof m_header);
    // Computed in 64 bits: any count of the 32-bit field gives a true size to compare with.
    bool consistent = (uint64_t(m_header.count) + 1) * sizeof(PackEntry) == rawSize;
    // The path's title is cut as PackWriter cuts it, so a long file name still matches its 22-byte
    // field.
    if (consistent && path && m_header.name[0]) {
        PathString title;
        title.Set(streamPath.BaseName(false));
        const char* text = title.path;
        consistent = PackNamesEqual(m_header.name, PackFieldLength(m_header.name), text,
                                       PackNameLength(text, PackNameSize));
    }
    if (consistent) {
        m_count = int32_t(m_header.count);
        // The extra byte keeps the size above zero for an archive without entries: malloc(0) may
        // return null, and IsOpen takes a null m_entries for closed.
        m_entries = static_cast<PackEntry*>(std::malloc(size_t(rawSize) - sizeof(PackHeader) + 1));
        consistent = m_entries != nullptr;
    }
    if (consistent) {
        std::memcpy(m_entries, directory->data + sizeof(PackHeader), size_t(rawSize) - sizeof(PackHeader));
        // Must follow the directory read, which leaves the stream where the entries' offsets count
        // from.
        m_dataBase = uint64_t(m_stream.Tell());
        for (int i = 0; i < m_count && consistent; ++i)
            consistent = CheckBlockAt(m_entries[i].offset, m_entries[i].packed != 0);
    }
    delete directory;
    if (!consistent) {
        Close();
        return false;
    }
    return true;
}

const PackEntry* PackFile::EntryAt(int index) const
{
    if (index < 1 || index > m_count)
        return nullptr;
    return &m_entries[index - 1];
}

int PackFile::FindEntry(const char* name) const
{
    if (!name || !IsOpen())
        return 0;
    size_t length = std::strlen(name);
    for (int i = 0; i < m_count; ++i)
        if (PackNamesEqual(m_entries[i].name, PackFieldLength(m_entries[i].name), name, length))
            return i + 1;
    return 0;
}

int PackFile::FindEntryByExtension(const char* ext) const
{
    if (!ext || !IsOpen())
        return 0;
    size_t length = std::strlen(ext);
    for (int i = 0; i < m_count; ++i) {
        const char* name = m_entries[i].name;
        size_t nameLength = PackFieldLength(name);
        size_t dot = nameLength;
        // Stops just past the last dot: for "a.b.txt" dot goes from 7 down to 4, and the extension
        // is the 3 bytes "txt".
        while (dot > 0 && name[dot - 1] != '.')
            --dot;
        // Without a dot the extension is empty.
        const char* entryExt = dot > 0 ? name + dot : name + nameLength;
        if (PackNamesEqual(entryExt, size_t(name + nameLength - entryExt), ext, length))
            return i + 1;
    }
    return 0;
}

Blob* PackFile::ReadEntry(const char* name)
{
    // The old entry goes even when name is not found, so its pointer must not be used after this
    // call.
    ReleaseCurrentEntry(true);
    int index = FindEntry(name);
    return index ? ReadEntryAt(index) : nullptr;
}

Blob* PackFile::ReadEntryAt(int index)
{
    ReleaseCurrentEntry(true);
    const PackEntry* entry = EntryAt(index);
    if (!entry)
        return nullptr;
    m_stream.Seek(long(m_dataBase + entry->offset), 0);
    m_current = entry->packed ? m_stream.ReadPackedBlock() : m_stream.ReadBlob();
    m_currentIndex = m_current ? index : 0;
    return m_current;
}

Blob* PackFile::ReleaseCurrentEntry(bool freeIt)
{
    Blob* entry = m_current;
    m_current = nullptr;
    m_currentIndex = 0;
    if (freeIt) {
        delete entry;
        return nullptr;
    }
    return entry;
}

bool PackFile::SaveCurrentEntry(const char* path) const
{
    if (!m_current || !path)
        return false;
    DataStream out;
    if (!out.OpenForWriting(path))
        return false;
    bool written = out.Write(m_current->data, m_current->size);
    // Close stands first so that it runs after a failed write too, and its own failure counts.
    return out.Close() && written;
}

bool PackFile::IsPlainName(const char* name, size_t size)
{
    size_t length = strnlen(name, size);
    if (length == 0 || (length == 1 && name[0] == '.'))
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = name[i];
        // Two dots in a row are refused anywhere in the name, so "a..b" fails as well as "..".
        if (c == '/' || c == '\\' || c == ':' || (c == '.' && i + 1 < length && name[i + 1] == '.'))
            return false;
    }
    return true;
}

bool PackFile::ExtractAll(const char* folder)
{
    if (!IsOpen() || !folder)
        return false;
    bool all = true;
    for (int i = 1; i <= m_count; ++i) {
        const PackEntry* entry = EntryAt(i);
        if (!IsPlainName(entry->name, PackNameSize)) {
            all = false;
            continue;
        }
        // A name may fill all 22 bytes without a NUL; the extra zeroed byte ends it.
        char name[PackNameSize + 1] = {};
        std::memcpy(name, entry->name, PackFieldLength(entry->name));
        PathString target;
        target.Set(folder);
        target.AddBackslash();
        if (!target.Append(name)) {
            all = false;
            continue;
        }
        bool read = ReadEntryAt(i) != nullptr;
        if (read) {
            all &= SaveCurrentEntry(target.path);
        } else if (entry->rawSize == 0) {
            // An empty entry reads as nothing; it is written as the empty file it came from.
            DataStream out;
            all &= out.OpenForWriting(target.path) && out.Close();
        } else {
            all = false;
        }
        ReleaseCurrentEntry(true);
    }
    return all;
}
