/*
 * Edits one path in place in a fixed buffer and reads its parts back out. NameStart finds where
 * the last name begins, and the extension, folder and name methods build on that position. Methods
 * that change the path write to path itself, while FileName, Folder and BaseName copy their result
 * to scratch, so a caller uses or copies it before the next such call on the same object. Text
 * beyond the 260-character bound is cut by Set and Format but refused whole by Append.
 */
#include "core/PathString.h"

#include "platform/win/crt_io.h"
#include "platform/win/files.h"
#include "platform/win/module.h"
#include "platform/win/shell.h"
#include "platform/win/text.h"
#include "core/GlobalOrder.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const FileKindEntry g_FileKinds[] = {
    {1, "dib"},   {2, "bmp"},   {2, "msk"},   {3, "dds"},   {4, "argb"},  {5, "spr"},   {6, "jpg"},
    {7, "png"},   {8, "gif"},   {9, "tga"},   {10, "hdr"},  {11, "pfm"},  {12, "ppm"},  {13, "raw"},
    {21, "txt"},  {22, "ini"},  {23, "sys"},  {31, "avi"},  {32, "wav"},  {33, "mdi"},  {34, "rgn"},
    {51, "3ds"},  {52, "x"},    {53, "msh"},  {54, "mesh"}, {56, "m8"},   {57, "ami"},  {58, "bone"},
    {59, "att"},  {60, "att+"}, {80, "def"},  {83, "fx"},   {84, "fxo"},  {121, "zip"}, {122, "vmx"},
    {125, "vmf"},
};
const size_t g_FileKindCount = sizeof(g_FileKinds) / sizeof(g_FileKinds[0]);

PathString g_BaseFolder TW_GLOBAL_CORE;
PathString g_UserFolder TW_GLOBAL_CORE;
PathString g_LastSettingsFolder TW_GLOBAL_CORE;

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Copies at most 260 characters and always terminates.
void CopyBounded260(char* destination, const char* source)
{
    // The destination needs 261 bytes: a 300-character source leaves 260 characters and a NUL at
    // index 260.
    size_t length = std::strlen(source);
    if (length > size_t(PathString::kMaxLength))
        length = PathString::kMaxLength;
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

}  // namespace

void PathString::Clear()
{
    std::memset(path, 0, sizeof(path));
    std::memset(scratch, 0, sizeof(scratch));
}

int PathString::Set(const char* text)
{
    // The path is emptied before text is read, so text must not point into this same path.
    path[0] = '\0';
    if (!text || !*text)
        return 0;
    CopyBounded260(path, text);
    return 1;
}

int PathString::Format(const char* format, ...)
{
    if (!format)
        return 0;
    va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(path, sizeof(path), format, arguments);
    va_end(arguments);
    if (written < 0) {
        path[0] = '\0';
        return 0;
    }
    // vsnprintf reports the length the uncut text would have had, so the kept text is measured
    // instead: a 300-character result gives 260.
    return int(std::strlen(path));
}

int PathString::Append(const char* text)
{
    if (!text || !*text)
        return 1;
    size_t length = std::strlen(path);
    size_t extra = std::strlen(text);
    // A path of 258 characters takes two more but not three. The copy below brings the NUL along
    // with the text.
    if (length + extra > size_t(kMaxLength))
        return 0;
    std::memcpy(path + length, text, extra + 1);
    return 1;
}

void PathString::AddBackslash()
{
    size_t length = std::strlen(path);
    if (length == 0 || IsSeparator(path[length - 1]))
        return;
    Append("\\");
}

