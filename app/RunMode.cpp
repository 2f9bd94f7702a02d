/*
 * Turns a screen-saver command line into a run mode and a host window number. The text passes
 * through three steps: the program name is skipped, the first "/" or "-" is found, and the letter
 * after it picks the mode, with the number read from what follows. Both outputs are set on every
 * path, and no switch at all means Configure.
 */
#include "app/RunMode.h"

#include "platform/win/process.h"

#include <cstdint>

namespace {
// Characters that are no digit get 99, above both bases, and so give -1; the terminator does too,
// which ends the reading loop.
int DigitValue(char c, int base)
{
    int value = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    return value < base ? value : -1;
}

// The number at the first digit after text: decimal, or hexadecimal after "0x" as X11 tools print window
// numbers; 0 without one, or when it passes the LONG range (a window number that cannot be one).
uintptr_t ReadWindowNumber(const char* text)
{
    while (*text && (*text < '0' || *text > '9'))
        ++text;
    int base = 10;
    // Hexadecimal needs a digit after the "x": "0x1A" gives 26, while "0x" alone is read as
    // decimal 0.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && DigitValue(text[2], 16) >= 0) {
        base = 16;
        text += 2;
    }
    uint64_t value = 0;
    for (int digit; (digit = DigitValue(*text, base)) >= 0; ++text) {
        value = value * uint64_t(base) + uint64_t(digit);
        // Tested after each digit, so value stays below 2^31 before the next multiplication and
        // cannot overflow its 64 bits, however long the number.
        if (value > 0x7FFFFFFF)
            return 0;
    }
    return static_cast<uintptr_t>(value);
}

const char* SkipProgramName(const char* line)
{
    // Skipping the name keeps a "/" or "-" in the program's own path from being taken for the
    // switch. At the end of the line the terminator is returned, never a position beyond it.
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
    // A switch character at the very end has no letter, so after stays on the terminator.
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
        // Without a usable number there is no window to live in, so the start falls back to
        // Program with a null host.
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
