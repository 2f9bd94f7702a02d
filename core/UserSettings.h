// The user's persistent settings: one 1024-byte record, stored raw as the file "UserSet".
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/FlagSet64.h"
#include "platform/d3d9/types.h"
#include "platform/win/types.h"

// Bits of the low settings word; a set bit turns the feature on.
namespace UserFlag {
constexpr uint32_t CursorHidden = 0x1;
constexpr uint32_t ArrowCursor = 0x2;
constexpr uint32_t Modes32Bit = 0x4;
constexpr uint32_t DesktopMode = 0x8;
constexpr uint32_t CloseOnDeactivate = 0x20;
constexpr uint32_t StopOnMouseMove = 0x40;
constexpr uint32_t FishUnique = 0x80;
constexpr uint32_t FishChangeTimed = 0x100;
constexpr uint32_t AllSpecies = 0x200;
constexpr uint32_t AutoFollow = 0x400;
constexpr uint32_t MultiSpeciesRows = 0x800;
constexpr uint32_t BumpMapping = 0x1000;
constexpr uint32_t AllowPowerSave = 0x4000;
constexpr uint32_t Antialias = 0x8000;
constexpr uint32_t TankCycleSequential = 0x400000;
constexpr uint32_t TankCycleRandom = 0x800000;
constexpr uint32_t FishChangeWithTank = 0x1000000;
constexpr uint32_t NoWindowsKeys = 0x2000000;
constexpr uint32_t Topmost = 0x4000000;
constexpr uint32_t Windowed = 0x8000000;
constexpr uint32_t VSync = 0x10000000;

constexpr uint32_t Defaults = 0x1140024C;
// The fish, tank-cycle and camera-follow choices: the only low bits a reset or an import changes.
constexpr uint32_t ResetMask = 0x01C00780;
}  // namespace UserFlag

// The common head of the music and photo blocks.
struct PlayListSettings {
    uint32_t flags = 0;
    int32_t current = 0;

    void SetFlag1(int on) { SetBit(0x1, on); }
    void SetFlag2(int on) { SetBit(0x2, on); }
    void SetFlag4(int on) { SetBit(0x4, on); }
    void SetFlag8(int on) { SetBit(0x8, on); }

private:
    void SetBit(uint32_t bit, int on) { flags = on ? (flags | bit) : (flags & ~bit); }
};

// List flags: 0x1 keep playing when deactivated, 0x2 shuffle, 0x4 paused, 0x8 repeat the track.
struct MusicSettings {
    PlayListSettings list;
    int32_t resumeLow = 0;  // 64-bit media position, low word first
    int32_t resumeHigh = 0;
    int32_t volume = 0;  // 0..100
    int32_t reserved = 0;
};

// The ambient tank sound. Flags: 0x1 keep the sound when deactivated, 0x2 muted.
struct SoundSettings {
    uint32_t flags = 0;
    int32_t volume = 0;  // 0..100
    char name[32] = {};  // wave file of "Sound\" without extension

    // Zero-fills the field and copies at most 31 characters of a non-null name.
    void SetName(const char* text);
};

// Colours are COLORREF values 0x00BBGGRR. Flags: 0x1 the colour cycle is frozen.
struct LightingSettings {
    static constexpr int PresetCount = 6;

    uint32_t flags = 0;
    int32_t frozenPreset = 0;
    int32_t storedPreset = 0;
    float storedBlend = 0;
    float frozenBlend = 0;
    int32_t holdInterval = 0;  // interval slider position
    int32_t ambientPercent = 0;
    int32_t specularPercent = 0;
    COLORREF lightColour[PresetCount] = {};
    COLORREF background[PresetCount][2] = {};
};

// Flags: 0x1 bubbles rise from the bubble source, 0x2 random horizontal position.
struct BubbleSettings {
    uint32_t flags = 0;
    int32_t emitterPosition = 0;  // 0..100
    int32_t burstAmount = 0;      // 0..100
    int32_t burstCountFactor = 0;
    int32_t singleAmount = 0;  // 0..100
};

struct ParticleSettings {
    int32_t amount = 0;  // 0..100
    int32_t size = 0;    // 0..100
};

// List flags: 0x1 cycle the photos, 0x2 shuffle, 0x4 keep the aspect, 0x8 whole screen.
struct PhotoSettings {
    PlayListSettings list;
    int32_t interval = 0;  // interval slider position
};

class UserSettings {
public:
    static constexpr int FishSlotCount = 64;
    static constexpr int MaxEnabledSpecies = 64;
    static constexpr int PageCount = 9;
    static constexpr int MaxFirstTab = 3;  // nine pages, six tabs
    static constexpr int AspectModeCount = 3;
    static constexpr int DefaultWidth = 800;
    static constexpr int DefaultHeight = 450;
    // The tank shown when the chosen one does not load, and the one a damaged name falls back to.
    static constexpr const char* kDefaultTankName = "TWTank02";

    FlagSet64 flags;
    D3DDISPLAYMODE fullScreenMode = {};
    uint8_t reserved24 = 0;
    uint8_t multisampleQuality = 0;
    uint8_t reserved26[26] = {};
    int32_t feedingInterval = 0;  // interval slider positions
    int32_t tankCycleInterval = 0;
    int32_t fishChangeInterval = 0;
    int32_t enabledCount = 0;  // valid entries of enabledSpecies
    int32_t cameraFollowInterval = 0;
    int32_t windowLeft = 0;
    int32_t windowTop = 0;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    MusicSettings music;
    SoundSettings sound;
    char skin[64] = {};      // folder of "Layout\"
    char tankName[64] = {};  // scene archive of "Scene\", without extension
    int32_t fishSlots[FishSlotCount] = {};  // species ids; 0 empty, 9999 a random species
    int32_t enabledSpecies[MaxEnabledSpecies] = {};
    LightingSettings lighting;
    BubbleSettings bubbles;
    ParticleSettings particles;
    int16_t guiPage = 0;
    int16_t guiFirstTab = 0;
    int32_t aspectMode = 0;  // 0 the window's own, 1 16:10, 2 16:9
    int32_t reserved932 = 0;
    PhotoSettings photos;
    uint8_t reserved948[76] = {};

