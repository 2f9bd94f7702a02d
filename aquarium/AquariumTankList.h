// The tanks of "Scene\" and the cycle list, as the application calls them. Header-only until the tank
// list is built: it lists no tanks, so it never chooses one.
#pragma once

#include "core/PathString.h"

class AquariumTankList {
public:
    // Scans "Scene\" and loads the cycle list.
    void Refresh() {}
    // The cycle timer's seconds; true when it chose the next tank.
    bool Tick(int) { return false; }
    // The next (+1) or previous (-1) tank; true when one was chosen.
    bool SelectNext(int) { return false; }
    // The tank chosen last, for the load behind the fade.
    const char* TakeSelectedName() { return selectedName.path; }
    // Forgets a choice that no fade will load.
    void ClearSelection() { selectedName.Clear(); }
    void SaveCycleListFile() {}
    void Clear() {}

    PathString selectedName;
};
