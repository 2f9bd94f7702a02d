/*
 * Turns a stored part-controller block into live controllers bound to a model's point sets, and
 * shares one such set among the objects showing that model. Acquire opens the model's block in
 * memory and runs Read on it once; CreatePlayers then gives an object players of its own. Each
 * Acquire that returned a set needs one Release, because the controllers that the players refer to
 * are deleted with the set.
 */
#include "models/PartControllerSet.h"

#include "core/DataStream.h"
#include "models/BlockReader.h"
#include "models/BlockWriter.h"
#include "models/MeshFrame.h"
#include "models/PartPlayerList.h"
#include "models/PointSetList.h"
#include "core/GlobalOrder.h"

#include <vector>

PartControllerSetRegistry g_PartControllerSets TW_GLOBAL_MODELS;

bool WritePartControllers(DataStream& out, const std::vector<PartControllerRecord>& records)
{
    BlockWriter w(out);
    w.Value(uint32_t(records.size()));
    for (const PartControllerRecord& r : records) {
        w.ShortText(r.pointSet.c_str());
        w.Value(r.kind);
        w.Value(r.partType);
        w.Value(uint32_t(r.params.size()));
        w.Bytes(r.params.data(), r.params.size());
    }
    return w.Ok();
}

bool PartControllerSet::Read(DataStream& stream, MeshFrame* model)
{
    root = model;
    controllers.DeleteAll();
    BlockReader in(stream);
    uint32_t count = 0;
    // The smallest record is a name length, kind, part type and parameter length.
    if (!in.Value(count) || !in.Fits(count, 7))
        return false;
    // A block cut off or inconsistent leaves the set empty.
    for (uint32_t i = 0; i < count; ++i) {
        char name[256];
        uint8_t kind = 0, partType = 0;
        uint32_t length = 0;
        std::vector<uint8_t> params;
        // The order of the tests matters: the length is checked against what the stream still
        // holds before the vector grows to it, so a damaged length cannot ask for a huge
        // allocation.
        if (!in.ShortText(name, sizeof name) || !in.Value(kind) || !in.Value(partType) || !in.Value(length) ||
            !in.Fits(length, 1) || (params.resize(length), !in.Bytes(params.data(), length))) {
            controllers.DeleteAll();
            return false;
        }
        PointSet* set = model && model->pointSets ? model->pointSets->FindByName(name) : nullptr;
        std::unique_ptr<PartController> controller = set ? PartController::Create(kind) : nullptr;
        // The record's bytes are already consumed here, so passing over it leaves the stream at
        // the next record.
        if (!controller || !controller->ReadParams(params.data(), params.size()) || !controller->BindPointSet(set))
            continue;
        controller->partType = partType ? partType : PartTypeFromName(set->name);
        controller->AttachToModel(model);
        // The array owns the controller only once Add succeeds; until then the unique_ptr would
        // delete it.
        if (controllers.Add(controller.get()))
            controller.release();
    }
    return true;
}

void PartControllerSet::CreatePlayers(PartPlayerList* out)
{
    if (!out)
        return;
    out->DeleteAll();
    for (PartController* controller : controllers)
        if (std::unique_ptr<PartPlayer> player = controller->CreatePlayer(); player && out->Add(player.get()))
            player.release();
}

PartControllerSet* PartControllerSetRegistry::Acquire(MeshFrame* model)
{
    for (PartControllerSet* set : sets) {
        if (set->root == model) {
            ++set->refCount;
            return set;
        }
    }
    auto set = std::make_unique<PartControllerSet>();
    set->root = model;
    if (model && model->partControllerData && model->pointSets) {
        DataStream stream;
        if (stream.Open(nullptr, DataStream::kMemory, model->partControllerData.get()))
            set->Read(stream, model);
    }
    // A set whose block failed to read is registered too, empty, so later calls share it and do
    // not parse the block again.
    if (!sets.Add(set.get()))
        return nullptr;
    ++set->refCount;
    return set.release();
}

void PartControllerSetRegistry::Release(MeshFrame* model)
{
    for (PartControllerSet* set : sets) {
        if (set->root == model) {
            // After two Acquires the count is 2, and the second Release brings it to 0. The loop
            // has to end after the removal, which changes the array being walked.
            if (--set->refCount <= 0)
                sets.RemoveAndDelete(set, 1);
            return;
        }
    }
}
