/*
 * Pins down the 1024-byte user settings record, both as an object in memory and as the file
 * "UserSet". RecordBytes builds records by offset without using the settings type, and the tests
 * compare them with the raw memory of a UserSettings, so a moved or resized field shows up as a
 * differing offset. Loading starts from defaults, lays the file's bytes over them and then
 * corrects values out of range. The file tests redirect the global user-data folder to a temporary
 * one and put it back afterwards.
 */
#include "core/UserSettings.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/PathString.h"
#include "platform/win/windows.h"
#include "tests/support/TempFolder.h"


namespace {

// A record as it lies in "UserSet", built byte by byte at the file's offsets.
class RecordBytes {
public:
    // Starts as zeros, so an offset that a test does not write is expected to be 0.
    RecordBytes() : m_bytes(1024, 0) {}
    // Stores the lowest byte first whatever the host's order: 0x1140024C becomes 4C 02 40 11.
    void U32(size_t offset, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.at(offset + i) = uint8_t(v >> (8 * i));
    }
    void I32(size_t offset, int32_t v) { U32(offset, uint32_t(v)); }
    void I16(size_t offset, int16_t v)
    {
        m_bytes.at(offset) = uint8_t(v);
        // The value is made unsigned before the shift so that no sign bits are drawn in; -1 is
        // stored as FF FF.
        m_bytes.at(offset + 1) = uint8_t(uint16_t(v) >> 8);
    }
    // Copies no terminator. Bytes of a longer text already at this offset stay behind the new one,
    // so tests that need a clean field fill it with zeros first. The caller must keep the text
    // within the record.
    void Text(size_t offset, const char* text) { std::memcpy(&m_bytes.at(offset), text, std::strlen(text)); }
    void Fill(size_t offset, size_t size, uint8_t b) { std::memset(&m_bytes.at(offset), b, size); }
    const uint8_t* Data() const { return m_bytes.data(); }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Comparing object memory with file offsets works only while the type's layout is exactly the
// record's layout.
const uint8_t* BytesOf(const UserSettings& s)
{
    return reinterpret_cast<const uint8_t*>(&s);
}

// The defaults for a 1280 x 1024 screen, from the record's tables.
RecordBytes GoldenDefaults1280x1024()
{
    // Sums such as 88 + 16 are the start of a nested block plus an offset inside it. The fields
    // follow without gaps in places: the sound name at 120 has 32 bytes up to the skin at 152,
    // which has 64 up to the tank name at 216, which has 64 up to the fish slots at 280.
    RecordBytes g;
    g.U32(0, 0x1140024C);
    g.I32(52, 42);    // feeding slider
    g.I32(72, 240);   // (1280 - 800) / 2
    g.I32(76, 287);   // (1024 - 450) / 2, rounded down
    g.I32(80, 800);
    g.I32(84, 450);
    g.I32(88 + 16, 100);  // music volume
    g.I32(112 + 4, 100);  // sound volume
    g.Text(112 + 8, "Water");
    g.Text(152, "Layout01");
    g.Text(216, "TWTank02");
    // Only the first ten slots are filled; the rest stay 0.
    const int32_t fish[] = {10103, 10109, 10103, 10109, 10201, 10403, 10403, 10403, 10403, 10403};
    for (int i = 0; i < 10; ++i)
        g.I32(280 + 4 * i, fish[i]);
    g.I32(792 + 20, 20);  // light hold slider
    g.I32(792 + 24, 25);  // ambient percentage
    const uint32_t light[] = {0xFFFFFF, 0xAAFFAA, 0x80FFFF, 0xBEBEBE, 0x9696FF, 0xFF8000};
    const uint32_t background[] = {0xFFFF80, 0x804000, 0x408000, 0x80FF80, 0x80FFFF, 0x004080,
                                   0x800000, 0xFFFF80, 0x000040, 0x8080FF, 0x000000, 0xFF8000};
    // Six light colours of 4 bytes fill the block's offsets 32 to 55, and twelve background
    // colours follow from 56, ending exactly at offset 896.
    for (int i = 0; i < 6; ++i)
        g.U32(792 + 32 + 4 * i, light[i]);
    for (int i = 0; i < 12; ++i)
        g.U32(792 + 56 + 4 * i, background[i]);
    g.U32(896, 0x1);
    g.I32(900, 50);
    g.I32(904, 100);
    g.I32(908, 25);
    g.I32(912, 20);
    g.I32(916, 20);
    g.I32(920, 100);
    g.I32(928, 2);
    g.I32(932, -1);
    return g;
}

TEST(UserSettingsDefaults, MatchTheHandWrittenRecordByteForByte)
{
    UserSettings s;
    std::memset(static_cast<void*>(&s), 0xA5, sizeof s);  // nothing may survive from before
    s.SetDefaults(1280, 1024);
    RecordBytes golden = GoldenDefaults1280x1024();
    // The assertion stops at the first difference, whose offset names the field that went wrong.
    for (size_t i = 0; i < 1024; ++i)
        ASSERT_EQ(BytesOf(s)[i], golden.Data()[i]) << "offset " << i;
}

TEST(UserSettingsDefaults, WindowIsCentredWithHalvesRoundedDown)
{
    struct Case {
        int screenW, screenH, left, top;
    };
    // Halves round down, also below zero: (799 - 800) / 2 must give -1, where plain integer
    // division would give 0. A screen smaller than the window gives a negative position, such as
    // (640 - 800) / 2 = -80.
    const Case cases[] = {{1920, 1080, 560, 315}, {801, 451, 0, 0}, {799, 449, -1, -1}, {640, 480, -80, 15}};
    for (const Case& c : cases) {
        UserSettings s;
        s.SetDefaults(c.screenW, c.screenH);
        EXPECT_EQ(s.windowLeft, c.left) << c.screenW;
        EXPECT_EQ(s.windowTop, c.top) << c.screenH;
    }
}

// Loads bytes as a file of that size would give them, on a 1920 x 1080 screen.
UserSettings LoadBytes(const std::vector<uint8_t>& bytes)
{
    UserSettings s;
    s.LoadFromBytes(bytes.data(), bytes.size(), 1920, 1080);
    return s;
}

TEST(UserSettingsLoad, ShortAndEmptyFilesStartFromTheDefaults)
{
    UserSettings defaults;
    defaults.SetDefaults(1920, 1080);
    // 1023 is one byte short of a record, so its last byte must still come from the defaults. Size
    // 4 holds just the low flag word.
    for (size_t size : {size_t(0), size_t(4), size_t(500), size_t(1023)}) {
        RecordBytes file;
        file.Fill(0, 1024, 0);
        file.U32(0, 0x8000000);  // windowed only
        file.Bytes().resize(size);
        UserSettings s = LoadBytes(file.Bytes());
        // Only the bytes after the file's end are compared; those before it may have been
        // corrected by the range checks.
        EXPECT_EQ(std::memcmp(BytesOf(s) + size, BytesOf(defaults) + size, 1024 - size), 0) << size;
        if (size >= 4)
            EXPECT_EQ(s.flags.low, 0x8000000u);
        else
            EXPECT_EQ(s.flags.low, UserFlag::Defaults);
    }
}

TEST(UserSettingsLoad, FullAndLongFilesTakeTheirFirst1024Bytes)
{
    RecordBytes saved = GoldenDefaults1280x1024();
    // A changed value shows that the file was used, since a record of plain defaults would look
    // much the same either way.
    saved.I32(56, 77);
    // Overwrites six characters of "TWTank02" and adds no terminator, which is why the name loads
    // as "MyTank02".
    saved.Text(216, "MyTank");
    for (size_t extra : {size_t(0), size_t(976)}) {
        std::vector<uint8_t> file = saved.Bytes();
        // The longer file is 2000 bytes; nothing of its 0xEE tail may reach the record.
        file.resize(1024 + extra, 0xEE);
        UserSettings s = LoadBytes(file);
        EXPECT_EQ(s.tankCycleInterval, 77);
        EXPECT_STREQ(s.tankName, "MyTank02");
        EXPECT_EQ(std::memcmp(BytesOf(s), saved.Data(), 1024), 0) << extra;
    }
}

TEST(UserSettingsLoad, WindowRectangleIsCheckedAgainstTheScreen)
{
    struct Case {
        int left, top, width, height;
        int wantLeft, wantTop, wantWidth, wantHeight;
    };
    // Size and position are corrected separately. A width under 320 or over the screen's, or a
    // height under 200 or over the screen's, resets both to 800 x 450: 1024 x 150 does not keep
    // its width. A negative left or top becomes 0 and leaves the size alone. A left or top at or
    // beyond the screen's edge keeps its value but resets the size.
    const Case cases[] = {
        {100, 100, 1024, 768, 100, 100, 1024, 768},   // fits
        {100, 100, 1024, 150, 100, 100, 800, 450},    // too low
        {100, 100, 1024, 200, 100, 100, 1024, 200},   // exactly the minimum height
        {100, 100, 319, 300, 100, 100, 800, 450},     // too narrow
        {100, 100, 1921, 300, 100, 100, 800, 450},    // wider than the screen
        {100, 100, 1920, 1080, 100, 100, 1920, 1080}, // the screen's size
        {-50, -7, 640, 480, 0, 0, 640, 480},          // off the top-left corner
        {1920, 10, 640, 480, 1920, 10, 800, 450},     // left at the screen's width
        {10, 1080, 640, 480, 10, 1080, 800, 450},     // top at the screen's height
        {0, 0, -640, -480, 0, 0, 800, 450},           // negative size
    };
    for (const Case& c : cases) {
        // Each case starts from a valid record, so only the rectangle under test can cause a
        // correction.
        RecordBytes file = GoldenDefaults1280x1024();
        file.I32(72, c.left);
        file.I32(76, c.top);
        file.I32(80, c.width);
        file.I32(84, c.height);
        UserSettings s = LoadBytes(file.Bytes());
        EXPECT_EQ(s.windowLeft, c.wantLeft) << c.left << "," << c.top << " " << c.width << "x" << c.height;
        EXPECT_EQ(s.windowTop, c.wantTop) << c.left << "," << c.top << " " << c.width << "x" << c.height;
        EXPECT_EQ(s.windowWidth, c.wantWidth) << c.left << "," << c.top << " " << c.width << "x" << c.height;
        EXPECT_EQ(s.windowHeight, c.wantHeight) << c.left << "," << c.top << " " << c.width << "x" << c.height;
    }
}

TEST(UserSettingsLoad, CountsAndIndicesAreClampedToTheirRanges)
{
    struct Case {
        size_t offset;
        // Offsets 924 and 926 are neighbouring 16-bit fields; writing 4 bytes at 924 would
        // overwrite both.
        int width;  // 2 or 4 bytes
        int32_t stored;
        int32_t loaded;
    };
    // Values are clamped to the nearest limit and not replaced by their default: a count of 65
    // becomes 64 and -1 becomes 0. The upper limits 201, 221 and 226 equal the interval slider's
    // ranges for minimums of 30, 10 and 5 seconds, 231 less the minimum.
    const Case cases[] = {
        {64, 4, 65, 64},        {64, 4, -1, 0},          {64, 4, 64, 64},        {64, 4, 0x7FFFFFFF, 64},
        {792 + 4, 4, 6, 5},     {792 + 4, 4, -3, 0},     {792 + 8, 4, 100, 5},   {792 + 8, 4, 5, 5},
        {924, 2, 9, 8},         {924, 2, -1, 0},         {924, 2, 8, 8},         {926, 2, 4, 3},
        {926, 2, -32768, 0},    {928, 4, 3, 2},          {928, 4, -1, 0},        {88 + 4, 4, -5, 0},
        {936 + 4, 4, -5, 0},    {52, 4, 201, 201},       {52, 4, 202, 201},      {52, 4, -1, 0},
        {68, 4, 500, 221},      {792 + 20, 4, 9999, 226}, {936 + 8, 4, -9, 0},   {56, 4, 5000, 201},
    };
    for (const Case& c : cases) {
        RecordBytes file = GoldenDefaults1280x1024();
        if (c.width == 2)
            file.I16(c.offset, int16_t(c.stored));
        else
            file.I32(c.offset, c.stored);
        UserSettings s = LoadBytes(file.Bytes());
        int32_t loaded;
        // Reads the field back at its own width, so that a 16-bit value does not pick up its
        // neighbour's bytes.
        if (c.width == 2) {
            int16_t v;
            std::memcpy(&v, BytesOf(s) + c.offset, 2);
            loaded = v;
        } else {
            std::memcpy(&loaded, BytesOf(s) + c.offset, 4);
        }
        EXPECT_EQ(loaded, c.loaded) << "offset " << c.offset << " stored " << c.stored;
    }
}

TEST(UserSettingsLoad, NameFieldsEndInsideTheirFieldsAtACharacterBoundary)
{
    RecordBytes file = GoldenDefaults1280x1024();
    // The three fields are filled to their last byte with no terminator. Unless loading puts one
    // in, strlen would run on into the next field.
    file.Fill(152, 64, 'S');
    file.Fill(216, 64, 'T');
    file.Fill(120, 32, 'W');
    UserSettings s = LoadBytes(file.Bytes());
    EXPECT_EQ(std::strlen(s.skin), 63u);
    EXPECT_EQ(std::strlen(s.tankName), 63u);
    EXPECT_EQ(std::strlen(s.sound.name), 31u);
    EXPECT_EQ(s.fishSlots[0], 10103);  // the following field is untouched

    // Two-byte characters fill the fields to the last byte: the last whole character before the
    // terminator's place stays, the one that would be split goes.
    std::string twoByte;
    for (int i = 0; i < 32; ++i)
        twoByte += "\xC3\xA9";
    file.Text(152, twoByte.c_str());
    file.Text(216, twoByte.c_str());
    file.Text(120, twoByte.substr(0, 32).c_str());
    s = LoadBytes(file.Bytes());
    // The 32nd character lies in bytes 62 and 63, and byte 63 is needed for the terminator, so 62
    // bytes remain. In the 32-byte sound name the 16th character goes in the same way, leaving 30.
    EXPECT_EQ(std::string(s.skin), twoByte.substr(0, 62));
    EXPECT_EQ(std::string(s.tankName), twoByte.substr(0, 62));
    EXPECT_EQ(std::string(s.sound.name), twoByte.substr(0, 30));
}

TEST(UserSettingsLoad, TankNamesThatLeaveTheSceneFolderBecomeTheDefaultTank)
{
    // Either slash, a colon or ".." anywhere in the name rejects it, even in "Tank..2", where the
    // dots stand inside a word. The name is then replaced as a whole, not trimmed. An empty name
    // counts as unusable too, while spaces and brackets are allowed.
    const struct {
        const char* stored;
        const char* loaded;
    } cases[] = {
        {"TWTank01", "TWTank01"},  {"Reef 2 (night)", "Reef 2 (night)"}, {"..\\..\\home\\x", "TWTank02"},
        {"Sub/Tank", "TWTank02"},  {"Sub\\Tank", "TWTank02"},           {"Tank..2", "TWTank02"},
        {"C:Tank", "TWTank02"},    {"", "TWTank02"},
    };
    for (const auto& c : cases) {
        RecordBytes file = GoldenDefaults1280x1024();
        // Without the zeros the stored name would run on into the rest of "TWTank02", and the
        // empty case would test the default name instead.
        file.Fill(216, 64, 0);
        file.Text(216, c.stored);
        EXPECT_STREQ(LoadBytes(file.Bytes()).tankName, c.loaded) << c.stored;
    }
}

TEST(UserSettingsReset, RestorePreservedKeepsThisMachinesChoicesAndNothingElse)
{
    UserSettings before;
    // The two fill patterns mark where each byte came from: 0x5A is the old record, 0xC3 the new
    // one.
    std::memset(static_cast<void*>(&before), 0x5A, sizeof before);
    UserSettings after;
    std::memset(static_cast<void*>(&after), 0xC3, sizeof after);
    after.RestorePreserved(before);

    const uint8_t* a = BytesOf(after);
    // Low flag word: the reset mask's bits keep the new value, the rest come from before.
    uint32_t low;
    std::memcpy(&low, a, 4);
    // The low word is mixed bit by bit, so neither pattern survives: 0x01C00380 from the new value
    // and 0x5A1A585A from the old one give 0x5BDA5BDA.
    EXPECT_EQ(low, (0xC3C3C3C3u & 0x01C00780u) | (0x5A5A5A5Au & ~0x01C00780u));
    struct Range {
        size_t begin, end;
    };
    // Half-open byte ranges. 72 to 88 is the window's rectangle and 152 to 216 the skin; the tank
    // name right behind it is not kept.
    const Range kept[] = {{4, 8}, {8, 24}, {24, 26}, {72, 88}, {152, 216}, {928, 936}};
    auto isKept = [&](size_t i) {
        for (const Range& r : kept)
            if (i >= r.begin && i < r.end)
                return true;
        return false;
    };
    // Starts at 4 because the low flag word was checked bit by bit above.
    for (size_t i = 4; i < 1024; ++i)
        ASSERT_EQ(a[i], isKept(i) ? 0x5A : 0xC3) << "offset " << i;
}

TEST(UserSettingsReset, ResetKeepsWindowedAndSkinButRestoresFishAndCycleOrder)
{
    UserSettings current;
    current.SetDefaults(1920, 1080);
    current.flags.low |= UserFlag::Windowed | UserFlag::TankCycleRandom;
    current.flags.low &= ~UserFlag::TankCycleSequential;
    std::strcpy(current.skin, "MySkin");
    current.fishSlots[0] = 42;
    // The copy must be taken before SetDefaults, which overwrites the whole record;
    // RestorePreserved then brings the kept parts back from it.
    UserSettings snapshot = current;
    current.SetDefaults(1920, 1080);
    current.RestorePreserved(snapshot);
    // The windowed bit lies outside the reset mask and returns from the snapshot. The tank cycle
    // bits lie inside it, so the order is sequential again, and the fish slots are not among the
    // kept ranges, so slot 0 gets its default.
    EXPECT_TRUE(current.flags.low & UserFlag::Windowed);
    EXPECT_STREQ(current.skin, "MySkin");
    EXPECT_TRUE(current.IsTankCycleSequential());
    EXPECT_FALSE(current.IsTankCycleRandom());
    EXPECT_EQ(current.fishSlots[0], 10103);
}

TEST(UserSettingsRecord, FindFishSlotTakesTheHighestSlot)
{
    // Relies on a new record having all slots at 0. That is why searching for 0 gives 63, the last
    // slot, and why 777, placed in slots 2 and 5, is found at 5. A fish in no slot gives -1.
    UserSettings s;
    s.fishSlots[2] = 777;
    s.fishSlots[5] = 777;
    EXPECT_EQ(s.FindFishSlot(777), 5);
    EXPECT_EQ(s.FindFishSlot(0), 63);
    EXPECT_EQ(s.FindFishSlot(12345), -1);
}

TEST(UserSettingsRecord, FlagAccessors)
{
    // Begins with no flags set, so the first toggle gives just the topmost bit and the second
    // gives 0.
    UserSettings s;
    EXPECT_EQ(s.ToggleTopmost(), uint64_t(UserFlag::Topmost));
    EXPECT_EQ(s.ToggleTopmost(), 0u);
    s.SetFishChangeWithTank(1);
    EXPECT_TRUE(s.IsFishChangeOn());
    s.SetFishChangeWithTank(0);
    // Any nonzero argument switches the flag on; 5 must set the same single bit as 1 would.
    s.SetFishChangeTimed(5);
    EXPECT_TRUE(s.IsFishChangeOn());
    s.SetTankCycleRandom(1);
    EXPECT_TRUE(s.IsTankCycleOn());
    // The exact comparison also proves that the topmost and change-with-tank bits were cleared
    // again.
    EXPECT_EQ(s.flags.low, UserFlag::FishChangeTimed | UserFlag::TankCycleRandom);
}

TEST(UserSettingsRecord, ConstructorPublishesTheRecordButCopiesDoNot)
{
    UserSettings s;
    EXPECT_EQ(g_Settings, &s);
    // Snapshots are made by copying. If a copy published itself, g_Settings would point at the
    // snapshot instead of the live record.
    UserSettings copy = s;
    EXPECT_EQ(g_Settings, &s);
    (void)copy;
}

TEST(UserSettingsRecord, NamesAreCutToTheirFields)
{
    SoundSettings sound;
    // Fills the field without a terminator, so the zeros found at 5 and 31 after the short name
    // must have been written by SetName.
    std::memset(sound.name, 'x', sizeof sound.name);
    sound.SetName("Reef");
    EXPECT_STREQ(sound.name, "Reef");
    EXPECT_EQ(sound.name[31], 0);
    EXPECT_EQ(sound.name[5], 0);
    // Of 40 characters 31 stay, since the 32nd byte holds the terminator.
    sound.SetName(std::string(40, 'a').c_str());
    EXPECT_EQ(std::string(sound.name), std::string(31, 'a'));
    sound.SetName("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_EQ(std::strlen(sound.name), 30u) << "the sixteenth character would not fit whole";
    // A null name empties the field.
    sound.SetName(nullptr);
    EXPECT_EQ(sound.name[0], 0);

    // The loaders hand the settings' own tank back to them once it loaded.
    UserSettings settings;
    settings.SetTankName("TWTank03");
    // Source and destination are the same memory here. Clearing the field before reading the new
    // name would lose it.
    settings.SetTankName(settings.tankName);
    EXPECT_STREQ(settings.tankName, "TWTank03");
}

TEST(FlagSet64, ToggleSetsAllUnlessAllAreSet)
{
    struct Case {
        uint32_t low, high, lowMask, highMask, wantLow, wantHigh;
    };
    // Both words are judged together. With low 0x1 set but high 0x2 clear, the mask is not fully
    // set, so the toggle sets the rest instead of clearing the low bit. An empty mask changes
    // nothing.
    const Case cases[] = {
        {0x400000, 0, 0xC00000, 0, 0xC00000, 0},
        {0xC00000, 0, 0xC00000, 0, 0, 0},
        {0x1, 0x2, 0x1, 0x2, 0, 0},
        {0x1, 0x0, 0x1, 0x2, 0x1, 0x2},
        {0xF0, 0, 0, 0, 0xF0, 0},
    };
    for (const Case& c : cases) {
        FlagSet64 f{c.low, c.high};
        f.Toggle(c.lowMask, c.highMask);
        EXPECT_EQ(f.low, c.wantLow);
        EXPECT_EQ(f.high, c.wantHigh);
    }
    FlagSet64 f;
    // The third argument is a switch, and any nonzero value means on. Low 0x5 and high 0x1 make
    // 0x100000005; clearing low 0x4 and high 0x1 leaves 0x1.
    f.Set(0x5, 0x1, 7);
    EXPECT_EQ(f.Value(), 0x100000005ull);
    f.Set(0x4, 0x1, 0);
    EXPECT_EQ(f.Value(), 0x1ull);
}

// The user-data folder points into a fresh folder for the test.
class UserSettingsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old folder must be saved before the global is redirected, because TearDown restores
        // it for the tests that follow.
        m_savedFolder.Set(g_UserFolder.path);
        g_UserFolder.Set(m_folder.Path().c_str());
        // Load takes no screen size, so the expected defaults have to be built from this machine's
        // own metrics.
        m_screenWidth = GetSystemMetrics(SM_CXSCREEN);
        m_screenHeight = GetSystemMetrics(SM_CYSCREEN);
    }
    void TearDown() override { g_UserFolder.Set(m_savedFolder.path); }

