/*
 * Keeps the settings record whose bytes in memory are also the file's content. Loading lays those
 * bytes over a complete set of defaults, then repairs the window rectangle and forces indexes,
 * slider positions and names into range. Saving writes the record beside the target and renames it
 * into place. Both find the file through the same path helper, so g_UserFolder has to be filled
 * before either runs with a null path.
 */
#include "core/UserSettings.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "core/DataStream.h"
#include "core/PathString.h"
#include "core/RuntimeSettings.h"
#include "core/TimeText.h"
#include "core/WindowsHelpers.h"
#include "platform/win/files.h"
#include "platform/win/metrics.h"
#include "core/GlobalOrder.h"

// Constant initialization sets this null before any constructor runs, so the address stored by the
// constructor of g_UserSettings is not overwritten afterwards.
UserSettings* g_Settings = nullptr;
UserSettings g_UserSettings TW_GLOBAL_CORE;

namespace {

// Fills the first ten slots; the remaining slots stay 0, which means empty.
constexpr int32_t kDefaultFish[] = {10103, 10109, 10103, 10109, 10201, 10403, 10403, 10403, 10403, 10403};
constexpr COLORREF kDefaultLight[LightingSettings::PresetCount] = {0xFFFFFF, 0xAAFFAA, 0x80FFFF,
                                                                    0xBEBEBE, 0x9696FF, 0xFF8000};
constexpr COLORREF kDefaultBackground[LightingSettings::PresetCount][2] = {
    {0xFFFF80, 0x804000}, {0x408000, 0x80FF80}, {0x80FFFF, 0x004080},
    {0x800000, 0xFFFF80}, {0x000040, 0x8080FF}, {0x000000, 0xFF8000},
};
constexpr int kMinWindowWidth = 320;
constexpr int kMinWindowHeight = 200;

// Copies at most size - 1 bytes, cut at a character boundary, and zero-fills the rest of the field; the
// text may be the field's own.
void SetField(char* field, size_t size, const char* text)
{
    // A result equal to size means no terminator lies within the field. For the 32-byte sound
    // name, a 40-character text gives 32 and is cut at 31, or earlier if that would split a
    // character.
    size_t length = text ? strnlen(text, size) : 0;
    if (length == size)
        length = CharacterBoundary(text, size - 1);
    // The text may overlap the field, which memcpy does not allow.
    std::memmove(field, text ? text : "", length);
    // The length is at most size - 1 here, so at least one zero byte always ends the text.
    std::memset(field + length, 0, size - length);
}

template <typename T>
void ClampField(T& value, int low, int high)
{
    value = static_cast<T>(std::clamp<int>(value, low, high));
}

void ClampSlider(int32_t& position, int minimum)
{
    // The upper end depends on the minimum: a minimum of 10 seconds allows positions 0..221.
    ClampField(position, 0, IntervalSliderRange(minimum));
}

}  // namespace

void SoundSettings::SetName(const char* text)
{
    SetField(name, sizeof name, text);
}

UserSettings::UserSettings()
{
    // Each default-constructed record takes over g_Settings. The copy constructor is defaulted and
    // leaves the pointer alone, so a snapshot made by copying does not redirect it.
    g_Settings = this;
}

