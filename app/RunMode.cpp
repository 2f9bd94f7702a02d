#include "app/RunMode.h"

#include "platform/win/process.h"

#include <cstdint>

namespace {
// The decimal number at the first digit after text; 0 without one, or when it passes the LONG range
// (a window number that cannot be one).
uintptr_t ReadWindowNumber(const char* text)
{
    while (*text && (*text < '0' || *text > '9'))
        ++text;
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + static_cast<uint64_t>(*text - '0');
        if (value > 0x7FFFFFFF)
            return 0;
    }
    return static_cast<uintptr_t>(value);
}

const char* SkipProgramName(const char* line)
{
    if (*line == '"') {
        ++line;
        while (*line && *line != '"')
            ++line;
        return *line ? line + 1 : line;
    }
    while (*line && *line != ' ')
        ++line;
    return *line ? line + 1 : line;
}

const char* FindSwitch(const char* text)
{
    for (; *text; ++text)
        if (*text == '/' || *text == '-')
            return text;
    return nullptr;
}
}  // namespace

void ParseSaverCommandLineText(const char* commandLine, int* mode, HWND* hostWindow)
{
    *mode = RunMode::Program;
    *hostWindow = nullptr;
    const char* rest = SkipProgramName(commandLine ? commandLine : "");
    const char* found = FindSwitch(rest);
    if (!found) {
        *mode = RunMode::Configure;
        return;
    }
    char letter = found[1];
    const char* after = letter ? found + 2 : found + 1;
    switch (letter) {
    case 's':
        *mode = RunMode::Saver;
        return;
    case 'c':
    case 'C':
        *mode = RunMode::Configure;
        break;
    case 'p':
    case 'P':
        *mode = RunMode::Preview;
        break;
    case 'a':
    case 'A':
        *mode = RunMode::ChangePassword;
        break;
    case 'd':
    case 'D': {
        uintptr_t number = ReadWindowNumber(after);
        *mode = number ? RunMode::Desktop : RunMode::Program;
        *hostWindow = reinterpret_cast<HWND>(number);
        return;
    }
    default:
        return;
    }
    *hostWindow = reinterpret_cast<HWND>(ReadWindowNumber(after));
}

void ParseSaverCommandLine(int* mode, HWND* hostWindow) { ParseSaverCommandLineText(GetCommandLineA(), mode, hostWindow); }

const char* RunModeName(int mode)
{
    switch (mode) {
    case RunMode::Saver:
        return "Saver";
    case RunMode::Configure:
        return "Configure";
    case RunMode::Preview:
        return "Preview";
    case RunMode::Program:
        return "Program";
    case RunMode::Desktop:
        return "Desktop";
    case RunMode::ChangePassword:
        return "ChangePassword";
    default:
        return "none";
    }
}
