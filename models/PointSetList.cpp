/*
 * Keeps a model's point sets as one unit: reads and writes them in sequence, finds them by name
 * and binds them all to one vertex stride. The sets come out of Read and CopyFrom unbound, so
 * BindVertexStride must run before positions are written through them.
 */
#include "models/PointSetList.h"

#include "core/DataStream.h"
#include "models/BlockReader.h"
#include "models/BlockWriter.h"

#include <strings.h>

#include <memory>

bool PointSetList::Read(DataStream& stream, uint32_t vertexCount)
{
    Release();
    BlockReader in(stream);
    uint32_t count = 0;
    // The smallest set is a name length and three counts.
    if (!in.Value(count) || !in.Fits(count, 7))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        auto set = std::make_unique<PointSet>();
        // One broken set discards the whole list, since the start of the next set is known only
        // from reading this one to its end.
        if (!set->Read(stream, vertexCount) || !sets.Add(set.get())) {
            Release();
            return false;
        }
        set.release();
    }
    return true;
}

bool PointSetList::Write(DataStream& out) const
{
    bool ok = BlockWriter(out).Value(uint32_t(sets.count));
    for (const PointSet* set : sets)
        ok = ok && set->Write(out);
    return ok;
}

void PointSetList::CopyFrom(const PointSetList* other)
{
    if (other == this)
        return;
    Release();
    if (!other)
        return;
    for (const PointSet* set : other->sets) {
        auto copy = std::make_unique<PointSet>();
        copy->CopyFrom(*set);
        if (sets.Add(copy.get()))
            copy.release();
    }
}

void PointSetList::Release()
{
    sets.DeleteAll();
    // Forgetting the stride makes the next bind build offsets for the newly loaded sets; otherwise
    // the same stride would be taken as already bound.
    boundStride = 0;
}

PointSet* PointSetList::FindByName(const char* text) const
{
    if (!text)
        return nullptr;
    for (PointSet* set : sets)
        if (set->name && strcasecmp(set->name, text) == 0)
            return set;
    return nullptr;
}

void PointSetList::BindVertexStride(UINT stride)
{
    // This makes repeated calls with an unchanged stride cheap. A set added to the list after
    // binding is not covered until the stride changes.
    if (stride == boundStride)
        return;
    boundStride = stride;
    for (PointSet* set : sets)
        set->BindVertexStride(stride);
}
