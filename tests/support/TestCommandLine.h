// Gives the process the command line a program started with those words would see (GetCommandLineA);
// the first word is the program name.
#pragma once

#include <string>
#include <vector>

void SetTestCommandLine(std::vector<std::string> words);