bool PathString::Exists() const
{
    if (!path[0])
        return false;
    FILE* file = tw_fopen(path, "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

size_t PathString::NameStart() const
{
    // Each separator moves the start past itself, so the last one decides: "a/b\c.txt" gives 4. A
    // path that ends in a separator gives its own length, which means an empty name.
    size_t start = 0;
    for (size_t i = 0; path[i]; ++i)
        if (IsSeparator(path[i]))
            start = i + 1;
    return start;
}

const char* PathString::Extension() const
{
    const char* dot = std::strrchr(path + NameStart(), '.');
    return dot ? dot + 1 : nullptr;
}

FileKind PathString::KindFromExtension() const
{
    const char* extension = Extension();
    if (!extension)
        return 0;
    for (size_t i = 0; i < g_FileKindCount; ++i)
        if (lstrcmpiA(extension, g_FileKinds[i].extension) == 0)
            return g_FileKinds[i].kind;
    return 0;
}

const char* PathString::ExtensionFromKind(FileKind kind)
{
    // These kinds do stand in the table, so KindFromExtension finds them, but they have no way
    // back: SetKind(10) turns "sky.hdr" into "sky".
    if (kind == 10 || kind == 11 || kind == 12 || kind == 80)
        return nullptr;
    for (size_t i = 0; i < g_FileKindCount; ++i)
        if (g_FileKinds[i].kind == kind)
            return g_FileKinds[i].extension;  // kind 2 finds "bmp" before "msk"
    return nullptr;
}

void PathString::SetExtension(const char* ext)
{
    // The old extension goes first, so it does not count towards the bound: "a.txt" becomes
    // "a.vmf" with either "vmf" or ".vmf".
    if (char* dot = std::strrchr(path + NameStart(), '.'))
        *dot = '\0';
    if (!ext)
        return;
    size_t length = std::strlen(path);
    bool addDot = !std::strchr(ext, '.');
    if (length + (addDot ? 1 : 0) + std::strlen(ext) > size_t(kMaxLength))
        return;
    if (addDot)
        std::strcat(path, ".");
    std::strcat(path, ext);
}

void PathString::SetKind(FileKind kind) { SetExtension(ExtensionFromKind(kind)); }

void PathString::SetWithKind(const char* text, FileKind kind)
{
    Set(text);
    SetKind(kind);
}

const char* PathString::FileName()
{
    size_t start = NameStart();
    // Without a separator a drive prefix still has to go: "c:readme.txt" gives "readme.txt".
    if (start == 0)
        if (const char* colon = std::strrchr(path, ':'))
            start = size_t(colon - path) + 1;
    CopyBounded260(scratch, path + start);
    return scratch;
}

const char* PathString::Folder()
{
    size_t start = NameStart();
    if (start == 0) {
        CopyBounded260(scratch, ".\\");
        return scratch;
    }
    std::memcpy(scratch, path, start);
    scratch[start] = '\0';
    return scratch;
}

const char* PathString::BaseName(bool wholePath)
{
    size_t nameStart = 0;
    if (wholePath) {
        CopyBounded260(scratch, path);
        // Scratch now mirrors path, so an offset found in path fits it too, and "a.b\c" keeps the
        // dot of its folder. In the other branch scratch holds just the name, which starts at 0.
        nameStart = NameStart();
    } else {
        FileName();
    }
    if (char* dot = std::strrchr(scratch + nameStart, '.'))
        *dot = '\0';
    return scratch;
}

void PathString::ExpandNewlines()
{
    for (size_t i = 0; path[i] && path[i + 1]; ++i)
        if (path[i] == '\\' && path[i + 1] == 'n') {
            // Two characters replace two, so nothing moves and the length stays the same. A real
            // path would change as well: "C:\new" loses its backslash and n.
            path[i] = '\r';
            path[i + 1] = '\n';
            ++i;
        }
}

void PathString::SetCurrentFolder()
{
    // When the buffer is too small the call returns the size it needs, NUL included, so a result
    // above 260 means that no folder was stored. AddBackslash then leaves the emptied path empty.
    if (GetCurrentDirectoryA(kMaxLength + 1, path) > DWORD(kMaxLength))
        path[0] = '\0';
    AddBackslash();
}

void PathString::SetWindowsFolder()
{
    if (GetWindowsDirectoryA(path, kMaxLength + 1) > UINT(kMaxLength))
        path[0] = '\0';
    AddBackslash();
}

bool PathString::SetDocumentsFolder(const char* subfolder)
{
    path[0] = '\0';
    // The function is looked up at run time, and the library stays loaded until the call is done.
    // A missing library, function or folder leaves the path empty, so the one test after this
    // block covers all three.
    if (HMODULE library = LoadLibraryA("SHFolder.dll")) {
        typedef HRESULT (*GetFolderPath)(HWND, int, HANDLE, DWORD, LPSTR);
        auto getFolderPath = reinterpret_cast<GetFolderPath>(GetProcAddress(library, "SHGetFolderPathA"));
        if (getFolderPath) {
            char folder[MAX_PATH] = "";
            if (SUCCEEDED(getFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder)))
                Set(folder);
            AddBackslash();
        }
        FreeLibrary(library);
    }
    // Without a documents folder the subfolder alone would be a path relative to wherever the program
    // runs: the caller falls back to a folder it knows instead.
    if (!path[0])
        return false;
    if (subfolder && *subfolder) {
        // The subfolder and its backslash must both fit: the documents folder alone would name the
        // wrong folder (deleting the saved data would then empty the documents folder).
        size_t length = std::strlen(path) + std::strlen(subfolder);
        // The last character can be read because subfolder is not empty here. With 250 characters
        // in the path, a 10-character subfolder without a separator needs 261 and is refused.
        bool needsSeparator = !IsSeparator(subfolder[std::strlen(subfolder) - 1]);
        if (length + (needsSeparator ? 1 : 0) > size_t(kMaxLength)) {
            path[0] = '\0';
            return false;
        }
        Append(subfolder);
        AddBackslash();
        CreateDirectoryA(path, nullptr);
    }
    return path[0] != '\0';
}

bool IsPlainName(const char* name)
{
    // Two dots in a row are refused anywhere in the name, so "a..b" fails while "a.b" passes.
    return name && *name && !std::strpbrk(name, "\\/:") && !std::strstr(name, "..");
}

int AssignHeapString(char** text, int capacity, const char* source)
{
    if (!text)
        return 0;
    if (!source) {
        if (*text && capacity > 0)
            (*text)[0] = '\0';
        return 0;
    }
    int needed = int(std::strlen(source)) + 1;
    // "abcd" needs 5 bytes, so a capacity of 4 leads to a new buffer. Source must not point into
    // the old text, which is freed before the copy.
    if (!*text || capacity < needed) {
        char* fresh = static_cast<char*>(std::malloc(size_t(needed)));
        if (!fresh)
            return 0;
        std::free(*text);
        *text = fresh;
    }
    std::memcpy(*text, source, size_t(needed));
    return needed;
}
