// The point sets of a model (block 0x800 of a model node): uint32 set count, then the sets.
#pragma once

#include "core/DynArray.h"
#include "models/PointSet.h"

class MeshFrame;

class PointSetList {
public:
    OwnedPtrArray<PointSet> sets;
    MeshFrame* owner = nullptr;  // the model root that holds the list
    UINT boundStride = 0;        // 0: none

    PointSetList() = default;
    PointSetList(const PointSetList& other) { CopyFrom(&other); }
    PointSetList& operator=(const PointSetList&) = delete;
    virtual ~PointSetList() = default;

    // False, with the list emptied, when the block is cut off or a set is broken (see PointSet::Read).
    bool Read(DataStream& stream, uint32_t vertexCount);
    bool Write(DataStream& out) const;
    // Copies of other's sets (empty for null); not bound to a stride.
    void CopyFrom(const PointSetList* other);
    void Release();
    void SetOwner(MeshFrame* frame) { owner = frame; }
    // The first set named name, ignoring case; null for none.
    PointSet* FindByName(const char* text) const;
    // Offsets of every set for the stride; nothing when already bound to it.
    void BindVertexStride(UINT stride);
};
