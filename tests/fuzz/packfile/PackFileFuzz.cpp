// Opens any bytes as an archive from memory and reads, finds and extracts what it lists.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/Blob.h"
#include "core/PackFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<Blob> bytes(new Blob);
    bytes->Assign(DWORD(size), data);
    PackFile archive(bytes.get());
    if (!archive.IsOpen())
        return 0;
    for (int i = 1; i <= archive.Count() && i <= 64; ++i) {
        const PackEntry* entry = archive.EntryAt(i);
        char name[PackNameSize + 1] = {};
        for (size_t k = 0; k < PackNameSize && entry->name[k]; ++k)
            name[k] = entry->name[k];
        archive.FindEntry(name);
        archive.FindEntryByExtension("txt");
        PackFile::IsPlainName(entry->name, PackNameSize);
        if (Blob* blob = archive.ReadEntryAt(i)) {
            // A nested archive is opened from the entry's memory.
            PackFile nested(blob);
            if (nested.IsOpen())
                nested.ReadEntryAt(1);
        }
    }
    return 0;
}
