/*
 * Loads tables of numbered text lines and looks values up by key. The load methods try a loose
 * file first and then a pack, and hand the blob to Parse, which splits it in place. Entries point
 * into that blob, so the table owns it, and a value from Find lasts only until the next Clear or
 * Parse of a blob. The language tables at the end are loaded on first request.
 */
#include "core/TextTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Blob.h"
#include "core/DataStream.h"
#include "core/GlobalOrder.h"
#include "core/PackFile.h"
#include "core/PathString.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A label NUL pattern NUL pair: its length through the second NUL.
size_t PairLength(const char* pair)
{
    size_t label = std::strlen(pair) + 1;
    return label + std::strlen(pair + label) + 1;
}

}  // namespace

TextTable::~TextTable()
{
    Clear();
}

void TextTable::Clear()
{
    std::free(m_items);
    m_items = nullptr;
    m_count = 0;
    delete m_text;
    m_text = nullptr;
}

bool TextTable::Parse(Blob* blob)
{
    if (!blob)
        return false;
    // From here the table owns the blob even when parsing fails, and its former contents are gone.
    // A null blob leaves them untouched.
    Clear();
    m_text = blob;
    if (!blob->data || blob->size == 0)
        return false;

    char* text = reinterpret_cast<char*>(blob->data);
    char* end = text + blob->size;
    // Line ends become NUL bytes, so every value is a string of its own. A NUL of the text itself also
    // ends a line, so the NUL bytes bound the number of lines and thus of entries.
    size_t lines = 1;
    for (char* p = text; p < end; ++p) {
        if (*p == '\r' || *p == '\n')
            *p = 0;
        if (*p == 0)
            ++lines;
    }
    // The last value must end inside the blob even when the text does not end with a line end.
    if (end[-1] != 0) {
        // This comes before any entry is made, because entries keep addresses inside the buffer.
        // The size given to Adopt leaves the added NUL out, so the scan still stops at the old
        // end.
        BYTE* terminated = static_cast<BYTE*>(std::malloc(size_t(blob->size) + 1));
        if (!terminated)
            return false;
        std::memcpy(terminated, blob->data, blob->size);
        terminated[blob->size] = 0;
        blob->Adopt(blob->size, terminated);
        text = reinterpret_cast<char*>(blob->data);
        end = text + blob->size;
    }
    m_items = static_cast<Entry*>(std::malloc(lines * sizeof(Entry)));
    if (!m_items)
        return false;

    auto skipLine = [&](char* p) {
        while (p < end && *p)
            ++p;
        // A whole run of NUL bytes is passed, so "\r\n" and empty lines yield no lines of their
        // own.
        while (p < end && !*p)
            ++p;
        return p;
    };
    bool afterComment = false;
    char* p = text;
    while (end - p >= 4) {
        // The line right after a comment is read from its first byte, so leading blanks there keep
        // it from matching as an entry.
        if (!afterComment)
            while (p < end && IsBlank(*p))
                ++p;
        afterComment = false;
        if (p < end && (*p == ';' || *p == '/')) {
            p = skipLine(p);
            afterComment = true;
            continue;
        }
        // The length is tested again because skipping blanks may have moved p. "0042  Feed" gives
        // key 42 and value "Feed"; the largest key, 9999, fits int16_t.
        if (end - p >= 4 && IsDigit(p[0]) && IsDigit(p[1]) && IsDigit(p[2]) && IsDigit(p[3])) {
            int key = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
            char* value = p + 4;
            while (value < end && IsBlank(*value))
                ++value;
            m_items[m_count++] = Entry{int16_t(key), value};
        }
        p = skipLine(p);
    }
    return m_count > 0;
}

const char* TextTable::Find(int key) const
{
    // Entries stay in file order, so the first of two lines with the same key wins.
    for (int i = 0; i < m_count; ++i)
        if (m_items[i].key == key)
            return m_items[i].value;
    return nullptr;
}

bool TextTable::GetInt(int key, int* value) const
{
    return Scan(key, "%d", value) >= 0;
}

bool TextTable::GetInt2(int key, int* a, int* b) const
{
    return Scan(key, "%d %d", a, b) >= 0;
}

bool TextTable::GetInt3(int key, int* a, int* b, int* c) const
{
    return Scan(key, "%d %d %d", a, b, c) >= 0;
}

bool TextTable::GetInt4(int key, int* a, int* b, int* c, int* d) const
{
    return Scan(key, "%d %d %d %d", a, b, c, d) >= 0;
}

bool TextTable::GetFloat(int key, float* value) const
{
    return Scan(key, "%f", value) >= 0;
}

bool TextTable::GetPoint(int key, int* xy) const
{
    return GetInt2(key, &xy[0], &xy[1]);
}