    std::string UserSet() const { return m_folder / "UserSet"; }
    // The default record as raw bytes, so it can be compared with both a loaded object and the
    // contents of a file.
    std::string Defaults() const
    {
        UserSettings d;
        d.SetDefaults(m_screenWidth, m_screenHeight);
        return std::string(reinterpret_cast<const char*>(&d), sizeof d);
    }

    TempFolder m_folder;
    PathString m_savedFolder;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
};

TEST_F(UserSettingsFiles, MissingFileGivesTheDefaultsAndWritesThem)
{
    UserSettings s;
    // A null path stands for "UserSet" in the user-data folder.
    s.Load(nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s), sizeof s), Defaults());
    EXPECT_EQ(TempFolder::Read(UserSet()), Defaults());
    // Another missing path still writes the defaults to the user-data folder.
    std::filesystem::remove(UserSet());
    UserSettings t;
    // The record is written to "UserSet" and not to the path that was asked for, and that path's
    // folder is not created.
    t.Load((m_folder / "elsewhere/Missing").c_str());
    EXPECT_EQ(TempFolder::Read(UserSet()), Defaults());
    EXPECT_FALSE(std::filesystem::exists(m_folder / "elsewhere/Missing"));
}

TEST_F(UserSettingsFiles, FilesOfEverySizeLoadOverTheDefaults)
{
    RecordBytes stored = GoldenDefaults1280x1024();
    // 320 x 200 is the smallest size that loading accepts, so this rectangle is not corrected
    // whatever screen the test runs on.
    stored.I32(72, 10);  // a window that fits every screen
    stored.I32(76, 10);
    stored.I32(80, 320);
    stored.I32(84, 200);
    stored.Text(216, "Reef");
    stored.I32(64, 1000);  // out of range
    for (size_t size : {size_t(0), size_t(500), size_t(1024), size_t(2000)}) {
        std::vector<uint8_t> bytes = stored.Bytes();
        // Cuts the record short or pads it with 0x77. At 500 bytes the file ends within the fish
        // slots.
        bytes.resize(size, 0x77);
        std::string path = m_folder.Write("sized", std::string(bytes.begin(), bytes.end()));
        UserSettings s;
        // Stale bytes beneath the load: whatever the file does not supply must come from the
        // defaults, not from the old contents.
        std::memset(static_cast<void*>(&s), 0xEE, sizeof s);
        s.Load(path.c_str());
        std::string loaded(reinterpret_cast<const char*>(&s), sizeof s);
        std::string want = Defaults();
        // The expected record is the defaults with the file's bytes laid over the front, up to
        // 1024 of them.
        want.replace(0, std::min<size_t>(size, 1024), reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(size, 1024));
        // The count occupies bytes 64 to 67, so only a file of at least 68 bytes can carry the bad
        // value 1000 that is clamped to 64.
        if (size >= 68) {
            EXPECT_EQ(s.enabledCount, 64) << size;
            int32_t clamped = 64;
            want.replace(64, 4, reinterpret_cast<const char*>(&clamped), 4);
        }
        if (size == 0) {
            // The default window is centred on this screen and may not fit it; then it is reset.
            UserSettings d;
            d.LoadFromBytes(nullptr, 0, m_screenWidth, m_screenHeight);
            want = std::string(reinterpret_cast<const char*>(&d), sizeof d);
        }
        EXPECT_EQ(loaded, want) << size;
        EXPECT_FALSE(std::filesystem::exists(UserSet())) << "a file that opens is not written back";
    }
}

