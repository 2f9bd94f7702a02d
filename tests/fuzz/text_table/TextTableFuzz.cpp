// Any bytes as a text table, as the language and tank texts are read: every value found must end
// inside the text, and every way the program reads one (numbers, colours, rectangles, file-dialog
// filters) must stay inside it too.
#include "core/Blob.h"
#include "core/TextTable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The first keys the bytes hold at the starts of their lines, as the table's parser looks for them.
size_t KeysIn(const uint8_t* data, size_t size, int* keys, size_t capacity)
{
    size_t found = 0;
    for (size_t i = 0; i + 4 <= size && found < capacity; ++i) {
        if (i > 0 && data[i - 1] != '\n' && data[i - 1] != '\r' && data[i - 1] != 0)
            continue;
        int key = 0;
        bool digits = true;
        for (size_t k = 0; k < 4 && digits; ++k) {
            digits = data[i + k] >= '0' && data[i + k] <= '9';
            key = key * 10 + (data[i + k] - '0');
        }
        if (digits)
            keys[found++] = key;
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    Blob* blob = new Blob;
    if (size && !blob->Assign(DWORD(size), data)) {
        delete blob;
        return 0;
    }
    TextTable table;
    table.Parse(blob);
    int keys[32];
    const size_t count = KeysIn(data, size, keys, 32);
    static const char kTail[] = "All files\0*.*\0";
    for (size_t i = 0; i < count; ++i) {
        const int key = keys[i];
        if (const char* value = table.Find(key))
            (void)std::strlen(value);
        int a = 0, b = 0, c = 0, d = 0, four[4] = {};
        float f = 0.f;
        COLORREF colour = 0;
        RECT rect{};
        table.GetInt(key, &a);
        table.GetInt4(key, &a, &b, &c, &d);
        table.GetFloat(key, &f);
        table.GetPoint(key, four);
        table.GetInts4(key, four);
        table.GetColour(key, &colour);
        table.GetRect(key, &rect);
        char filter[64];
        table.AppendFilter(filter, sizeof filter, key, kTail, kTail);
    }
    table.Find(-1);
    return 0;
}
