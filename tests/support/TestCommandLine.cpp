/*
 * Turns the words into a C-style argv, whose closing null is not counted in the size passed on.
 */
#include "tests/support/TestCommandLine.h"

#include "platform/win/process.h"

void SetTestCommandLine(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    tw::host::SetCommandLine(static_cast<int>(words.size()), argv.data());
}