    // Every field starts at zero; the address goes to g_Settings.
    UserSettings();
    UserSettings(const UserSettings&) = default;
    UserSettings& operator=(const UserSettings&) = default;

    // Reads the record from path, or from "UserSet" in the user-data folder when path is null. A file
    // that cannot be opened gives the defaults, which are written to the user-data folder at once; one
    // that opens but cannot be read gives them without touching any file.
    void Load(const char* path);
    // Writes the 1024 bytes to a temporary file beside the target and renames it over the target, so
    // a failed write never leaves a cut-off record; false when any step fails.
    bool Save(const char* path) const;
    // The defaults laid over bytes read from a file (at most 1024 of them), then the window rectangle
    // checked against the screen and every count, index and name brought into its field's range; a
    // tank name that is not a plain file name becomes the default tank.
    void LoadFromBytes(const void* bytes, size_t size, int screenWidth, int screenHeight);

    void SetDefaults();
    void SetDefaults(int screenWidth, int screenHeight);
    // Takes back from the record as it was before a reset or import what those keep: the display,
    // window, skin and option choices of this machine.
    void RestorePreserved(const UserSettings& snapshot);
    // The name cut to the field at a character boundary, the rest of the field zero.
    void SetTankName(const char* name);
    // The highest slot that holds id, -1 when none does.
    int FindFishSlot(int id) const;

    uint64_t ToggleTopmost();
    void SetAutoFollow(int on) { flags.Set(UserFlag::AutoFollow, 0, on); }
    void SetTankCycleSequential(int on) { flags.Set(UserFlag::TankCycleSequential, 0, on); }
    void SetTankCycleRandom(int on) { flags.Set(UserFlag::TankCycleRandom, 0, on); }
    void SetFishChangeTimed(int on) { flags.Set(UserFlag::FishChangeTimed, 0, on); }
    void SetFishUnique(int on) { flags.Set(UserFlag::FishUnique, 0, on); }
    void SetFishChangeWithTank(int on) { flags.Set(UserFlag::FishChangeWithTank, 0, on); }
    bool IsTankCycleSequential() const { return flags.low & UserFlag::TankCycleSequential; }
    bool IsTankCycleRandom() const { return flags.low & UserFlag::TankCycleRandom; }
    bool IsTankCycleOn() const { return flags.low & (UserFlag::TankCycleSequential | UserFlag::TankCycleRandom); }
    bool IsFishChangeOn() const { return flags.low & (UserFlag::FishChangeTimed | UserFlag::FishChangeWithTank); }

private:
    void CheckWindow(int screenWidth, int screenHeight);
    void ClampToRanges();
};

static_assert(sizeof(PlayListSettings) == 8);
static_assert(sizeof(MusicSettings) == 24);
static_assert(sizeof(SoundSettings) == 40);
static_assert(sizeof(LightingSettings) == 104);
static_assert(sizeof(BubbleSettings) == 20);
static_assert(sizeof(ParticleSettings) == 8);
static_assert(sizeof(PhotoSettings) == 12);
static_assert(offsetof(LightingSettings, holdInterval) == 20);
static_assert(offsetof(LightingSettings, lightColour) == 32);
static_assert(offsetof(LightingSettings, background) == 56);

static_assert(offsetof(UserSettings, flags) == 0);
static_assert(offsetof(UserSettings, fullScreenMode) == 8);
static_assert(offsetof(UserSettings, reserved24) == 24);
static_assert(offsetof(UserSettings, multisampleQuality) == 25);
static_assert(offsetof(UserSettings, reserved26) == 26);
static_assert(offsetof(UserSettings, feedingInterval) == 52);
static_assert(offsetof(UserSettings, tankCycleInterval) == 56);
static_assert(offsetof(UserSettings, fishChangeInterval) == 60);
static_assert(offsetof(UserSettings, enabledCount) == 64);
static_assert(offsetof(UserSettings, cameraFollowInterval) == 68);
static_assert(offsetof(UserSettings, windowLeft) == 72);
static_assert(offsetof(UserSettings, windowTop) == 76);
static_assert(offsetof(UserSettings, windowWidth) == 80);
static_assert(offsetof(UserSettings, windowHeight) == 84);
static_assert(offsetof(UserSettings, music) == 88);
static_assert(offsetof(UserSettings, sound) == 112);
static_assert(offsetof(UserSettings, skin) == 152);
static_assert(offsetof(UserSettings, tankName) == 216);
static_assert(offsetof(UserSettings, fishSlots) == 280);
static_assert(offsetof(UserSettings, enabledSpecies) == 536);
static_assert(offsetof(UserSettings, lighting) == 792);
static_assert(offsetof(UserSettings, bubbles) == 896);
static_assert(offsetof(UserSettings, particles) == 916);
static_assert(offsetof(UserSettings, guiPage) == 924);
static_assert(offsetof(UserSettings, guiFirstTab) == 926);
static_assert(offsetof(UserSettings, aspectMode) == 928);
static_assert(offsetof(UserSettings, reserved932) == 932);
static_assert(offsetof(UserSettings, photos) == 936);
static_assert(offsetof(UserSettings, reserved948) == 948);
static_assert(sizeof(UserSettings) == 1024);

extern UserSettings g_UserSettings;
extern UserSettings* g_Settings;
