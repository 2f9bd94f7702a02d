/*
 * Compares narrow strings and converts UTF-8 to UTF-16. The comparison calls share CompareOrdinal,
 * which goes byte by byte and uses Fold when case is ignored. MultiByteToWideChar steps through
 * its input with DecodeUtf8, collects the units in a vector, and only then counts, copies or cuts
 * them for the caller's buffer.
 */
#include "platform/win/text.h"

#include "platform/win/errors.h"

#include <cstring>
#include <vector>

#define ERROR_NO_UNICODE_TRANSLATION 1113L

namespace {

// Ignores the locale, and bytes of multibyte UTF-8 characters pass unchanged.
int Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

int CompareOrdinal(LPCSTR a, LPCSTR b, bool ignoreCase)
{
    if (!a || !b)
        return a == b ? 0 : a ? 1 : -1;
    for (;; ++a, ++b) {
        // Compared as unsigned, bytes from 0x80 up sort after ASCII even where char is signed.
        int x = ignoreCase ? Fold(static_cast<unsigned char>(*a)) : static_cast<unsigned char>(*a);
        int y = ignoreCase ? Fold(static_cast<unsigned char>(*b)) : static_cast<unsigned char>(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

// The next code point of UTF-8 text, or -1 for an ill-formed sequence (one byte consumed).
long DecodeUtf8(const unsigned char* text, size_t size, size_t& pos)
{
    unsigned char lead = text[pos];
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // C0 and C1 could only start overlong forms, F5 and above would pass U+10FFFF, and 80 to BF
    // are continuation bytes, so none of them can lead.
    int extra = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2 : lead >= 0xF0 && lead <= 0xF4 ? 3 : -1;
    // pos + extra is the index of the sequence's last byte; a sequence cut off by the end of the
    // input is refused before it is read.
    if (extra < 0 || pos + size_t(extra) >= size) {
        ++pos;
        return -1;
    }
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07. For E2 82 AC the code goes 0x2,
    // 0x82, 0x20AC.
    long code = lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        unsigned char next = text[pos + size_t(i)];
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return -1;
        }
        code = (code << 6) | (next & 0x3F);
    }
    static const long kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, such as E0 80 80 for 0, and surrogates, which are not characters in
    // UTF-8.
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++pos;
        return -1;
    }
    pos += size_t(extra) + 1;
    return code;
}

}  // namespace

int lstrcmpiA(LPCSTR a, LPCSTR b) { return CompareOrdinal(a, b, true); }
int lstrcmpA(LPCSTR a, LPCSTR b) { return CompareOrdinal(a, b, false); }
int stricmp(const char* a, const char* b) { return CompareOrdinal(a, b, true); }
int lstrlenA(LPCSTR text) { return text ? int(std::strlen(text)) : 0; }

int MultiByteToWideChar(UINT, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideCount)
{
    if (!text || length == 0 || length < -1 || wideCount < 0 || (wideCount > 0 && !wide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t size = length == -1 ? std::strlen(text) + 1 : size_t(length);
    std::vector<WCHAR> out;
    // Enough for any input: a unit takes at least one byte, and a four-byte sequence gives two
    // units.
    out.reserve(size);
    std::vector<size_t> boundaries;  // where each character's units start, to cut only between characters
    for (size_t pos = 0; pos < size;) {
        long code = DecodeUtf8(bytes, size, pos);
        if (code < 0) {
            if (flags & MB_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            code = 0xFFFD;
        }
        boundaries.push_back(out.size());
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper bits give D83D and lower ten bits DE00.
            code -= 0x10000;
            out.push_back(WCHAR(0xD800 + (code >> 10)));
            out.push_back(WCHAR(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(WCHAR(code));
        }
    }
    if (wideCount == 0)
        return int(out.size());
    if (out.size() > size_t(wideCount)) {
        // Keeps the last character start within the buffer. "A" plus a surrogate pair starts at 0
        // and 1, so with room for 2 units only "A" is copied.
        size_t fits = 0;
        for (size_t start : boundaries)
            if (start <= size_t(wideCount))
                fits = start;
        std::memcpy(wide, out.data(), fits * sizeof(WCHAR));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(wide, out.data(), out.size() * sizeof(WCHAR));
    return int(out.size());
}
