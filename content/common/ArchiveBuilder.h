// Packed archives made by the content makers: every entry gets one fixed time stamp, so that two
// builds write the same bytes, and names that the archive would cut are refused rather than cut.
#pragma once

#include "core/PackWriter.h"

#include <cstddef>
#include <string>

struct Blob;

class ArchiveBuilder {
public:
    // The time stamp of every entry: 1 June 2024, 00:00.
    static constexpr FILETIME kEntryTime = {0xA553C000u, 0x01DAB3B6u};

    // Adds the blob (taken over, also on failure) as a packed entry, or stored raw when packed is false.
    // False for a null blob, an empty name or one longer than an entry name holds (22 bytes).
    bool Add(const std::string& name, Blob* bytes, bool packed = true);
    bool Add(const std::string& name, const void* data, size_t size, bool packed = true);
    bool Add(const std::string& name, const std::string& text, bool packed = true);

    // A nested archive's bytes: no header name. Null when memory runs out.
    Blob* ToMemory();
    // Writes the archive at path with the file's title as its header name; false when it cannot.
    bool WriteFile(const std::string& path);

    // The header's kind byte: 2 for a tidewren species of the second kind.
    void SetKind(uint8_t kind) { m_writer.SetKind(kind); }

    int Count() const { return m_writer.UsedCount(); }
    // Whether an entry of the name (ignoring case) is in the archive already.
    bool Has(const std::string& name) const { return m_writer.FindEntry(name.c_str()) >= 0; }

private:
    PackWriter m_writer;
};
