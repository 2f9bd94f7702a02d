/*
 * Serialises tank data into newly allocated blobs by laying raw bytes end to end in a growing
 * buffer. Both writers fill that buffer and hand its contents over in the last step, so a box list
 * that is refused midway returns null with no blob to free. A blob that is returned belongs to the
 * caller.
 */
#include "content/common/TankWriter.h"

#include "core/Blob.h"

#include <cstring>
#include <vector>

namespace {

class Bytes {
public:
    // Copies the object's memory as it stands, padding included, so it suits only plain types
    // without pointers or owned data.
    template <typename T>
    void Put(const T& value)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        m_bytes.insert(m_bytes.end(), p, p + sizeof value);
    }
    void PutBytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
    }
    Blob* Take() const
    {
        Blob* blob = new Blob;
        if (!blob->Assign(DWORD(m_bytes.size()), m_bytes.data())) {
            delete blob;
            return nullptr;
        }
        return blob;
    }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace

Blob* WriteTankParams(const TankParams& params)
{
    Bytes out;
    out.PutBytes(&params, TankParams::Size);
    return out.Take();
}

Blob* WriteSceneBoxes(const SceneBoxList& boxes)
{
    Bytes out;
    // The layout is the box count, then each box's record followed directly by its own tags; the
    // record's tag count tells where the next box begins.
    out.Put(uint32_t(boxes.count));
    for (const SceneBox* box : boxes) {
        SceneBoxRecord record{};
        const size_t length = strnlen(box->name, sizeof box->name);
        if (length >= size_t(SceneBoxRecord::NameSize))
            return nullptr;
        std::memcpy(record.name, box->name, length);
        record.value0 = box->value0;
        record.value1 = box->value1;
        record.value2 = box->value2;
        record.value3 = box->value3;
        std::memcpy(record.matrix, &box->matrix, sizeof record.matrix);
        record.tagCount = box->tags.count;
        out.Put(record);
        for (const SceneBoxTag& tag : box->tags) {
            if (strnlen(tag.key, sizeof tag.key) > 7)
                return nullptr;
            // The key is copied into a zeroed tag, so stray bytes after its end in the source are
            // not written out.
            SceneBoxTag stored{};
            std::memcpy(stored.key, tag.key, strnlen(tag.key, 7));
            stored.value = tag.value;
            out.Put(stored);
        }
    }
    return out.Take();
}
