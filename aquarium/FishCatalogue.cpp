/*
 * Keeps the list of species found on disk and the tank's fixed row of fish slots. Scan fills the
 * list from file names, and the enabled species form a pool from which random fish are drawn. The
 * slots live in the user settings, where 0 means free and a random fish is stored as
 * kRandomSpecies, with the species actually drawn kept beside it in randomPicks. AddFish and
 * RemoveFish keep slots, picks and used count in step, and the tick methods add up time until a
 * change, a camera follow or a feeding is due.
 */
#include "aquarium/FishCatalogue.h"

#include "core/DataStream.h"
#include "core/FileList.h"
#include "core/PackFile.h"
#include "core/RuntimeSettings.h"
#include "core/TimeText.h"
#include "core/UserSettings.h"
#include "platform/win/windows.h"
#include "render/FrameTimer.h"
#include "render/PackedDib.h"

#include <algorithm>
#include <cstring>

namespace {

// Random fish are changed at most this often, in seconds of run time.
constexpr double kChangeSpacing = 0.2;
// The first camera follow comes this many seconds after the scan.
constexpr float kFirstFollowDelay = 5;

// The decimal number at the start of text: its leading digits, 0 when there are none or when they
// name a number beyond 32 bits (no sign is read, so no name gives a negative id).
int32_t LeadingNumber(const char* text)
{
    // Checking after each digit keeps the 64-bit value far from overflow. "12ab" gives 12, and
    // "ab" gives 0.
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > INT32_MAX)
            return 0;
    }
    return int32_t(value);
}

float SliderSeconds(int32_t position, float minimum) { return float(IntervalSliderToSeconds(position, int(minimum))); }

}  // namespace

FishCatalogue::~FishCatalogue() { FreeThumbnails(); }

// This and the short methods after it accept any id and create or remove nothing; the slot
// bookkeeping below calls them at the points where creatures come and go.
bool FishCatalogue::IsValidId(int32_t) { return true; }

bool FishCatalogue::SpawnInSlot(int32_t, int, PackFile*) { return true; }

void FishCatalogue::RemoveSlot(int32_t, int) {}

void FishCatalogue::ClearSlotCreatures() {}

void FishCatalogue::FeedAll() {}

void FishCatalogue::FocusRandomCreature() {}

void FishCatalogue::ShowInfoPicture(int32_t) {}

void FishCatalogue::FileMask(PathString* mask) { mask->Format("%sFish\\%s*.vmf", g_BaseFolder.path, filePrefix); }

void FishCatalogue::Scan()
{
    PathString mask;
    FileMask(&mask);
    FileList files;
    files.ScanFolder(mask.path, 1, false);
    const size_t prefixLength = std::strlen(filePrefix);
    for (const NamedObject* file = files.head; file; file = file->next) {
        const size_t length = std::strlen(file->name);
        // Names ending in a backslash are skipped, and so are names shorter than the prefix, since
        // the id is read from just past the prefix.
        if (length == 0 || file->name[length - 1] == '\\' || length < prefixLength)
            continue;
        const int32_t id = LeadingNumber(file->name + prefixLength);
        if (!IsValidId(id))
            continue;
        SpeciesEntry entry{id, 1, nullptr, {}};
        entries.Add(entry);
    }
    // Runs after the list is filled, because it overwrites the enabled flag of every entry.
    LoadEnabledFromSettings();
    followInterval = SliderSeconds(g_Settings->cameraFollowInterval, g_Runtime->cameraFollowMinimum);
    // With an interval of 60 the count starts at 55, so 5 more seconds reach it. An interval below
    // 5 gives a negative start and the same wait.
    followAccumulator = followInterval - kFirstFollowDelay;
    feedInterval = SliderSeconds(g_Settings->feedingInterval, g_Runtime->feedingMinimum);
    feedAccumulator = 0;
}

void FishCatalogue::LoadThumbnails()
{
    if (thumbnailsLoaded_)
        return;
    // Set before the loading, so files that are missing are not looked for again on the next call.
    thumbnailsLoaded_ = true;
    for (SpeciesEntry& entry : entries) {
        PathString path;
        if (!BuildFishPath(entry.id, &path))
            continue;
        path.SetExtension("bmp");
        PackedDib thumbnail;
        // Detach hands the bitmap's memory to the entry, and FreeThumbnails releases it with
        // GlobalFree.
        if (thumbnail.LoadBmp(path.path, DataStream::kFile, nullptr))
            entry.thumbnail = thumbnail.Detach();
        // The name is the file's first line, cut to the field at a character boundary.
        DataStream().ReadCompanionText(&path);
        // The path object now holds the text that was read, no longer a path.
        const size_t line = std::strcspn(path.path, "\r\n");
        const size_t length = PackNameLength(path.path, std::min(line, sizeof entry.name - 1));
        std::memcpy(entry.name, path.path, length);
        entry.name[length] = 0;
    }
}

void FishCatalogue::FreeThumbnails()
{
    for (SpeciesEntry& entry : entries) {
        if (entry.thumbnail)
            GlobalFree(entry.thumbnail);
        entry.thumbnail = nullptr;
    }
}

