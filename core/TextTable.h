// Texts keyed by four-digit numbers: every line of a text file that begins with four digits is an entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/win/types.h"

struct Blob;
class PackFile;
class PathString;

class TextTable {
public:
    struct Entry {
        int16_t key;
        const char* value;  // inside the table's text
    };

    TextTable() = default;
    ~TextTable();
    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;

    // Takes ownership of the blob and replaces the table with its entries; true when it holds one.
    // A null blob changes nothing.
    bool Parse(Blob* blob);
    // The loose file name + ".txt" first (with tryLoose), then that entry in the program resource and
    // then the archive file named by archivePath with the extension "vmf".
    bool Load(const char* archivePath, const char* name, bool tryLoose);
    // The loose file (with tryLoose), then the entry name + ".txt" of an archive open for reading.
    bool LoadFromArchive(PackFile* archive, const char* name, bool tryLoose);

    int Count() const { return m_count; }
    // The value of the first entry with the key; null when there is none.
    const char* Find(int key) const;

    // Each reads numbers from the key's value and is true when the key exists, even when the value
    // holds fewer numbers; outputs that were not read keep their values.
    bool GetInt(int key, int* value) const;
    bool GetInt2(int key, int* a, int* b) const;
    bool GetInt3(int key, int* a, int* b, int* c) const;
    bool GetInt4(int key, int* a, int* b, int* c, int* d) const;
    bool GetFloat(int key, float* value) const;
    bool GetPoint(int key, int* xy) const;
    bool GetInts4(int key, int* four) const;
    // 'R G B' as 0x00BBGGRR of the numbers' low bytes; the colour changes only when all three are read.
    bool GetColour(int key, COLORREF* colour) const;
    // 'x y w h' as {x, y, x + w, y + h}; the rectangle changes only when all four are read.
    bool GetRect(int key, RECT* rect) const;

    // Writes one file-dialog filter entry at dst: the key's value followed by tail, or fallback alone.
    // tail and fallback are label NUL pattern NUL pairs, copied through their second NUL. An entry that
    // does not fit in capacity bytes is not written. Returns the position after the written bytes.
    char* AppendFilter(char* dst, size_t capacity, int key, const char* tail, const char* fallback) const;

private:
    void Clear();
    // The count of numbers read from the key's value, -1 when the key is absent.
    template <typename... Outputs>
    int Scan(int key, const char* format, Outputs*... outputs) const
    {
        const char* text = Find(key);
        if (!text)
            return -1;
        int read = std::sscanf(text, format, outputs...);
        return read < 0 ? 0 : read;
    }
    // fileName becomes name with the extension "txt"; with tryLoose that file is read and parsed.
    bool LoadLoose(const char* name, bool tryLoose, PathString& fileName);
    // Parses the archive's entry, which the table then owns.
    bool TakeEntry(PackFile& archive, const char* entryName);

    int32_t m_count = 0;
    Entry* m_items = nullptr;
    Blob* m_text = nullptr;
};

// The language tables of the "Language" archive: "System" (message texts), "Info" (the information box)
// and "Help" (the key-help box), filled on first use.
constexpr int LanguageTableCount = 3;
extern TextTable g_LanguageTables[LanguageTableCount];

// Loads table index from the "Language" archive of the program folder unless it already has entries.
bool LoadLanguageTable(int index);
// The "System" table's text for id, loading the table first; null when there is none.
const char* GetSystemText(int id);
