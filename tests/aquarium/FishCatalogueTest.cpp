/*
 * Checks how a FishCatalogue finds species archives, fills the 64 population slots and runs its
 * timers, using real files in a temporary program folder. A recording subclass takes the place of
 * the creature manager, so each test can see which creatures the catalogue asked for and can make
 * chosen species fail. A typical test writes archives, scans them, rebuilds the random pool, then
 * adds, removes or reloads fish and compares the recorded calls with the slots. The slots and the
 * enabled species live in the global settings and the clock in the global frame timer, so tests
 * set up the parts they depend on.
 */
#include "aquarium/FishCatalogue.h"

#include "core/PackFile.h"
#include "core/RuntimeSettings.h"
#include "core/TimeText.h"
#include "core/UserSettings.h"
#include "platform/win/windows.h"
#include "render/FrameTimer.h"
#include "render/PackedDib.h"

#include "tests/aquarium/FishFolder.h"
#include "tests/support/ImageFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using tw::test::FishFolder;

// The catalogue as the creature manager sees it: every call recorded, chosen species refused.
class RecordingCatalogue : public FishCatalogue {
public:
    // With this prefix the scan mask is TW*.vmf and species 10201 is read from TW10201.vmf, which
    // is how FishFolder::Species names its files.
    RecordingCatalogue() { filePrefix = "TW"; }

    bool SpawnInSlot(int32_t id, int slot, PackFile* archive) override
    {
        // The catalogue has to open the species archive before it asks for the creature. EXPECT is
        // used because an ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(archive && archive->IsOpen());
        // A refused species returns before it is recorded, so spawned lists only creatures that
        // were really made.
        if (refused.count(id))
            return false;
        spawned.push_back({id, slot});
        return true;
    }
    void RemoveSlot(int32_t id, int slot) override { removed.push_back({id, slot}); }
    void ClearSlotCreatures() override { ++clears; }
    void FeedAll() override { ++feeds; }
    void FocusRandomCreature() override { ++follows; }

    // Two pointers in braces choose the range constructor, so this is a copy of all 64 slots, the
    // empty ones included as 0.
    std::vector<int32_t> Slots() const { return {g_Settings->fishSlots, g_Settings->fishSlots + kSlotCapacity}; }
    std::vector<int32_t> Pool() const { return {randomPool.begin(), randomPool.end()}; }
    // In the order of the entries, with 0 for an archive whose name gives no usable id.
    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (const SpeciesEntry& entry : entries)
            ids.push_back(entry.id);
        return ids;
    }
    // Enables exactly the given species and disables the rest. Only the flags of the entries
    // change; the pool follows with the next ClearSlots(true) or RebuildPool.
    void Enable(std::initializer_list<int32_t> ids)
    {
        for (SpeciesEntry& entry : entries)
            entry.enabled = std::find(ids.begin(), ids.end(), entry.id) != ids.end();
    }

    // The defaulted comparison lets a test match species and slot in one EXPECT_EQ.
    struct Call {
        int32_t id;
        int slot;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> spawned, removed;
    // Ids whose creature cannot be made although their archive opens.
    std::set<int32_t> refused;
    int clears = 0, feeds = 0, follows = 0;
};

// Works on a copy, so cutting it to the first n slots leaves the settings alone. An n above the
// size would pad with zeros.
std::vector<int32_t> Front(std::vector<int32_t> slots, size_t n)
{
    slots.resize(n);
    return slots;
}

// The folder member is declared before the catalogue, so the install folder and the default
// settings are in place when the catalogue is built, and they outlast it. SetUp runs after both
// members exist, which is why emptying the slots there holds.
class FishCatalogueTest : public ::testing::Test {
protected:
    // The default settings bring a population of their own.
    void SetUp() override { std::fill(g_Settings->fishSlots, g_Settings->fishSlots + FishCatalogue::kSlotCapacity, 0); }

    // Species archives for the ids, scanned with every species enabled and in the pool.
    void ScanSpecies(std::initializer_list<int> ids)
    {
        for (int id : ids)
            fish_.Species(id);
        // The archives must be on disk before the scan, and the pool is built from the scanned
        // entries, so this order matters.
        catalogue_.Scan();
        catalogue_.RebuildPool();
    }

    FishFolder fish_;
    RecordingCatalogue catalogue_;
};