void FishCatalogue::LoadEnabledFromSettings()
{
    changeInterval = SliderSeconds(g_Settings->fishChangeInterval, g_Runtime->fishChangeMinimum);
    const bool all = g_Settings->flags.low & UserFlag::AllSpecies;
    for (SpeciesEntry& entry : entries)
        entry.enabled = all ? 1 : 0;
    if (all)
        return;
    // The stored count is clamped so that a bad setting cannot lead the loop outside the array.
    // Stored ids without an entry are passed over.
    const int count = std::clamp(g_Settings->enabledCount, 0, int(UserSettings::MaxEnabledSpecies));
    for (int i = 0; i < count; ++i)
        for (SpeciesEntry& entry : entries)
            if (entry.id == g_Settings->enabledSpecies[i]) {
                entry.enabled = 1;
                break;
            }
}

void FishCatalogue::StoreEnabledIds()
{
    int enabled = 0, stored = 0;
    for (const SpeciesEntry& entry : entries) {
        if (!entry.enabled)
            continue;
        // Counts every enabled species, even those beyond the room in the settings, because the
        // AllSpecies flag depends on the full number. An empty list counts as all enabled.
        ++enabled;
        if (stored < UserSettings::MaxEnabledSpecies)
            g_Settings->enabledSpecies[stored++] = entry.id;
    }
    std::fill(g_Settings->enabledSpecies + stored, g_Settings->enabledSpecies + UserSettings::MaxEnabledSpecies, 0);
    g_Settings->enabledCount = stored;
    g_Settings->flags.Set(UserFlag::AllSpecies, 0, enabled == entries.count);
}

void FishCatalogue::RebuildPool()
{
    srand(GetTickCount());
    // The picks are forgotten here, so random fish must be taken out of their slots first;
    // RemoveFish and ReplaceRandomFish need the pick to know which species to remove.
    std::fill(std::begin(randomPicks), std::end(randomPicks), 0);
    randomPool.RemoveAll();
    for (const SpeciesEntry& entry : entries)
        if (entry.enabled && entry.id > 0)
            randomPool.Add(entry.id);
}

int32_t FishCatalogue::PickRandom()
{
    const int n = randomPool.count;
    if (n == 0)
        return 0;
    // With rand() at 32767 the product is n itself, one past the end, hence the min. For n = 4,
    // 16384 gives index 2 and 32767 gives 4, cut to 3.
    const int index = std::min(int(double(rand()) / 32767.0 * n), n - 1);
    const int32_t species = randomPool[uint32_t(index)];
    // With unique fish a drawn species leaves the pool and cannot be drawn again until
    // ReturnToPool or RebuildPool puts it back.
    if (g_Settings->flags.low & UserFlag::FishUnique)
        randomPool.RemoveAt(uint32_t(index), 0);
    return species;
}

int FishCatalogue::FirstFreeSlot() const
{
    for (int slot = 0; slot < kSlotCapacity; ++slot)
        if (g_Settings->fishSlots[slot] == 0)
            return slot;
    return -1;
}

int FishCatalogue::CountSlotsWithId(int32_t id) const
{
    // Counting kRandomSpecies finds the slots that asked for a random fish, whatever species they
    // drew.
    return int(std::count(g_Settings->fishSlots, g_Settings->fishSlots + kSlotCapacity, id));
}

bool FishCatalogue::BuildFishPath(int32_t id, PathString* path) const
{
    path->Clear();
    if (id <= 0)
        return false;
    const int length = path->Format("%sFish\\%s%d.vmf", g_BaseFolder.path, filePrefix, int(id));
    if (length <= 0 || length > PathString::kMaxLength) {
        path->Clear();
        return false;
    }
    return true;
}

int FishCatalogue::AddFish(int32_t id)
{
    if (id <= 0 || usedCount >= slotCapacity)
        return 0;
    // An empty pool yields 0, which BuildFishPath refuses, so no fish is added.
    const int32_t species = id == kRandomSpecies ? PickRandom() : id;
    PathString path;
    if (!BuildFishPath(species, &path))
        return 0;
    PackFile archive;
    if (!archive.Open(path.path, PackFile::File, nullptr, true))
        return 0;
    const int slot = FirstFreeSlot();
    if (slot < 0 || !SpawnInSlot(species, slot, &archive))
        return 0;
    // The count, the pick and the slot change only once the spawn has succeeded; a failure before
    // this leaves all three as they were.
    ++usedCount;
    randomPicks[slot] = id == kRandomSpecies ? species : 0;
    g_Settings->fishSlots[slot] = id;
    return 1;
}

void FishCatalogue::ReturnToPool(int32_t species)
{
    // Without unique fish the species never left the pool, and a second copy would make it more
    // likely to be drawn.
    if (species > 0 && randomPool.IndexOf(species) < 0)
        randomPool.Add(species);
}

void FishCatalogue::EmptySlot(int slot)
{
    randomPicks[slot] = 0;
    g_Settings->fishSlots[slot] = 0;
    --usedCount;
}