bool TextTable::GetInts4(int key, int* four) const
{
    return GetInt4(key, &four[0], &four[1], &four[2], &four[3]);
}

bool TextTable::GetColour(int key, COLORREF* colour) const
{
    int r, g, b;
    int read = Scan(key, "%d %d %d", &r, &g, &b);
    // The colour is written only when all three numbers were read, yet fewer can still return
    // true, so the caller sets a default beforehand. GetRect works the same way.
    if (read == 3)
        *colour = RGB(r, g, b);
    return read >= 0;
}

bool TextTable::GetRect(int key, RECT* rect) const
{
    int x, y, w, h;
    int read = Scan(key, "%d %d %d %d", &x, &y, &w, &h);
    // The text holds a position and a size, the RECT two corners: "10 20 100 50" becomes 10, 20,
    // 110, 70.
    if (read == 4)
        *rect = RECT{x, y, LONG(uint32_t(x) + uint32_t(w)), LONG(uint32_t(y) + uint32_t(h))};  // wraps, never overflows
    return read >= 0;
}

char* TextTable::AppendFilter(char* dst, size_t capacity, int key, const char* tail, const char* fallback) const
{
    const char* value = Find(key);
    const char* pair = value ? tail : fallback;
    size_t valueLength = value ? std::strlen(value) : 0;
    size_t pairLength = PairLength(pair);
    // Capacity is the room left at dst. When the pair does not fit, nothing is written and dst
    // comes back unchanged, so calls can be chained.
    if (valueLength + pairLength > capacity)
        return dst;
    // The value goes in without its NUL, so the label of the tail continues it: "Images" with a
    // tail of " (*.bmp)" and "*.bmp" takes 6 + 9 + 6 = 21 bytes.
    if (value)
        std::memcpy(dst, value, valueLength);
    std::memcpy(dst + valueLength, pair, pairLength);
    return dst + valueLength + pairLength;
}

namespace {

const char* const kLanguageTableNames[LanguageTableCount] = {"System", "Info", "Help"};

}  // namespace

TextTable g_LanguageTables[LanguageTableCount] TW_GLOBAL_CORE;

bool TextTable::LoadLoose(const char* name, bool tryLoose, PathString& fileName)
{
    // The name is built even when no loose file is wanted, because the callers use it afterwards
    // as the entry name.
    fileName.Set(name);
    fileName.SetExtension("txt");
    DataStream file;
    if (!tryLoose || !file.Open(fileName.path, DataStream::kFile))
        return false;
    return Parse(file.ReadAll());
}

bool TextTable::TakeEntry(PackFile& archive, const char* entryName)
{
    if (!archive.ReadEntry(entryName))
        return false;
    return Parse(archive.ReleaseCurrentEntry(false));
}

bool TextTable::Load(const char* archivePath, const char* name, bool tryLoose)
{
    PathString entry;
    // One return serves two cases: a null name gives false, a parsed loose file true.
    if (!name || LoadLoose(name, tryLoose, entry))
        return name != nullptr;
    if (!archivePath)
        return false;
    PathString entryName;
    entryName.Set(entry.FileName());

    PathString resourceName;
    PathString archive;
    archive.Set(archivePath);
    // The resource is named after the archive: a path ending in "\Language" looks for
    // "Language.vmf". The archive file itself is opened only when the resource does not yield a
    // table.
    resourceName.Set(archive.BaseName(false));
    resourceName.SetExtension("vmf");
    PackFile resource;
    if (resource.Open(resourceName.path, PackFile::Resource, nullptr, false) &&
        TakeEntry(resource, entryName.path))
        return true;
    PackFile file;
    return file.Open(archivePath, PackFile::File, nullptr, true) && TakeEntry(file, entryName.path);
}

bool TextTable::LoadFromArchive(PackFile* archive, const char* name, bool tryLoose)
{
    PathString entry;
    if (!name || LoadLoose(name, tryLoose, entry))
        return name != nullptr;
    // Unlike Load, this looks the entry up by the whole name, with any folder part kept.
    return archive && archive->IsOpen() && TakeEntry(*archive, entry.path);
}

bool LoadLanguageTable(int index)
{
    if (index < 0 || index >= LanguageTableCount)
        return false;
    TextTable& table = g_LanguageTables[index];
    // A table that failed to load still has no entries, so the next request tries again.
    if (table.Count() > 0)
        return true;
    PathString archive;
    archive.Set(g_BaseFolder.path);
    // Append puts no separator in between, so g_BaseFolder must already be filled and end with
    // one.
    archive.Append("Language");
    return table.Load(archive.path, kLanguageTableNames[index], true);
}

const char* GetSystemText(int id)
{
    if (!LoadLanguageTable(0))
        return nullptr;
    return g_LanguageTables[0].Find(id);
}
