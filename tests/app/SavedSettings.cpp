/*
 * Builds a settings record from the defaults, overrides its window state, flags and tank, and
 * writes it below a home folder.
 */
#include "tests/app/SavedSettings.h"

#include <sys/stat.h>

bool SaveSettingsForHome(const std::string& home, bool windowed, int left, int top, int width, int height,
                         uint32_t extraFlags, const char* tankName)
{
    std::string folder = home + "/Marelune Tidewren Demo";
    // mkdir makes one level at a time, so the outer folder comes first; one that exists already is
    // simply kept.
    mkdir(home.c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    UserSettings saved;
    saved.SetDefaults(800, 600);
    saved.flags.Set(UserFlag::Windowed, 0, windowed);
    saved.flags.low |= extraFlags;
    saved.windowLeft = left;
    saved.windowTop = top;
    saved.windowWidth = width;
    saved.windowHeight = height;
    if (tankName)
        saved.SetTankName(tankName);
    // The constructor made this record the current one.
    g_Settings = &g_UserSettings;
    return saved.Save((folder + "/UserSet").c_str());
}
