/*
 * Turns the bytes of a tank entry into owned boxes and answers questions about them. Load moves
 * one cursor through the records, checks the bytes left before each copy, and hands every finished
 * box to the list. Find and the geometry methods read what it stored.
 */
#include "aquarium/SceneBox.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/Blob.h"
#include "platform/win/text.h"

namespace {

float AxisLength(const D3DXMATRIX& m, int row, float s)
{
    // Row i of the matrix is the image of unit axis i, so its length is the scale along that axis:
    // a row (0, 3, 4) with s = 0.5 gives 2.5.
    return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]) *
           std::fabs(s);
}

bool IsFinite(const float (&values)[16])
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

}  // namespace

D3DXVECTOR3 SceneBox::HalfExtents(float s) const
{
    return {AxisLength(matrix, 0, s), AxisLength(matrix, 1, s), AxisLength(matrix, 2, s)};
}

void SceneBox::Bounds(AxisBox& out, float scale) const
{
    const D3DXVECTOR3 centre = Centre();
    const D3DXVECTOR3 half = HalfExtents(scale * 0.5f);
    out.min = centre - half;
    out.max = centre + half;
}

bool SceneBoxList::Load(const Blob* entry)
{
    return entry && Load(entry->data, entry->size);
}

bool SceneBoxList::Load(const void* bytes, size_t size)
{
    if (!bytes)
        return false;
    const auto* at = static_cast<const uint8_t*>(bytes);
    const uint8_t* const end = at + size;
    uint32_t boxes = 0;
    if (size < sizeof boxes)
        return true;
    std::memcpy(&boxes, at, sizeof boxes);
    at += sizeof boxes;
    for (uint32_t i = 0; i < boxes; ++i) {
        SceneBoxRecord record;
        if (size_t(end - at) < sizeof record)
            break;
        std::memcpy(&record, at, sizeof record);
        at += sizeof record;
        // Multiplied in 64 bits: in 32 bits a tagCount of 357913942 times 12 would wrap to 8 and
        // pass.
        if (uint64_t(end - at) < uint64_t(record.tagCount) * sizeof(SceneBoxTag))
            break;
        const uint8_t* tags = at;
        at += size_t(record.tagCount) * sizeof(SceneBoxTag);
        // The cursor is already past the tags, so skipping here leaves it at the next record.
        if (!IsFinite(record.matrix))
            continue;

        auto box = std::make_unique<SceneBox>();
        std::memcpy(box->name, record.name, strnlen(record.name, sizeof record.name));
        box->value0 = record.value0;
        box->value1 = record.value1;
        box->value2 = record.value2;
        box->value3 = record.value3;
        box->matrix = D3DXMATRIX(record.matrix);
        if (record.tagCount && !box->tags.Reserve(record.tagCount))
            break;
        for (uint32_t t = 0; t < record.tagCount; ++t) {
            SceneBoxTag tag{};
            // At most seven characters go into the zeroed key, so it stays terminated.
            std::memcpy(tag.key, tags + t * sizeof tag, strnlen(reinterpret_cast<const char*>(tags + t * sizeof tag), 7));
            std::memcpy(&tag.value, tags + t * sizeof tag + 8, sizeof tag.value);
            box->tags.Add(tag);
        }
        if (!Add(box.get()))
            break;
        // Released only after Add succeeded; before that the unique_ptr still has to delete the
        // box.
        box.release();
    }
    return true;
}

SceneBox* SceneBoxList::Find(const char* name) const
{
    if (!name)
        return nullptr;
    for (SceneBox* box : *this)
        if (stricmp(box->name, name) == 0)
            return box;
    return nullptr;
}