TEST_F(FishCatalogueTest, ScanListsArchivesInNameOrderWithTheirIds)
{
    // Sorted, these are TW-10103, tw10109, TW10201, TW9, TW99999999999 and TWabc. The order is
    // that of text and not of numbers, so 10201 comes before 9.
    for (const char* name : {"TW10201.vmf", "TW9.vmf", "tw10109.VMF", "TWabc.vmf", "TW-10103.vmf", "TW99999999999.vmf"})
        fish_.Archive(name);
    // Writing a file inside makes TW7.vmf a folder. It matches the mask, yet must not be listed;
    // the next two files miss the mask by prefix and by extension.
    fish_.Write("Fish/TW7.vmf/inside", "a folder, not a species");
    fish_.Write("Fish/Other10.vmf", "");
    fish_.Write("Fish/TW11.txt", "");
    catalogue_.Scan();
    // Names ignoring case: "-" sorts before the digits, a sign is not part of an id, and a number beyond
    // 32 bits is no id either.
    EXPECT_EQ(catalogue_.Ids(), (std::vector<int32_t>{0, 10109, 10201, 9, 0, 0}));
    for (const SpeciesEntry& entry : catalogue_.entries) {
        EXPECT_EQ(entry.enabled, 1) << "every species is enabled by default";
        EXPECT_EQ(entry.thumbnail, nullptr);
        EXPECT_STREQ(entry.name, "");
    }
    PathString path;
    EXPECT_TRUE(catalogue_.BuildFishPath(10201, &path));
    EXPECT_EQ(std::string(path.path), fish_.Folder().Path() + "Fish\\TW10201.vmf");
    // TW-10103.vmf does exist in the folder, so it is the id itself that is turned down here and
    // not a missing file.
    EXPECT_FALSE(catalogue_.BuildFishPath(-10103, &path)) << "no name like TW-10103";
    // The path still held the file of 10201 from the call before. A failed build has to empty it,
    // or a caller could open the wrong species.
    EXPECT_STREQ(path.path, "");
    EXPECT_FALSE(catalogue_.BuildFishPath(0, &path));
    EXPECT_EQ(catalogue_.AddFish(-10103), 0);
    EXPECT_EQ(catalogue_.AddFish(0), 0);
    // The ids were turned down before any creature was asked for.
    EXPECT_TRUE(catalogue_.spawned.empty());
    catalogue_.FileMask(&path);
    EXPECT_EQ(std::string(path.path), fish_.Folder().Path() + "Fish\\TW*.vmf");

    // The follow timer fires 5 s after the scan; the feed timer after its whole interval.
    const float follow = float(IntervalSliderToSeconds(g_Settings->cameraFollowInterval, 10));
    EXPECT_EQ(catalogue_.followInterval, follow);
    EXPECT_EQ(catalogue_.followAccumulator, follow - 5);
    EXPECT_EQ(catalogue_.feedInterval, float(IntervalSliderToSeconds(g_Settings->feedingInterval, 30)));
    EXPECT_EQ(catalogue_.feedAccumulator, 0);
}

