// The settings file is the user's: any bytes read as it must leave a record whose indices, counts and
// names the program can use as they stand, on a small screen and a large one.
#include "core/PathString.h"
#include "core/UserSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

bool Terminated(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

void CheckRecord(const UserSettings& s, int screenWidth, int screenHeight)
{
    Check(s.enabledCount >= 0 && s.enabledCount <= UserSettings::MaxEnabledSpecies);
    Check(s.lighting.frozenPreset >= 0 && s.lighting.frozenPreset < LightingSettings::PresetCount);
    Check(s.lighting.storedPreset >= 0 && s.lighting.storedPreset < LightingSettings::PresetCount);
    Check(s.guiPage >= 0 && s.guiPage < UserSettings::PageCount);
    Check(s.guiFirstTab >= 0 && s.guiFirstTab <= UserSettings::MaxFirstTab);
    Check(s.aspectMode >= 0 && s.aspectMode < UserSettings::AspectModeCount);
    Check(s.music.list.current >= 0 && s.photos.list.current >= 0);
    Check(Terminated(s.skin, sizeof s.skin) && Terminated(s.tankName, sizeof s.tankName) &&
          Terminated(s.sound.name, sizeof s.sound.name));
    Check(IsPlainName(s.tankName));
    Check(s.windowLeft >= 0 && s.windowTop >= 0);
    Check(s.windowWidth <= screenWidth || s.windowWidth == UserSettings::DefaultWidth);
    Check(s.windowHeight <= screenHeight || s.windowHeight == UserSettings::DefaultHeight);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int kScreens[][2] = {{640, 480}, {3840, 2160}};
    for (const auto& screen : kScreens) {
        UserSettings settings;
        settings.LoadFromBytes(data, size, screen[0], screen[1]);
        CheckRecord(settings, screen[0], screen[1]);
        settings.FindFishSlot(9999);
    }
    return 0;
}
