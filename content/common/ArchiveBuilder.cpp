/*
 * Puts entries into a pack writer, then writes the archive to memory or to a file. The text and
 * raw-byte overloads end in the blob one, which checks the name and stamps the time.
 */
#include "content/common/ArchiveBuilder.h"

#include "core/Blob.h"
#include "core/PackFile.h"

#include <memory>

bool ArchiveBuilder::Add(const std::string& name, Blob* bytes, bool packed)
{
    // Owned before the checks, so a refused blob is freed.
    std::unique_ptr<Blob> owned(bytes);
    if (!bytes || name.empty() || name.size() > PackNameSize || name.find_first_of("\\/") != std::string::npos)
        return false;
    const int slot = m_writer.AddBlob(owned.release(), name.c_str(), packed ? 1 : 0);
    return slot >= 0 && m_writer.SetEntryTime(slot, kEntryTime);
}

bool ArchiveBuilder::Add(const std::string& name, const void* data, size_t size, bool packed)
{
    Blob* blob = new Blob;
    // The size is tested before the cast, which would cut it to 32 bits.
    if (size > 0xFFFFFFFFu || !blob->Assign(DWORD(size), data)) {
        delete blob;
        return false;
    }
    return Add(name, blob, packed);
}

bool ArchiveBuilder::Add(const std::string& name, const std::string& text, bool packed)
{
    return Add(name, text.data(), text.size(), packed);
}

Blob* ArchiveBuilder::ToMemory() { return m_writer.WriteToMemory(nullptr); }

bool ArchiveBuilder::WriteFile(const std::string& path) { return m_writer.Write(path.c_str(), true, false) == 1; }
