// The saver's run modes and the command line that selects one.
#pragma once

#include "platform/win/types.h"

// Held as an int by the saver layer; the numbers also name the kind of a relaunch.
namespace RunMode {
enum : int {
    Saver = 1,
    Configure = 2,
    Preview = 3,
    Program = 4,
    Desktop = 5,
    ChangePassword = 6,
};
}

// The run mode and window number of GetCommandLineA.
void ParseSaverCommandLine(int* mode, HWND* hostWindow);
// The same for a given command line: the program name is skipped (a quoted one to its closing quote,
// or to the end of the line without one), then the letter after the first "/" or "-" decides. Window
// numbers are decimal, or hexadecimal after "0x"; beyond the 32-bit LONG range they read as 0.
void ParseSaverCommandLineText(const char* commandLine, int* mode, HWND* hostWindow);

// The mode's name as the start-up report shows it.
const char* RunModeName(int mode);
