// The species the aquarium can show (one fish archive each in "Fish\"), the population of 64 slots kept
// in the user settings, and the timers of random-fish changes, camera follow and automatic feeding.
// The creature manager derives from it and makes and removes the slots' creatures.
#pragma once

#include "core/DynArray.h"
#include "core/PathString.h"
#include "platform/win/types.h"

#include <cstdint>

class PackFile;

struct SpeciesEntry {
    int32_t id;         // the number after the prefix in the archive's name
    int32_t enabled;    // 1 when random slots may draw the species
    HGLOBAL thumbnail;  // a packed DIB, or null
    char name[64];      // empty until the thumbnails are loaded
};

class FishCatalogue {
public:
    static constexpr int kSlotCapacity = 64;
    // A slot holding this id receives a species drawn from the enabled ones each time it is filled.
    static constexpr int32_t kRandomSpecies = 9999;

    FishCatalogue() = default;
    // Frees the thumbnails.
    virtual ~FishCatalogue();
    FishCatalogue(const FishCatalogue&) = delete;
    FishCatalogue& operator=(const FishCatalogue&) = delete;

    // Whether a number found after the prefix names a species; every one does here.
    virtual bool IsValidId(int32_t id);
    // Makes the slot's creature from the opened archive; false when it cannot be made. The base makes
    // nothing and succeeds.
    virtual bool SpawnInSlot(int32_t id, int slot, PackFile* archive);
    virtual void RemoveSlot(int32_t id, int slot);
    // Removes every slot creature and forgets the slots' creatures.
    virtual void ClearSlotCreatures();
    virtual void FeedAll();
    virtual void FocusRandomCreature();
    virtual void ShowInfoPicture(int32_t id);
    // The install folder's "Fish\" + prefix + "*.vmf".
    virtual void FileMask(PathString* mask);

    // The species in name order, then the enabled ones from the settings and the follow and feed timers.
    void Scan();
    // Once per run: each species' thumbnail and the first line (at most 63 bytes) of its name file.
    void LoadThumbnails();
    void FreeThumbnails();
    // With flag 0x200 every species; otherwise those of the settings' list (its count taken within 0..64).
    void LoadEnabledFromSettings();
    // The enabled ids into the settings' list (at most 64) with their count; flag 0x200 when all are.
    void StoreEnabledIds();
    // Reseeds the random generator; the pool becomes the enabled species and no slot keeps a pick.
    void RebuildPool();
    // A species from the pool (0 when it is empty); with flag 0x80 it leaves the pool.
    int32_t PickRandom();

    // 1 when a creature of the species (a random one for 9999) was put into the first free slot. Ids of
    // 0 or less are never species.
    int AddFish(int32_t id);
    // 1 when the highest slot holding the id was emptied.
    int RemoveFish(int32_t id);
    void ClearSlots(bool clearSettings);
    // Every slot creature goes; then the settings' slots are filled again in their order, packed to the
    // front, and those whose fish cannot be had are left empty. Running it again gives the same fish.
    void ReloadFromSettings();
    // The random fish are removed and up to n new ones added.
    void ReplaceRandomFish(int n);
    // ReplaceRandomFish with as many as there are random slots, at most once per 0.2 s of run time.
    void ChangeRandomFishNow();

    bool HasFreeSlot() const { return FirstFreeSlot() >= 0; }
    // The lowest slot whose settings id is 0; -1 when none is.
    int FirstFreeSlot() const;
    int CountSlotsWithId(int32_t id) const;
    // The install folder's "Fish\" + prefix + id + ".vmf"; false (the path emptied) for ids of 0 or less
    // and paths that do not fit.
    bool BuildFishPath(int32_t id, PathString* path) const;

    // dt in seconds.
    void TickChangeTimer(float dt);
    void TickFollowTimer(float dt);
    void TickFeedTimer(float dt);
    // The interval from its slider in the settings, as "mm:ss" (or "hh:mm:ss" from an hour).
    const char* SetChangeInterval();
    const char* SetFollowInterval();
    const char* SetFeedInterval();
    int ChangeSliderRange() const;
    int FollowSliderRange() const;

    DynArray<SpeciesEntry> entries;
    int32_t slotCapacity = kSlotCapacity;
    int32_t usedCount = 0;
    const char* filePrefix = "";
    DynArray<int32_t> randomPool;
    int32_t randomPicks[kSlotCapacity] = {};
    float changeInterval = 0, changeAccumulator = 0;
    float followInterval = 0, followAccumulator = 0;
    float feedInterval = 0, feedAccumulator = 0;

private:
    // Puts a random slot's species back into the pool unless it is there.
    void ReturnToPool(int32_t species);
    // Empties the slot of the settings and its pick, after its creature went.
    void EmptySlot(int slot);

    double nextChangeTime_ = 0;  // run time before which ChangeRandomFishNow does nothing
    bool thumbnailsLoaded_ = false;
};