TEST_F(UserSettingsFiles, SaveReplacesTheFileWhole)
{
    UserSettings s;
    s.SetDefaults(1280, 1024);
    std::strcpy(s.tankName, "First");
    ASSERT_TRUE(s.Save(nullptr));
    std::strcpy(s.tankName, "Second");
    ASSERT_TRUE(s.Save(nullptr));
    std::string saved = TempFolder::Read(UserSet());
    ASSERT_EQ(saved.size(), 1024u);
    EXPECT_EQ(std::memcmp(saved.data(), &s, 1024), 0);
    // Exactly one entry in the folder means that any helper file used while saving is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()), {}), 1) << "no temporary file left";
    // Save does not create folders, so a path whose folder does not exist fails.
    EXPECT_FALSE(s.Save((m_folder / "no/such/folder/UserSet").c_str()));
}

TEST_F(UserSettingsFiles, SaveWorksWhereverTheFileNameFits)
{
    // A user-data folder so deep that "UserSet" just fits in 260 characters, and one where it ends
    // with the character the temporary name would use.
    const size_t wanted = size_t(PathString::kMaxLength) - std::strlen("UserSet");
    std::string folder = m_folder.Path();
    while (folder.size() < wanted) {
        size_t left = wanted - folder.size();
        size_t part = std::min<size_t>(100, left - 1);
        // A remainder of 1 would have room for a slash only. With 102 left, a part of 100 plus its
        // slash would leave 1; cutting the part to 99 leaves 2, enough for a one-letter folder and
        // its slash.
        if (left - part - 1 == 1)
            --part;  // never leave room for an empty name
        folder += std::string(part, 'd') + "/";
    }
    std::filesystem::create_directories(folder);
    g_UserFolder.Set(folder.c_str());
    // Confirms that the global kept the whole path; a shortened one would make the save go
    // somewhere else.
    ASSERT_EQ(std::strlen(g_UserFolder.path) + 7, size_t(PathString::kMaxLength));
    UserSettings s;
    s.SetDefaults(1280, 1024);
    ASSERT_TRUE(s.Save(nullptr));
    EXPECT_EQ(TempFolder::Read(folder + "UserSet").size(), 1024u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file left";

    const std::string tilde = m_folder / "Settings~";
    ASSERT_TRUE(s.Save(tilde.c_str()));
    EXPECT_EQ(TempFolder::Read(tilde).size(), 1024u);
}

TEST_F(UserSettingsFiles, SaveCutOffMidwayLeavesThePreviousFileWhole)
{
    UserSettings before;
    before.SetDefaults(1280, 1024);
    ASSERT_TRUE(before.Save(nullptr));
    const std::string previous = TempFolder::Read(UserSet());

    // The file-size limit stops the write after 300 bytes, as a full disk would.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the size limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write simply fails and Save can report that.
    sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the soft one can be
    // raised again without special rights.
    limited.rlim_cur = 300;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    UserSettings after = before;
    std::strcpy(after.tankName, "Changed");
    // The result is kept and checked only after the limit and the handler are restored, because
    // both apply to the whole process, including the test's own output to files.
    bool saved300 = after.Save(nullptr);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved300);
    // The old record can survive only if the new one is first written elsewhere and takes its
    // place once it is complete.
    EXPECT_EQ(TempFolder::Read(UserSet()), previous);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()), {}), 1) << "no temporary file left";
}

}  // namespace
