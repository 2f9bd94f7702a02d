// The part controllers of one model, read once from the part-controller block of its root and shared
// by every object that shows the model, and the registry that keeps one set per model root.
//
// Part-controller block, little-endian: uint32 record count; per record uint8 name length and the
// name of the point set driven, uint8 kind (0 plain, 1 box wave, 2 hinge, 3 morph, 4 eye), uint8 part
// type (0: from the name), uint32 parameter length and the kind's parameter record.
#pragma once

#include "core/DynArray.h"
#include "models/PartController.h"

#include <string>
#include <vector>

class DataStream;
class MeshFrame;
class PartPlayerList;

// One record of the block, as a maker writes it.
struct PartControllerRecord {
    std::string pointSet;
    uint8_t kind = kPartPlain;
    uint8_t partType = 0;
    std::vector<uint8_t> params;

    // The bytes of a parameter record.
    template <typename Params>
    static std::vector<uint8_t> ParamsOf(const Params& record)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
        return std::vector<uint8_t>(bytes, bytes + sizeof record);
    }
};

// Writes the block; false for a name over 255 bytes or a failed write.
bool WritePartControllers(DataStream& out, const std::vector<PartControllerRecord>& records);

class PartControllerSet {
public:
    MeshFrame* root = nullptr;  // the model the set belongs to
    OwnedPtrArray<PartController> controllers;
    int32_t refCount = 0;

    // Reads the block against root's point sets: a record whose point set is missing, whose kind is
    // unknown or whose parameters cannot be used is passed over. False, with no controllers, when the
    // block is cut off.
    bool Read(DataStream& stream, MeshFrame* model);
    // Empties the list, then one new player per controller that moves, in controller order.
    void CreatePlayers(PartPlayerList* out);
};

class PartControllerSetRegistry {
public:
    OwnedPtrArray<PartControllerSet> sets;

    // The set of the model root with its count raised: the one made before, else a new one read
    // from the root's part-controller block (empty without a block or point sets).
    PartControllerSet* Acquire(MeshFrame* model);
    // Lowers the count; at 0 the set is deleted.
    void Release(MeshFrame* model);
};

extern PartControllerSetRegistry g_PartControllerSets;
