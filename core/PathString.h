// A file or folder name in a fixed buffer bounded at 260 characters, with the path operations that the
// loaders use. "\" and "/" both separate folders; only a dot after the last separator starts an
// extension, so dots in folder names ("/opt/tidewren-1.2/", "/home/j.smith/") are never taken for one.
#pragma once

#include <cstddef>

// File kinds by extension; 0 is no known kind.
using FileKind = int;

struct FileKindEntry {
    FileKind kind;
    const char* extension;
};
extern const FileKindEntry g_FileKinds[];
extern const size_t g_FileKindCount;

class PathString {
public:
    static constexpr int kMaxLength = 260;

    char path[kMaxLength + 1];
    // Where FileName, Folder and BaseName build their results; valid until the next such call.
    char scratch[kMaxLength + 1];

    PathString() { Clear(); }

    void Clear();
    // Empties the path, then copies text (at most 260 characters); 0 for a null or empty text, else 1.
    int Set(const char* text);
    // Formatted print into the path, cut at 260 characters; the resulting length, 0 without a format.
    int Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Appends only when the whole result stays within 260 characters; otherwise nothing changes.
    // 1 when the text was appended (an empty or null text changes nothing and gives 1), else 0.
    int Append(const char* text);
    // Appends "\" unless the path is empty or already ends with a separator (or is full).
    void AddBackslash();
    // The path is not empty and the file opens for reading.
    bool Exists() const;

    // The text after the dot that starts the extension; null when the last name has no dot.
    const char* Extension() const;
    FileKind KindFromExtension() const;
    // The extension of a kind without its dot; null for kinds that have none (10, 11, 12, 80) and for
    // kinds not in the table.
    static const char* ExtensionFromKind(FileKind kind);
    // Cuts the extension off; then, for a non-null ext, appends "." (unless ext holds one) and ext
    // when the result stays within 260 characters (otherwise the path stays cut).
    void SetExtension(const char* ext);
    void SetKind(FileKind kind);
    void SetWithKind(const char* text, FileKind kind);

    // Into scratch: the part after the last separator, else after the last ":", else the whole path.
    const char* FileName();
    // Into scratch: the path up to and including the last separator; ".\" when it has none.
    const char* Folder();
    // Into scratch: the whole path (wholePath) or its file name, without its extension.
    const char* BaseName(bool wholePath);

    // Each backslash followed by "n" becomes a carriage return and a line feed, in place.
    void ExpandNewlines();

    // The current folder with a trailing backslash (empty when it does not fit).
    void SetCurrentFolder();
    // The Windows folder with a trailing backslash (empty when it does not fit).
    void SetWindowsFolder();
    // The documents folder with a trailing backslash, then subfolder with a trailing backslash, created
    // when missing. When there is no documents folder, or the subfolder does not fit within 260
    // characters, the path is emptied and the result is false, so a caller never takes the documents
    // folder itself, or a path relative to the current folder, for the subfolder. True when the path is
    // not empty.
    bool SetDocumentsFolder(const char* subfolder);

private:
    // Where the last name of the path starts (after the last separator).
    size_t NameStart() const;
};
static_assert(sizeof(PathString) == 522);

// Global paths, empty until start-up fills them: the program's folder, the user-data folder and the
// folder of the last imported or exported setting file.
extern PathString g_BaseFolder;
extern PathString g_UserFolder;
extern PathString g_LastSettingsFolder;

// A name that stays in the folder it is put in: not empty, without a "\" or "/" separator, a ":" or "..".
bool IsPlainName(const char* name);

// Makes *text a C-heap copy of source: a new buffer of exactly the size needed when there is none or
// capacity is below it (the old one freed); a null source empties an existing buffer. Returns the
// size needed (length + 1), 0 for a null source or when memory runs out (the old text then stays).
int AssignHeapString(char** text, int capacity, const char* source);
