/*
 * Reads and writes the length-prefixed fields of the model entry. The reading functions leave the
 * stream just behind their field when they succeed, so calls chain in file order, and a false from
 * one ends the whole read. The writer first gathers models and objects in memory, because the
 * counts precede the items, and Write then lays them out in one pass.
 */
#include "aquarium/ModelInfo.h"

#include <cstring>
#include <memory>

namespace ModelInfo {

bool ReadExact(DataStream& in, void* bytes, uint32_t size)
{
    return size == 0 || in.Read(bytes, size) == int(size);
}

bool ReadName(DataStream& in, std::string& name)
{
    uint8_t length = 0;
    char text[256];
    // A one-byte length is at most 255, so the text always fits the buffer.
    if (!ReadExact(in, &length, 1) || !ReadExact(in, text, length))
        return false;
    name.assign(text, strnlen(text, length));
    return true;
}

bool WriteName(DataStream& out, const char* name)
{
    // The stored length counts the NUL: "rock" is written as 5 and five bytes.
    const size_t length = name && *name ? std::strlen(name) + 1 : 0;
    if (length > 255)
        return false;
    const uint8_t stored = uint8_t(length);
    return out.Write(&stored, 1) && (length == 0 || out.Write(name, DWORD(length)));
}

bool ReadBlock(DataStream& in, void* out, uint32_t capacity, uint32_t& length)
{
    // Compared with what remains instead of adding length to the position, where a huge length
    // could wrap around.
    if (!ReadExact(in, &length, 4) || length > in.Size() - uint32_t(in.Tell()))
        return false;
    const uint32_t kept = length < capacity ? length : capacity;
    if (!ReadExact(in, out, kept))
        return false;
    // Steps over what did not fit: a stored length of 12 with capacity 8 reads 8 bytes and skips
    // 4. With capacity 0 nothing is written to out, so it may be null.
    in.Seek(long(length - kept), 1);
    return true;
}

bool WriteBlock(DataStream& out, const void* bytes, uint32_t size)
{
    return out.Write(&size, 4) && (size == 0 || out.Write(bytes, size));
}

bool ReadModelNames(DataStream& in, std::vector<std::string>& names)
{
    uint16_t count = 0;
    if (!ReadExact(in, &count, 2))
        return false;
    names.clear();
    for (uint16_t i = 0; i < count; ++i) {
        std::string name;
        if (!ReadName(in, name))
            return false;
        // Empty names are kept too, since records refer to models by position.
        names.push_back(std::move(name));
    }
    return true;
}

bool SkipObjectPart(DataStream& in, uint8_t type)
{
    std::string name;
    uint32_t length = 0;
    if (!ReadName(in, name) || !ReadBlock(in, nullptr, 0, length))
        return false;
    return type != kWaterShadowType || ReadBlock(in, nullptr, 0, length);
}

}  // namespace ModelInfo

uint16_t ModelInfoWriter::Model(const char* name)
{
    for (size_t i = 0; i < models_.size(); ++i)
        if (models_[i] == name)
            return uint16_t(i);
    // Appending keeps the indices already handed out valid.
    models_.emplace_back(name);
    return uint16_t(models_.size() - 1);
}

void ModelInfoWriter::Object(uint8_t type, uint16_t modelIndex, const D3DXMATRIX& world, const char* name,
                             bool drawLast, const float* waterShadow)
{
    Record record{{ModelInfo::kRecordVersion, type, modelIndex, world}, name ? name : "", uint8_t(drawLast), {0.f, 0.f}};
    if (waterShadow)
        std::memcpy(record.waterShadow, waterShadow, sizeof record.waterShadow);
    objects_.push_back(record);
}

Blob* ModelInfoWriter::Write() const
{
    DataStream out;
    out.OpenMemoryForWriting();
    bool ok = true;
    const uint16_t modelCount = uint16_t(models_.size()), objectCount = uint16_t(objects_.size());
    // Once a write fails, ok short-circuits the later ones.
    ok = ok && out.Write(&modelCount, 2);
    for (const std::string& name : models_)
        ok = ok && ModelInfo::WriteName(out, name.c_str());
    ok = ok && out.Write(&objectCount, 2);
    for (const Record& record : objects_) {
        // The head goes out as raw memory, which relies on its packed layout of 68 bytes.
        ok = ok && out.Write(&record.head, sizeof record.head) && ModelInfo::WriteName(out, record.name.c_str()) &&
             ModelInfo::WriteBlock(out, &record.drawLast, 1);
        if (record.head.type == ModelInfo::kWaterShadowType)
            ok = ok && ModelInfo::WriteBlock(out, record.waterShadow, ModelInfo::kWaterShadowBlockSize);
    }
    // Taken even after a failure so that the bytes are freed here; on success the caller owns
    // them.
    std::unique_ptr<Blob> bytes(out.TakeWritten());
    return ok ? bytes.release() : nullptr;
}