int FishCatalogue::RemoveFish(int32_t id)
{
    if (id <= 0 || usedCount == 0)
        return 0;
    const int slot = g_Settings->FindFishSlot(id);
    if (slot < 0)
        return 0;
    int32_t species = id;
    if (id == kRandomSpecies) {
        // The slot itself only says that the fish is random, so the real species comes from the
        // pick, read before EmptySlot clears it.
        species = randomPicks[slot];
        ReturnToPool(species);
    }
    RemoveSlot(species, slot);
    EmptySlot(slot);
    return 1;
}

void FishCatalogue::ClearSlots(bool clearSettings)
{
    // The creatures go before RebuildPool wipes the picks. With clearSettings false the slots stay
    // stored, and ReloadFromSettings can fill the tank from them again.
    ClearSlotCreatures();
    RebuildPool();
    if (clearSettings)
        std::fill(g_Settings->fishSlots, g_Settings->fishSlots + kSlotCapacity, 0);
    usedCount = 0;
}

void FishCatalogue::ReloadFromSettings()
{
    // Whatever creatures the slots still hold go first, so that the used count starts from nothing.
    ClearSlotCreatures();
    usedCount = 0;
    // The ids are copied out and the slots zeroed because AddFish looks for a free slot and writes
    // to it. Slots 5, 9, 7 become 5, 7 when species 9 cannot be loaded.
    int32_t ids[kSlotCapacity];
    std::copy(g_Settings->fishSlots, g_Settings->fishSlots + kSlotCapacity, ids);
    std::fill(g_Settings->fishSlots, g_Settings->fishSlots + kSlotCapacity, 0);
    LoadEnabledFromSettings();
    RebuildPool();
    // Each fish takes the first free slot, so the ones that cannot be had leave no gap.
    for (int32_t id : ids)
        if (id != 0)
            AddFish(id);
}

void FishCatalogue::ReplaceRandomFish(int n)
{
    // Each round empties the first random slot, until none is left. Fish chosen by id keep their
    // slots.
    while (usedCount > 0) {
        const int slot = g_Settings->FindFishSlot(kRandomSpecies);
        if (slot < 0)
            break;
        const int32_t pick = randomPicks[slot];
        ReturnToPool(pick);
        RemoveSlot(pick, slot);
        EmptySlot(slot);
    }
    RebuildPool();
    // Stops at the first failure, so fewer than n fish may come back.
    for (int i = 0; i < n; ++i)
        if (!AddFish(kRandomSpecies))
            break;
    changeAccumulator = 0;
}

void FishCatalogue::ChangeRandomFishNow()
{
    const double now = g_FrameTimer.runTime;
    // A call that comes too early leaves the change timer as it is, so a change that was due is
    // tried again on the next tick.
    if (now < nextChangeTime_)
        return;
    nextChangeTime_ = now + kChangeSpacing;
    // The random slots are counted before ReplaceRandomFish starts emptying them.
    ReplaceRandomFish(usedCount ? CountSlotsWithId(kRandomSpecies) : 0);
}

void FishCatalogue::TickChangeTimer(float dt)
{
    if (usedCount == 0)
        return;
    changeAccumulator += dt;
    if (changeAccumulator >= changeInterval)
        ChangeRandomFishNow();
}

void FishCatalogue::TickFollowTimer(float dt)
{
    // Time does not add up while the tank has no fish.
    if (usedCount == 0)
        return;
    followAccumulator += dt;
    if (followAccumulator >= followInterval) {
        followAccumulator = 0;
        FocusRandomCreature();
    }
}

void FishCatalogue::TickFeedTimer(float dt)
{
    // Unlike the other two timers, this one also runs when no slot is used.
    feedAccumulator += dt;
    if (feedAccumulator >= feedInterval) {
        feedAccumulator = 0;
        FeedAll();
    }
}

const char* FishCatalogue::SetChangeInterval()
{
    // The time already added up is kept, so a shorter interval may be due at the very next tick.
    // The text shows whole seconds, with the fraction dropped.
    changeInterval = SliderSeconds(g_Settings->fishChangeInterval, g_Runtime->fishChangeMinimum);
    return FormatDuration(int(changeInterval), true);
}

const char* FishCatalogue::SetFollowInterval()
{
    followInterval = SliderSeconds(g_Settings->cameraFollowInterval, g_Runtime->cameraFollowMinimum);
    return FormatDuration(int(followInterval), true);
}

const char* FishCatalogue::SetFeedInterval()
{
    feedInterval = SliderSeconds(g_Settings->feedingInterval, g_Runtime->feedingMinimum);
    return FormatDuration(int(feedInterval), true);
}

// Uses the same minimum as the conversion to seconds, so the slider's range and its positions
// agree.
int FishCatalogue::ChangeSliderRange() const { return IntervalSliderRange(int(g_Runtime->fishChangeMinimum)); }

int FishCatalogue::FollowSliderRange() const { return IntervalSliderRange(int(g_Runtime->cameraFollowMinimum)); }
