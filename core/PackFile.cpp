#include "core/PackFile.h"

#include <cstdlib>
#include <cstring>

#include "core/Blob.h"
#include "core/PackedBlock.h"
#include "core/PathString.h"

namespace {

// Packed block: flag, raw size, stored size, then the stored bytes.
constexpr uint64_t kBlockHeaderSize = 9;
constexpr uint64_t kLengthPrefixSize = 4;
constexpr uint64_t kMaxInflateRatio = kDeflateMaxExpansion;

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(const char* a, size_t aLength, const char* b, size_t bLength)
{
    if (aLength != bLength)
        return false;
    for (size_t i = 0; i < aLength; ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

// A name field need not end with a NUL: its text is what lies before the first NUL, at most the field.
size_t FieldLength(const char* field)
{
    return strnlen(field, PackNameSize);
}

bool IsUtf8Continuation(char c)
{
    return (uint8_t(c) & 0xC0) == 0x80;
}

}  // namespace

size_t PackNameLength(const char* text, size_t size)
{
    size_t length = strnlen(text, size + 1);
    if (length <= size)
        return length;
    length = size;
    while (length > 0 && IsUtf8Continuation(text[length]))
        --length;
    return length;
}

PackFile::PackFile(const Blob* blob)
{
    Open(nullptr, Memory, blob, RT_RCDATA, false);
}

PackFile::PackFile(const char* path, int mode, const Blob* blob, int resourceType)
{
    Open(path, mode, blob, resourceType, true);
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

bool PackFile::CheckBlockAt(uint64_t offset, bool packed)
{
    uint64_t at = m_dataBase + offset;
    uint64_t headerSize = packed ? kBlockHeaderSize : kLengthPrefixSize;
    if (at > m_streamSize)
        return false;
    // A packed block of flag 0 is a single byte: an empty entry.
    if (packed && at + 1 <= m_streamSize && m_streamSize - at < headerSize) {
        uint8_t flag = 1;
        m_stream.Seek(long(at), 0);
        m_stream.Read(&flag, 1);
        return flag == 0;
    }
    return m_streamSize - at >= headerSize;
}

bool PackFile::Open(const char* path, int mode, const Blob* blob, int resourceType, bool forceVmf)
{
    Close();
    PathString streamPath;
    if (path) {
        streamPath.Set(path);
        if (forceVmf)
            streamPath.SetExtension("vmf");
    }
    if (!m_stream.Open(path ? streamPath.Get() : nullptr, mode, blob, resourceType))
        return false;
    int64_t size = m_stream.Size();
    if (size <= 0) {
        m_stream.Close();
        return false;
    }
    m_streamSize = uint64_t(size);

    // The directory block's sizes are checked before anything is allocated for it: its raw size must
    // hold whole records, its stored bytes must lie in the stream, and packed bytes must be able to
    // inflate to the raw size.
    uint8_t head[kBlockHeaderSize];
    m_stream.Seek(0, 0);
    bool headed = m_stream.Read(head, sizeof head) == int(sizeof head);
    uint64_t rawSize = headed ? ReadU32(head + 1) : 0;
    uint64_t storedSize = headed ? ReadU32(head + 5) : 0;
    bool plausible = headed && head[0] != 0 && rawSize >= sizeof(PackHeader) && rawSize % sizeof(PackEntry) == 0 &&
                     storedSize <= m_streamSize - kBlockHeaderSize &&
                     (storedSize == rawSize || rawSize <= storedSize * kMaxInflateRatio);
    if (!plausible) {
        m_stream.Close();
        return false;
    }
    m_stream.Seek(0, 0);
    Blob* directory = m_stream.ReadPackedBlock();
    if (!directory || directory->size != rawSize) {
        delete directory;
        m_stream.Close();
        return false;
    }
    std::memcpy(&m_header, directory->data, sizeof m_header);
    // Computed in 64 bits: any count of the 32-bit field gives a true size to compare with.
    bool consistent = (uint64_t(m_header.count) + 1) * sizeof(PackEntry) == rawSize;
    if (consistent && path && m_header.name[0]) {
        PathString title;
        title.Set(streamPath.BaseName(false));
        const char* text = title.Get();
        consistent = EqualIgnoringCase(m_header.name, FieldLength(m_header.name), text,
                                       PackNameLength(text, PackNameSize));
    }
    if (consistent) {
        m_count = int32_t(m_header.count);
        m_entries = static_cast<PackEntry*>(std::malloc(size_t(rawSize) - sizeof(PackHeader) + 1));
        consistent = m_entries != nullptr;
    }
    if (consistent) {
        std::memcpy(m_entries, directory->data + sizeof(PackHeader), size_t(rawSize) - sizeof(PackHeader));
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
        if (EqualIgnoringCase(m_entries[i].name, FieldLength(m_entries[i].name), name, length))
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
        size_t nameLength = FieldLength(name);
        size_t dot = nameLength;
        while (dot > 0 && name[dot - 1] != '.')
            --dot;
        // Without a dot the extension is empty.
        const char* entryExt = dot > 0 ? name + dot : name + nameLength;
        if (EqualIgnoringCase(entryExt, size_t(name + nameLength - entryExt), ext, length))
            return i + 1;
    }
    return 0;
}

Blob* PackFile::ReadEntry(const char* name)
{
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
    uint64_t at = m_dataBase + entry->offset;
    uint64_t left = m_streamSize - at;
    uint8_t head[kBlockHeaderSize] = {};
    m_stream.Seek(long(at), 0);
    int got = m_stream.Read(head, uint32_t(left < sizeof head ? left : sizeof head));
    if (got < 1)
        return nullptr;
    // Sizes are checked against the bytes the stream holds before the entry's memory is had.
    if (entry->packed) {
        if (head[0] == 0 || left < kBlockHeaderSize)
            return nullptr;
        uint64_t rawSize = ReadU32(head + 1);
        uint64_t storedSize = ReadU32(head + 5);
        if (storedSize > left - kBlockHeaderSize || (storedSize != rawSize && rawSize > storedSize * kMaxInflateRatio))
            return nullptr;
        m_stream.Seek(long(at), 0);
        m_current = m_stream.ReadPackedBlock();
    } else {
        if (left < kLengthPrefixSize || ReadU32(head) > left - kLengthPrefixSize)
            return nullptr;
        m_stream.Seek(long(at), 0);
        m_current = m_stream.ReadBlob();
    }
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
    bool written = m_current->size == 0 || out.Write(m_current->data, m_current->size) == int(m_current->size);
    out.Close();
    return written;
}

bool PackFile::IsPlainName(const char* name, size_t size)
{
    size_t length = strnlen(name, size);
    if (length == 0 || (length == 1 && name[0] == '.'))
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = name[i];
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
        char name[PackNameSize + 1] = {};
        std::memcpy(name, entry->name, FieldLength(entry->name));
        PathString target;
        target.Set(folder);
        target.AddBackslash();
        size_t before = std::strlen(target.Get());
        target.Append(name);
        if (std::strlen(target.Get()) == before) {
            all = false;
            continue;
        }
        bool read = ReadEntryAt(i) != nullptr;
        if (read) {
            all &= SaveCurrentEntry(target.Get());
        } else if (entry->rawSize == 0) {
            // An empty entry reads as nothing; it is written as the empty file it came from.
            DataStream out;
            all &= out.OpenForWriting(target.Get());
            out.Close();
        } else {
            all = false;
        }
        ReleaseCurrentEntry(true);
    }
    return all;
}
