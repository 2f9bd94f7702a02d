// A program folder for tests that start the application in the test's own process: the effects the
// build made, and no tanks, so that the frames are only the clear and the overlays.
#pragma once

#include "tests/support/TempFolder.h"

#include <string>

// The folder "program/" below temp, filled; its path with a trailing "/".
std::string MakeProgramFolderWithoutTanks(const TempFolder& temp);
