/*
 * Keeps animation sets under unique names and hands them out by name or by D3DX set. Sets from an
 * archive go through LoadArchive, LoadEntry and Add, and Add takes ownership whether it succeeds
 * or not. Controllers made here keep a plain pointer back to the list for their settings, so the
 * list must outlive them.
 */
#include "models/ANAnimSetList.h"

#include "core/PackFile.h"
#include "core/PathString.h"
#include "models/ANAnimSet.h"
#include "models/ANController.h"
#include "core/GlobalOrder.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

ANAnimSetList g_AnimSetRegistry TW_GLOBAL_MODELS;

int ANAnimSetList::LoadArchive(PackFile* archive, bool clearFirst)
{
    // Emptied before the archive is checked, so a null or closed archive still leaves the list
    // empty.
    if (clearFirst)
        Clear();
    if (!archive || !archive->IsOpen())
        return 0;
    int loaded = 0;
    for (int i = 1; i <= archive->Count(); ++i) {
        const PackEntry* entry = archive->EntryAt(i);
        // One byte longer than the field and zeroed, so that a name filling the field is still
        // terminated.
        char name[PackNameSize + 1] = {};
        std::memcpy(name, entry->name, PackFieldLength(entry->name));
        PathString path;
        path.Set(name);
        const char* extension = path.Extension();
        // Counts successful loads, not list growth: two entries holding sets of the same name
        // count as 2 but leave one set.
        if (extension && strcasecmp(extension, "ami") == 0 && LoadEntry(archive, name))
            ++loaded;
    }
    return loaded;
}

ANAnimSet* ANAnimSetList::LoadEntry(PackFile* archive, const char* entryName)
{
    if (!archive || !entryName)
        return nullptr;
    const Blob* bytes = archive->ReadEntry(entryName);
    ANAnimSet* set = new ANAnimSet;
    const bool read = set->ReadFromBlob(entryName, DataStream::kMemory, bytes);
    // The bytes must have been parsed by now; the entry is released whether the read succeeded or
    // not.
    archive->ReleaseCurrentEntry(true);
    if (!read) {
        delete set;
        return nullptr;
    }
    return Add(set) ? set : nullptr;
}

bool ANAnimSetList::Add(ANAnimSet* set)
{
    if (!set)
        return false;
    for (int32_t i = 0; i < sets.count; ++i)
        if (strcasecmp(sets[i]->Name(), set->Name()) == 0) {
            // The replacement goes to the end of the list: adding a new B to A, B, C gives A, C,
            // B. A controller that still holds the old D3DX set finds no entry for it afterwards.
            delete sets[i];
            sets.RemoveAt(uint32_t(i), 1);
            break;
        }
    if (!sets.Add(set)) {
        delete set;
        return false;
    }
    return true;
}

ANAnimSet* ANAnimSetList::FindByName(const char* name) const
{
    if (!name)
        return nullptr;
    PathString path;
    path.Set(name);
    const char* title = path.BaseName(false);
    for (ANAnimSet* set : sets)
        if (strcasecmp(set->Name(), title) == 0)
            return set;
    return nullptr;
}

ANAnimSet* ANAnimSetList::FindBySet(const ID3DXAnimationSet* set) const
{
    // An entry without a D3DX set would otherwise match null.
    if (!set)
        return nullptr;
    for (ANAnimSet* entry : sets)
        if (static_cast<const ID3DXAnimationSet*>(entry->set) == set)
            return entry;
    return nullptr;
}

void ANAnimSetList::SelectByName(DynArray<ANAnimSet*>& out, const char* text) const
{
    if (!text)
        return;
    for (ANAnimSet* set : sets)
        if (std::strstr(set->Name(), text))
            out.Add(set);
}

ANController* ANAnimSetList::CreateController(uint32_t maxOutputs, uint32_t maxTracks, uint32_t maxEvents)
{
    if (maxOutputs == 0)
        for (const ANAnimSet* set : sets)
            maxOutputs = std::max(maxOutputs, set->outputCount);
    ID3DXAnimationController* d3dx = nullptr;
    if (FAILED(D3DXCreateAnimationController(maxOutputs, uint32_t(sets.count), maxTracks ? maxTracks : 2,
                                             maxEvents ? maxEvents : 30, &d3dx)))
        return nullptr;
    for (const ANAnimSet* set : sets)
        if (set->set)
            d3dx->RegisterAnimationSet(set->set);
    ANController* controller = new ANController;
    // Registry and sets have to be in place before Adopt, which starts the controller's first set
    // with the settings found in the registry.
    controller->registry = this;
    controller->Adopt(d3dx);
    return controller;
}
