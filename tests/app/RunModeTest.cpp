#include "app/RunMode.h"

#include "platform/win/process.h"
#include "tests/support/TestCommandLine.h"

#include <gtest/gtest.h>

namespace {
struct Case {
    const char* line;
    int mode;
    uintptr_t window;
};

const Case kCases[] = {
    // No switch at all runs the configuration.
    {"", RunMode::Configure, 0},
    {"Tidewren.scr", RunMode::Configure, 0},
    {"Tidewren.scr ", RunMode::Configure, 0},
    {"Tidewren.scr words only", RunMode::Configure, 0},
    // The letter after "/" and after "-".
    {"Tidewren.scr /s", RunMode::Saver, 0},
    {"Tidewren.scr -s", RunMode::Saver, 0},
    {"Tidewren.scr /S", RunMode::Program, 0},
    {"Tidewren.scr -S", RunMode::Program, 0},
    {"Tidewren.scr /R", RunMode::Program, 0},
    {"Tidewren.scr /r", RunMode::Program, 0},
    {"Tidewren.scr /x", RunMode::Program, 0},
    {"Tidewren.scr -q", RunMode::Program, 0},
    {"Tidewren.scr /c", RunMode::Configure, 0},
    {"Tidewren.scr /C", RunMode::Configure, 0},
    {"Tidewren.scr /c:4711", RunMode::Configure, 4711},
    {"Tidewren.scr -C 4711", RunMode::Configure, 4711},
    {"Tidewren.scr /p 123", RunMode::Preview, 123},
    {"Tidewren.scr /p:123", RunMode::Preview, 123},
    {"Tidewren.scr /p123", RunMode::Preview, 123},
    {"Tidewren.scr -P 123", RunMode::Preview, 123},
    {"Tidewren.scr /p", RunMode::Preview, 0},
    {"Tidewren.scr /a 123", RunMode::ChangePassword, 123},
    {"Tidewren.scr -A:123", RunMode::ChangePassword, 123},
    {"Tidewren.scr /d 17", RunMode::Desktop, 17},
    {"Tidewren.scr -D:17", RunMode::Desktop, 17},
    {"Tidewren.scr /d 0", RunMode::Program, 0},
    {"Tidewren.scr /d", RunMode::Program, 0},
    // The number ends at the first non-digit; what follows does not matter.
    {"Tidewren.scr /p 123 Launch", RunMode::Preview, 123},
    {"Tidewren.scr /d 17x99", RunMode::Desktop, 17},
    // Window numbers as X11 tools print them.
    {"Tidewren.scr /p 0x200003", RunMode::Preview, 0x200003},
    {"Tidewren.scr -d 0X1E00007", RunMode::Desktop, 0x1E00007},
    {"Tidewren.scr /p:0xAbC", RunMode::Preview, 0xABC},
    {"Tidewren.scr /p 0x", RunMode::Preview, 0},
    {"Tidewren.scr /p 0xg1", RunMode::Preview, 0},
    {"Tidewren.scr /p 0x7FFFFFFF", RunMode::Preview, 0x7FFFFFFF},
    {"Tidewren.scr /p 0x80000000", RunMode::Preview, 0},
    // Numbers beyond the LONG range are no window numbers.
    {"Tidewren.scr /p 2147483647", RunMode::Preview, 2147483647},
    {"Tidewren.scr /p 2147483648", RunMode::Preview, 0},
    {"Tidewren.scr /d 99999999999999999999999", RunMode::Program, 0},
    {"Tidewren.scr /c 18446744073709551617", RunMode::Configure, 0},
    // A trailing switch without a letter.
    {"Tidewren.scr /", RunMode::Program, 0},
    {"Tidewren.scr -", RunMode::Program, 0},
    // The first "/" or "-" anywhere after the program name is the switch, inside a word too.
    {"Tidewren.scr word/s", RunMode::Saver, 0},
    {"Tidewren.scr re-play /s", RunMode::Preview, 0},
    {"Tidewren.scr /S /s", RunMode::Program, 0},
    // A program name: quoted, it is skipped whole, "/" and "-" inside included.
    {"\"/opt/tide-wren/Tidewren.scr\" /s", RunMode::Saver, 0},
    {"\"/opt/tide-wren/Tidewren.scr\"", RunMode::Configure, 0},
    {"\"/opt/tide wren/Tidewren.scr\" -p 5", RunMode::Preview, 5},
    {"\"/opt/tide-wren/Tidewren.scr\"/s", RunMode::Saver, 0},
    // Without its closing quote the name runs to the end of the line.
    {"\"/opt/tide-wren/Tidewren.scr /s", RunMode::Configure, 0},
    {"\"", RunMode::Configure, 0},
    // Unquoted, it ends at the first space, so its own "/" never counts.
    {"/opt/tidewren/Tidewren.scr", RunMode::Configure, 0},
    {"/opt/tidewren/Tidewren.scr /p 9", RunMode::Preview, 9},
    // The relaunch: a leading space is an empty program name.
    {" -r Launch", RunMode::Program, 0},
    {" -r ", RunMode::Program, 0},
};
}  // namespace

TEST(SaverCommandLine, SelectsTheRunModeAndWindowNumber)
{
    for (const Case& c : kCases) {
        int mode = 0;
        HWND window = reinterpret_cast<HWND>(uintptr_t(1));
        ParseSaverCommandLineText(c.line, &mode, &window);
        EXPECT_EQ(mode, c.mode) << "'" << c.line << "'";
        EXPECT_EQ(reinterpret_cast<uintptr_t>(window), c.window) << "'" << c.line << "'";
    }
}

TEST(SaverCommandLine, ReadsTheProgramsOwnCommandLine)
{
    struct Arguments {
        std::vector<std::string> words;
        int mode;
        uintptr_t window;
    };
    const Arguments cases[] = {
        {{"/opt/tide-wren x/Tidewren.scr", "/p", "77"}, RunMode::Preview, 77},
        {{"/opt/tide-wren/Tidewren.scr"}, RunMode::Configure, 0},
        {{"", "-r", "Launch"}, RunMode::Program, 0},
    };
    for (const Arguments& c : cases) {
        SetTestCommandLine(c.words);
        int mode = 0;
        HWND window = nullptr;
        ParseSaverCommandLine(&mode, &window);
        EXPECT_EQ(mode, c.mode) << GetCommandLineA();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(window), c.window) << GetCommandLineA();
    }
}