TEST_F(FishCatalogueTest, EnabledSpeciesComeFromAndGoToTheSettingsWithinTheirBounds)
{
    // Entries put in by hand, without files. Seventy are more than the 64 ids the settings can
    // list, which the cases below need.
    for (int32_t id = 1; id <= 70; ++id)
        catalogue_.entries.Add(SpeciesEntry{id, 1, nullptr, {}});
    struct Case {
        const char* what;
        int32_t count;
        std::vector<int32_t> list;
        size_t enabled;
    } cases[] = {
        {"the count reads the list", 2, {5, 70, 3}, 2},
        {"unknown ids enable nothing", 2, {500, 3}, 1},
        {"a negative count enables nothing", -4, {5}, 0},
        {"a count beyond the list reads 64 ids", 1000, {}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag must be off, because with it the list is not read at all.
        g_Settings->flags.Set(UserFlag::AllSpecies, 0, 0);
        // Places beyond the case's own list hold i + 1, which are all known species. Reading past
        // the count would therefore enable too many: with {5, 70, 3} and a count of 2, the 3 must
        // stay unread. The last case has only this filling, the ids 1 to 64.
        for (int i = 0; i < UserSettings::MaxEnabledSpecies; ++i)
            g_Settings->enabledSpecies[i] = i < int(c.list.size()) ? c.list[size_t(i)] : i + 1;
        g_Settings->enabledCount = c.count;
        catalogue_.LoadEnabledFromSettings();
        size_t enabled = 0;
        for (const SpeciesEntry& entry : catalogue_.entries)
            enabled += entry.enabled;
        EXPECT_EQ(enabled, c.enabled);
    }

    // Lowering the count hides the other 67 entries without destroying them; setting it back to 70
    // further down brings them back.
    catalogue_.entries.count = 3;
    catalogue_.Enable({1, 2, 3});
    catalogue_.StoreEnabledIds();
    // Every entry is enabled, so the flag is set and the ids are stored as well.
    EXPECT_TRUE(g_Settings->flags.low & UserFlag::AllSpecies);
    EXPECT_EQ(g_Settings->enabledCount, 3);
    catalogue_.Enable({1, 3});
    catalogue_.StoreEnabledIds();
    EXPECT_FALSE(g_Settings->flags.low & UserFlag::AllSpecies);
    EXPECT_EQ(g_Settings->enabledCount, 2);
    // The third place held 3 before this store. Writing only two ids has to clear what is left
    // behind them.
    EXPECT_EQ(std::vector<int32_t>(g_Settings->enabledSpecies, g_Settings->enabledSpecies + 3),
              (std::vector<int32_t>{1, 3, 0}));
    // More enabled species than the list holds: the first 64 are stored, and the count says 64.
    catalogue_.entries.count = 70;
    // Sixty-nine of seventy are enabled: too many for the list, yet one short of all, so the flag
    // must stay clear.
    for (SpeciesEntry& entry : catalogue_.entries)
        entry.enabled = entry.id != 70;
    catalogue_.StoreEnabledIds();
    EXPECT_EQ(g_Settings->enabledCount, 64);
    EXPECT_EQ(g_Settings->enabledSpecies[63], 64);
    EXPECT_FALSE(g_Settings->flags.low & UserFlag::AllSpecies);
    // With the flag the list is ignored.
    g_Settings->flags.Set(UserFlag::AllSpecies, 0, 1);
    // A count of 0 would enable nothing, and the last entry was disabled above, so finding it
    // enabled can only come from the flag.
    g_Settings->enabledCount = 0;
    catalogue_.LoadEnabledFromSettings();
    EXPECT_EQ(catalogue_.entries[69].enabled, 1);
}

TEST_F(FishCatalogueTest, AddingAndRemovingFillsTheFirstFreeSlots)
{
    ScanSpecies({10201, 10109});
    // AddFish returns 1 when a slot was filled and 0 when nothing changed. The same species may
    // take several slots.
    EXPECT_EQ(catalogue_.AddFish(10201), 1);
    EXPECT_EQ(catalogue_.AddFish(10109), 1);
    EXPECT_EQ(catalogue_.AddFish(10201), 1);
    EXPECT_EQ(Front(catalogue_.Slots(), 4), (std::vector<int32_t>{10201, 10109, 10201, 0}));
    EXPECT_EQ(catalogue_.usedCount, 3);
    EXPECT_EQ(catalogue_.CountSlotsWithId(10201), 2);
    EXPECT_EQ(catalogue_.spawned.back(), (RecordingCatalogue::Call{10201, 2}));

    // A species without an archive and one whose creature cannot be made change nothing.
    catalogue_.refused.insert(10109);
    // Species 555 fails because it has no archive, 10109 because its creature is refused. Neither
    // may leave its id in a slot or raise the count.
    EXPECT_EQ(catalogue_.AddFish(555), 0);
    EXPECT_EQ(catalogue_.AddFish(10109), 0);
    EXPECT_EQ(catalogue_.usedCount, 3);
    EXPECT_EQ(catalogue_.Slots()[3], 0);

    // The highest slot holding the id goes; the next add takes the gap.
    EXPECT_EQ(catalogue_.RemoveFish(10201), 1);
    // The slots were 10201, 10109, 10201, so slot 2 is emptied and slot 0 keeps its fish.
    EXPECT_EQ(catalogue_.removed.back(), (RecordingCatalogue::Call{10201, 2}));
    EXPECT_EQ(catalogue_.RemoveFish(555), 0);
    EXPECT_EQ(catalogue_.RemoveFish(0), 0);
    EXPECT_EQ(catalogue_.AddFish(10201), 1);
    EXPECT_EQ(catalogue_.spawned.back().slot, 2);

    // Sixty-four fish fill the population.
    while (catalogue_.HasFreeSlot())
        ASSERT_EQ(catalogue_.AddFish(10201), 1);
    EXPECT_EQ(catalogue_.usedCount, 64);
    EXPECT_EQ(catalogue_.AddFish(10201), 0);
    EXPECT_EQ(catalogue_.FirstFreeSlot(), -1);
    catalogue_.ClearSlots(true);
    EXPECT_EQ(catalogue_.usedCount, 0);
    // One call drops the creatures of all slots together.
    EXPECT_EQ(catalogue_.clears, 1);
    EXPECT_EQ(catalogue_.FirstFreeSlot(), 0);
    EXPECT_EQ(catalogue_.RemoveFish(10201), 0) << "nothing is used";
}

TEST_F(FishCatalogueTest, RandomSlotsDrawFromThePool)
{
    ScanSpecies({10201, 10109, 10403});
    // A case makes adds attempts, of which added succeed, and the fish made belong to distinct
    // different species.
    struct Case {
        const char* what;
        bool unique;
        std::initializer_list<int32_t> enabled;
        int adds, added;
        size_t distinct;
    } cases[] = {
        {"unique picks from three species fill three slots", true, {10201, 10109, 10403}, 4, 3, 3},
        {"without the flag one species fills every slot", false, {10109}, 5, 5, 1},
        {"nothing enabled, nothing drawn", false, {}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_Settings->flags.Set(UserFlag::FishUnique, 0, c.unique);
        catalogue_.Enable(c.enabled);
        // Clearing comes after the flag and the enabled species are set, so that the draws below
        // start from a pool that matches them. In the unique case each draw takes its species out,
        // and the fourth attempt finds the pool empty.
        catalogue_.ClearSlots(true);
        int added = 0;
        for (int i = 0; i < c.adds; ++i)
            added += catalogue_.AddFish(FishCatalogue::kRandomSpecies);
        EXPECT_EQ(added, c.added);
        std::set<int32_t> species;
        for (int slot = 0; slot < c.added; ++slot) {
            // The slot keeps the random marker, so a later reload can draw anew. The species
            // actually drawn stands in randomPicks at the same index.
            EXPECT_EQ(catalogue_.Slots()[size_t(slot)], FishCatalogue::kRandomSpecies) << "the slot stays random";
            EXPECT_NE(catalogue_.randomPicks[slot], 0);
            species.insert(catalogue_.randomPicks[slot]);
        }
        EXPECT_EQ(species.size(), c.distinct);
        if (c.distinct == 1) {
            EXPECT_EQ(*species.begin(), 10109);
        }
    }

    // Removing a random fish gives its species back once, however often it is removed.
    catalogue_.Enable({10109});
    catalogue_.ClearSlots(true);
    ASSERT_EQ(catalogue_.AddFish(FishCatalogue::kRandomSpecies), 1);
    ASSERT_EQ(catalogue_.AddFish(FishCatalogue::kRandomSpecies), 1);
    EXPECT_EQ(catalogue_.RemoveFish(FishCatalogue::kRandomSpecies), 1);
    // The creature is removed under the species it was drawn as, not under the random marker, and
    // again from the highest slot.
    EXPECT_EQ(catalogue_.removed.back(), (RecordingCatalogue::Call{10109, 1}));
    EXPECT_EQ(catalogue_.RemoveFish(FishCatalogue::kRandomSpecies), 1);
    // The last case left the unique flag off, so 10109 stayed in the pool while both fish were
    // there. Giving it back must not list it twice.
    EXPECT_EQ(catalogue_.Pool(), (std::vector<int32_t>{10109}));

    // A unique pick whose fish cannot be made stays out of the pool until it is rebuilt.
    g_Settings->flags.Set(UserFlag::FishUnique, 0, 1);
    catalogue_.Enable({10201});
    catalogue_.refused.insert(10201);
    catalogue_.ClearSlots(true);
    // The species leaves the pool when it is drawn, before the creature is tried, and the failure
    // does not put it back.
    EXPECT_EQ(catalogue_.AddFish(FishCatalogue::kRandomSpecies), 0);
    EXPECT_TRUE(catalogue_.Pool().empty());
    catalogue_.RebuildPool();
    EXPECT_EQ(catalogue_.Pool(), (std::vector<int32_t>{10201}));
}

TEST_F(FishCatalogueTest, ReloadingPacksTheFishThatCanBeHadAndCanBeRepeated)
{
    ScanSpecies({10201, 10109});
    // Slot 1 is empty, 555 has no archive and -10103 is no valid id. These fall out, and the rest
    // moves up in order: 10201, 10109, the random fish from slot 5 and the 10109 from slot 63.
    const int32_t kept[] = {10201, 0, 555, 10109, -10103, FishCatalogue::kRandomSpecies};
    std::copy(std::begin(kept), std::end(kept), g_Settings->fishSlots);
    g_Settings->fishSlots[63] = 10109;
    // The second and third runs read the packed list the run before wrote back, so they show that
    // reloading its own result changes nothing.
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        catalogue_.spawned.clear();
        catalogue_.ReloadFromSettings();
        EXPECT_EQ(catalogue_.clears, run) << "the creatures of the slots go first";
        EXPECT_EQ(catalogue_.usedCount, 4);
        EXPECT_EQ(Front(catalogue_.Slots(), 5),
                  (std::vector<int32_t>{10201, 10109, FishCatalogue::kRandomSpecies, 10109, 0}));
        EXPECT_EQ(catalogue_.Slots()[63], 0);
        ASSERT_EQ(catalogue_.spawned.size(), 4u);
        EXPECT_EQ(catalogue_.spawned[1], (RecordingCatalogue::Call{10109, 1}));
        // The random fish moved from slot 5 to slot 2, and its pick has to stand at the new index.
        EXPECT_NE(catalogue_.randomPicks[2], 0) << "the random slot drew a species";
        EXPECT_EQ(catalogue_.randomPicks[0], 0);
    }
    // A species that no longer loads is dropped from the settings by the next reload.
    catalogue_.refused.insert(10201);
    // With 10109 the only species enabled, the random slot must draw it, which shows that the
    // reload takes in the enabled list before it draws.
    g_Settings->flags.Set(UserFlag::AllSpecies, 0, 0);
    g_Settings->enabledCount = 1;
    g_Settings->enabledSpecies[0] = 10109;
    catalogue_.ReloadFromSettings();
    EXPECT_EQ(Front(catalogue_.Slots(), 4), (std::vector<int32_t>{10109, FishCatalogue::kRandomSpecies, 10109, 0}));
    EXPECT_EQ(catalogue_.randomPicks[1], 10109);
}

TEST_F(FishCatalogueTest, RandomFishChangeAtMostOncePerFifthOfASecond)
{
    ScanSpecies({10201, 10109});
    ASSERT_EQ(catalogue_.AddFish(10201), 1);
    ASSERT_EQ(catalogue_.AddFish(FishCatalogue::kRandomSpecies), 1);
    ASSERT_EQ(catalogue_.AddFish(FishCatalogue::kRandomSpecies), 1);
    // The frame timer is shared by the whole program. The checks after this point are EXPECTs,
    // which do not leave the test early, so its last line puts the time back.
    const double savedRunTime = g_FrameTimer.runTime;
    g_FrameTimer.runTime = 100.0;
    catalogue_.removed.clear();
    catalogue_.spawned.clear();
    // Any value above zero will do; it shows that a change made by hand restarts the timed
    // interval too.
    catalogue_.changeAccumulator = 40;
    catalogue_.ChangeRandomFishNow();
    // Only the two random slots are exchanged; the fish chosen as 10201 stays in slot 0.
    EXPECT_EQ(catalogue_.removed.size(), 2u);
    EXPECT_EQ(catalogue_.spawned.size(), 2u);
    EXPECT_EQ(catalogue_.changeAccumulator, 0);
    EXPECT_EQ(Front(catalogue_.Slots(), 4),
              (std::vector<int32_t>{10201, FishCatalogue::kRandomSpecies, FishCatalogue::kRandomSpecies, 0}));
    g_FrameTimer.runTime = 100.1;
    catalogue_.ChangeRandomFishNow();
    EXPECT_EQ(catalogue_.removed.size(), 2u) << "within 0.2 s";
    // This is 0.25 s after the change at 100.0 but only 0.15 s after the ignored call. The change
    // goes through, so an ignored call does not restart the wait.
    g_FrameTimer.runTime = 100.25;
    catalogue_.ChangeRandomFishNow();
    EXPECT_EQ(catalogue_.removed.size(), 4u);

    // The change timer calls it once its interval is reached.
    g_FrameTimer.runTime = 200.0;
    // The lowest slider position stands for 30 seconds, so 29 ticks of one second must do nothing
    // and the thirtieth makes the change.
    g_Settings->fishChangeInterval = 0;
    catalogue_.SetChangeInterval();
    EXPECT_EQ(catalogue_.changeInterval, 30.f);
    for (int second = 0; second < 29; ++second)
        catalogue_.TickChangeTimer(1);
    EXPECT_EQ(catalogue_.removed.size(), 4u);
    catalogue_.TickChangeTimer(1);
    EXPECT_EQ(catalogue_.removed.size(), 6u);
    EXPECT_EQ(catalogue_.changeAccumulator, 0);
    g_FrameTimer.runTime = savedRunTime;
}

TEST_F(FishCatalogueTest, FollowAndFeedTimersAndTheirTexts)
{
    ScanSpecies({10201});
    g_Settings->cameraFollowInterval = 0;
    // Slider position 31 gives 70 seconds, the 01:10 below, which the feed count at the end relies
    // on.
    g_Settings->feedingInterval = 31;
    EXPECT_STREQ(catalogue_.SetFollowInterval(), "00:10");
    EXPECT_STREQ(catalogue_.SetFeedInterval(), "01:10");
    g_Settings->fishChangeInterval = 201;
    // Hours appear in the text once the interval is long enough, here a full day at 201.
    EXPECT_STREQ(catalogue_.SetChangeInterval(), "24:00:00");
    EXPECT_EQ(catalogue_.ChangeSliderRange(), 201);
    EXPECT_EQ(catalogue_.FollowSliderRange(), 221);

    // The scan starts this timer 5 s short of its interval; zero makes the ticks below easy to
    // count.
    catalogue_.followAccumulator = 0;
    for (int second = 0; second < 20; ++second)
        catalogue_.TickFollowTimer(1);
    EXPECT_EQ(catalogue_.follows, 0) << "nobody to follow";
    ASSERT_EQ(catalogue_.AddFish(10201), 1);
    // Twenty seconds at an interval of 10 give two follows, and the time spent without fish adds
    // no third.
    for (int second = 0; second < 20; ++second)
        catalogue_.TickFollowTimer(1);
    EXPECT_EQ(catalogue_.follows, 2);
    // Feeding runs whether or not fish are there.
    catalogue_.ClearSlots(true);
    // The interval is 70 seconds, so 140 ticks feed twice.
    for (int second = 0; second < 140; ++second)
        catalogue_.TickFeedTimer(1);
    EXPECT_EQ(catalogue_.feeds, 2);
}

TEST_F(FishCatalogueTest, ThumbnailsAndNamesLoadOncePerRun)
{
    ScanSpecies({10201, 10109, 10403});
    BmpSpec bmp;
    bmp.width = 4;
    bmp.height = 3;
    fish_.Write("Fish/TW10201.bmp", BmpFile(bmp));
    fish_.Write("Fish/TW10201.txt", "Silver Angel");
    // A long name is cut to 63 bytes, before a character that would not fit whole.
    const std::string longName = std::string(62, 'a') + "\xC3\xA9" + "tail";
    fish_.Write("Fish/TW10109.txt", longName);
    // It starts like a bitmap but is none. The thumbnail stays null while the name of the same
    // species still loads.
    fish_.Write("Fish/TW10109.bmp", "BM not really");
    // Only the first line of the text becomes the name, without its line end.
    fish_.Write("Fish/TW10403.txt", "Blue Line\r\nsecond line");
    catalogue_.LoadThumbnails();
    // In name order: 10109, 10201, 10403.
    const SpeciesEntry* e = catalogue_.entries.items;
    ASSERT_EQ(e[1].id, 10201);
    ASSERT_NE(e[1].thumbnail, nullptr);
    PackedDib thumbnail;
    thumbnail.Attach(e[1].thumbnail);
    EXPECT_EQ(thumbnail.width, 4);
    EXPECT_EQ(thumbnail.height, 3);
    // The view only borrows the picture. Letting go of it here leaves the thumbnail to the
    // catalogue, which frees it in FreeThumbnails.
    thumbnail.Detach();
    EXPECT_STREQ(e[1].name, "Silver Angel");
    EXPECT_EQ(e[0].thumbnail, nullptr);
    EXPECT_EQ(std::string(e[0].name), std::string(62, 'a'));
    EXPECT_EQ(e[2].thumbnail, nullptr);
    EXPECT_STREQ(e[2].name, "Blue Line");

    // The new text on disk must not show, because the second load does not read the files again.
    fish_.Write("Fish/TW10201.txt", "Renamed");
    catalogue_.LoadThumbnails();
    EXPECT_STREQ(e[1].name, "Silver Angel") << "once per run";
    catalogue_.FreeThumbnails();
    EXPECT_EQ(e[1].thumbnail, nullptr);
}

}  // namespace
