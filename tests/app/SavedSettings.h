// User settings as an earlier run left them, for tests that start the application.
#pragma once

#include "core/UserSettings.h"

#include <string>

// The defaults for an 800 x 600 screen with the window at (left, top) and its client area width x height,
// windowed or full screen, the extra flags set and the tank when one is given, saved as "UserSet" in the
// user-data folder below home (made when missing).
bool SaveSettingsForHome(const std::string& home, bool windowed, int left, int top, int width, int height,
                         uint32_t extraFlags = 0, const char* tankName = nullptr);
