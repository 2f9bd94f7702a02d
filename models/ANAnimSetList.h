// A list of owned animation sets: the global registry of every set read with a model's controller,
// and the creature manager's two pools read from "ami" archive entries. A list makes controllers that
// hold all of its sets.
#pragma once

#include <cstdint>

#include "core/DynArray.h"

class ANAnimSet;
class ANController;
class PackFile;
struct ID3DXAnimationSet;

class ANAnimSetList {
public:
    OwnedPtrArray<ANAnimSet> sets;

    ANAnimSetList() = default;
    virtual ~ANAnimSetList() = default;
    ANAnimSetList(const ANAnimSetList&) = delete;
    ANAnimSetList& operator=(const ANAnimSetList&) = delete;

    // Every entry with the "ami" extension, in directory order, through LoadEntry; the number of sets
    // loaded. With clearFirst the list is emptied first.
    int LoadArchive(PackFile* archive, bool clearFirst);
    // The entry read as a set and added; null when it is missing or does not read.
    ANAnimSet* LoadEntry(PackFile* archive, const char* entryName);
    // Takes the set; one of the same name is deleted first. False (the set deleted) when the list
    // cannot grow.
    bool Add(ANAnimSet* set);
    // The set whose name equals the file title of name (no folder, no extension), ignoring case.
    ANAnimSet* FindByName(const char* name) const;
    ANAnimSet* FindBySet(const ID3DXAnimationSet* set) const;
    // Appends to out every set whose name contains text (case counts); out does not own them.
    void SelectByName(DynArray<ANAnimSet*>& out, const char* text) const;
    // A controller holding every set of the list in list order, with this list as its registry:
    // outputs 0 = the largest output count of the sets, tracks 0 = 2, events 0 = 30. Null when the
    // D3DX controller cannot be made.
    ANController* CreateController(uint32_t maxOutputs, uint32_t maxTracks, uint32_t maxEvents);
    void Clear() { sets.DeleteAll(); }
};

// Every set read with a model's controller block; every new ANController looks its sets up here.
extern ANAnimSetList g_AnimSetRegistry;