void UserSettings::SetDefaults()
{
    SetDefaults(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

void UserSettings::SetDefaults(int screenWidth, int screenHeight)
{
    // Clears the reserved bytes too, so nothing from an earlier record reaches the file.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    // 0x1140024C is VSync, FishChangeWithTank, TankCycleSequential, AllSpecies, StopOnMouseMove,
    // DesktopMode and Modes32Bit.
    flags.low = UserFlag::Defaults;
    reserved932 = -1;
    aspectMode = 2;
    feedingInterval = 42;
    // Halves of a negative difference round toward minus infinity, as an arithmetic shift does.
    windowLeft = (screenWidth - DefaultWidth) >> 1;
    // Centres the default window: a 1920 x 1080 screen gives left 560 and top 315.
    windowTop = (screenHeight - DefaultHeight) >> 1;
    windowWidth = DefaultWidth;
    windowHeight = DefaultHeight;
    music.volume = 100;
    sound.volume = 100;
    sound.SetName("Water");
    SetField(skin, sizeof skin, "Layout01");
    SetTankName(kDefaultTankName);
    std::copy(std::begin(kDefaultFish), std::end(kDefaultFish), fishSlots);
    lighting.holdInterval = 20;
    lighting.ambientPercent = 25;
    std::memcpy(lighting.lightColour, kDefaultLight, sizeof kDefaultLight);
    std::memcpy(lighting.background, kDefaultBackground, sizeof kDefaultBackground);
    bubbles.flags = 0x1;
    bubbles.emitterPosition = 50;
    bubbles.burstAmount = 100;
    bubbles.burstCountFactor = 25;
    bubbles.singleAmount = 20;
    particles.amount = 20;
    particles.size = 100;
}

void UserSettings::RestorePreserved(const UserSettings& snapshot)
{
    // Bits inside ResetMask stay as they are now, the others come from the snapshot. Low word
    // 0x1140024C with a snapshot of 0x08000400 gives 0x09400200: Windowed returns, while the
    // snapshot's AutoFollow is dropped.
    flags.low = (flags.low & UserFlag::ResetMask) | (snapshot.flags.low & ~UserFlag::ResetMask);
    flags.high = snapshot.flags.high;
    fullScreenMode = snapshot.fullScreenMode;
    reserved24 = snapshot.reserved24;
    multisampleQuality = snapshot.multisampleQuality;
    windowLeft = snapshot.windowLeft;
    windowTop = snapshot.windowTop;
    windowWidth = snapshot.windowWidth;
    windowHeight = snapshot.windowHeight;
    aspectMode = snapshot.aspectMode;
    reserved932 = snapshot.reserved932;
    std::memcpy(skin, snapshot.skin, sizeof skin);
}

int UserSettings::FindFishSlot(int id) const
{
    // The special values are compared like any id, so 0 finds the highest empty slot.
    for (int slot = FishSlotCount - 1; slot >= 0; --slot)
        if (fishSlots[slot] == id)
            return slot;
    return -1;
}

uint64_t UserSettings::ToggleTopmost()
{
    flags.Toggle(UserFlag::Topmost, 0);
    return flags.Value();
}

void UserSettings::LoadFromBytes(const void* bytes, size_t size, int screenWidth, int screenHeight)
{
    // Defaults must come first, because a short file replaces only the fields it reaches. With 100
    // bytes, music.volume at offset 104 keeps its default of 100.
    SetDefaults(screenWidth, screenHeight);
    if (bytes)
        std::memcpy(static_cast<void*>(this), bytes, std::min(size, sizeof *this));
    CheckWindow(screenWidth, screenHeight);
    ClampToRanges();
}

void UserSettings::CheckWindow(int screenWidth, int screenHeight)
{
    windowLeft = std::max(windowLeft, 0);
    windowTop = std::max(windowTop, 0);
    // Tests the corner and the size separately, so a window may still extend past the right or
    // bottom edge.
    bool sizeFits = windowLeft < screenWidth && windowTop < screenHeight && windowWidth >= kMinWindowWidth &&
                    windowWidth <= screenWidth && windowHeight >= kMinWindowHeight &&
                    windowHeight <= screenHeight;
    // Width and height fall back together: 300 x 400 becomes 800 x 450, although the height alone
    // was acceptable.
    if (!sizeFits) {
        windowWidth = DefaultWidth;
        windowHeight = DefaultHeight;
    }
}

// Readers index arrays and tables with these values, so a damaged file must not carry them out of range.
void UserSettings::ClampToRanges()
{
    ClampField(enabledCount, 0, MaxEnabledSpecies);
    ClampField(lighting.frozenPreset, 0, LightingSettings::PresetCount - 1);
    ClampField(lighting.storedPreset, 0, LightingSettings::PresetCount - 1);
    ClampField(guiPage, 0, PageCount - 1);
    ClampField(guiFirstTab, 0, MaxFirstTab);
    ClampField(aspectMode, 0, AspectModeCount - 1);
    // Only the lower bound is applied here; the length of the list plays no part in this check.
    music.list.current = std::max(music.list.current, 0);
    photos.list.current = std::max(photos.list.current, 0);
    ClampSlider(feedingInterval, RuntimeSettings::FeedingMinimum);
    ClampSlider(tankCycleInterval, RuntimeSettings::TankCycleMinimum);
    ClampSlider(fishChangeInterval, RuntimeSettings::FishChangeMinimum);
    ClampSlider(cameraFollowInterval, RuntimeSettings::CameraFollowMinimum);
    ClampSlider(lighting.holdInterval, RuntimeSettings::LightHoldMinimum);
    ClampSlider(photos.interval, RuntimeSettings::PhotoMinimum);
    // The three texts come raw from the file and may lack a terminator. They are ended here before
    // IsPlainName reads the tank name as a string.
    TerminateWithin(skin, sizeof skin);
    TerminateWithin(tankName, sizeof tankName);
    TerminateWithin(sound.name, sizeof sound.name);
    // The tank is opened as "Scene\" + name: a name that reaches into another folder is not one.
    if (!IsPlainName(tankName))
        SetTankName(kDefaultTankName);
}

void UserSettings::SetTankName(const char* name)
{
    SetField(tankName, sizeof tankName, name);
}

namespace {

// "UserSet" of the user-data folder, or the given path.
bool SettingsPath(PathString& file, const char* path)
{
    if (path)
        return file.Set(path) != 0;
    file.Set(g_UserFolder.path);
    return file.Append("UserSet") != 0;
}

}  // namespace

void UserSettings::Load(const char* path)
{
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    PathString file;
    DataStream in;
    // A path that cannot be built is treated like a file that cannot be opened, and Open is then
    // not tried.
    if (!SettingsPath(file, path) || !in.Open(file.path, DataStream::kFile)) {
        SetDefaults(screenWidth, screenHeight);
        Save(nullptr);
        return;
    }
    // A file that opens but cannot be read is left as it is: the defaults stand for this run only.
    std::unique_ptr<Blob> bytes(in.ReadAll());
    in.Close();
    if (bytes)
        LoadFromBytes(bytes->data, bytes->size, screenWidth, screenHeight);
    else
        SetDefaults(screenWidth, screenHeight);
}

bool UserSettings::Save(const char* path) const
{
    PathString target;
    if (!SettingsPath(target, path))
        return false;
    // The temporary file's name is the target's with its last character changed, so it fits wherever
    // the target's does.
    PathString temporary;
    // Staying in the target's folder keeps both names on one volume, so the move is a plain
    // rename.
    temporary.Set(target.path);
    const size_t last = std::strlen(temporary.path) - 1;
    // "UserSet" becomes "UserSe~"; a target already ending in '~' gets '_' instead, so the two
    // names always differ.
    temporary.path[last] = temporary.path[last] == '~' ? '_' : '~';
    DataStream out;
    if (!out.OpenForWriting(temporary.path))
        return false;
    bool written = out.Write(this, sizeof *this);
    // Close stands first so that it runs even after a failed write. The file has to be closed
    // before it is moved or deleted, and a failing Close also counts as a failed save.
    written = out.Close() && written;
    if (written && MoveFileExA(temporary.path, target.path, MOVEFILE_REPLACE_EXISTING))
        return true;
    // Reached when the write, the close or the move fails; the previous target file has not been
    // replaced.
    DeleteFileA(temporary.path);
    return false;
}
