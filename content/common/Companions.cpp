/*
 * Writes a thumbnail and a title beside an archive, stopping at the first failure.
 */
#include "content/common/Companions.h"

#include "content/common/BmpWriter.h"
#include "core/Blob.h"

#include <cstdio>
#include <memory>

bool WriteWholeFile(const std::string& path, const void* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    // Closing flushes buffered bytes and can fail too; it comes first so that the file is closed
    // even after a short write.
    return std::fclose(file) == 0 && written;
}

bool WriteCompanions(const std::string& base, const Image& thumbnail, const std::string& title)
{
    std::unique_ptr<Blob> picture(WriteBmp(thumbnail));
    return picture && WriteWholeFile(base + ".bmp", picture->data, picture->size) &&
           WriteWholeFile(base + ".txt", title.data(), title.size());
}
