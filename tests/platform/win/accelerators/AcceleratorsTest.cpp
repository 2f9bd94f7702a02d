// Accelerator tables loaded from the program's resources, and keys translated into commands.
#include "platform/win/accelerators.h"
#include "platform/win/keys.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Holds the wParam of each WM_COMMAND in arrival order. Recording appends to it and the first test
// empties it before every case, so a count of 1 belongs to that case alone.
std::vector<WPARAM> g_commands;

// Everything goes on to DefWindowProcA, WM_COMMAND included, because creating and destroying the
// window depends on the default handling.
LRESULT CALLBACK Recording(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND)
        g_commands.push_back(wparam);
    return DefWindowProcA(window, message, wparam, lparam);
}

TEST(Accelerators, KeysWithTheirExactModifiersBecomeCommands)
{
    TempFolder temp;
    PrivateRuntimeFolder runtime(temp.Path());
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Recording;
    windowClass.lpszClassName = "Accelerator Class";
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    HWND window = CreateWindowExA(0, "Accelerator Class", "Keys", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HACCEL table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(101));
    ASSERT_NE(table, nullptr);

    struct Case {
        UINT message;
        WPARAM key;
        std::vector<int> held;
        int command;  // 0: not an accelerator
    };
    // The match is exact: Ctrl+S gives 40001, but S alone, Ctrl+Shift+S and the release of S give
    // nothing. The last group separates characters from keys: WM_CHAR 'f' gives 40003, while
    // WM_KEYDOWN 'F' comes from the same key and matches no entry.
    const Case cases[] = {
        {WM_KEYDOWN, 'S', {VK_LCONTROL}, 40001},
        {WM_KEYDOWN, 'S', {}, 0},
        {WM_KEYDOWN, 'S', {VK_LCONTROL, VK_LSHIFT}, 0},
        {WM_KEYUP, 'S', {VK_LCONTROL}, 0},
        {WM_KEYDOWN, VK_F1, {}, 40002},
        {WM_SYSKEYDOWN, VK_F1, {VK_LMENU}, 0},
        {WM_CHAR, 'f', {}, 40003},
        {WM_CHAR, 'F', {}, 0},
        {WM_KEYDOWN, 'F', {}, 0},
        {WM_KEYDOWN, VK_ESCAPE, {VK_RSHIFT}, 40004},
    };
    for (const Case& c : cases) {
        // The message carries no modifiers, so the held keys are put into the key state before
        // translating.
        for (int key : c.held)
            tw::host::SetKeyDown(key, true);
        g_commands.clear();
        MSG message{};
        message.hwnd = window;
        message.message = c.message;
        message.wParam = c.key;
        EXPECT_EQ(TranslateAcceleratorA(window, table, &message), c.command ? 1 : 0) << c.key;
        if (c.command) {
            ASSERT_EQ(g_commands.size(), 1u);
            // The high word 1 marks a command that came from an accelerator. For 40001 (0x9C41)
            // the expected wParam is 0x00019C41.
            EXPECT_EQ(g_commands[0], MAKEWPARAM(c.command, 1));
        } else {
            EXPECT_TRUE(g_commands.empty());
        }
        // The key state outlives the case. A Ctrl left down would make the following plain S
        // translate.
        for (int key : c.held)
            tw::host::SetKeyDown(key, false);
    }
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    // The handle died with the first call, so destroying it again reports failure.
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    MSG message{window, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}, 0};
    EXPECT_EQ(TranslateAcceleratorA(window, table, &message), 0) << "a destroyed table translates nothing";
    DestroyWindow(window);
}

TEST(Accelerators, MissingAndMalformedTablesLoadNothing)
{
    EXPECT_EQ(LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(102)), nullptr) << "no entry is marked last";
    EXPECT_EQ(LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(999)), nullptr);
    ACCEL entry{FVIRTKEY, VK_F1, 7};
    HACCEL made = CreateAcceleratorTableA(&entry, 1);
    EXPECT_NE(made, nullptr);
    // The same entry is accepted with a count of 1, so the count of 0 alone causes the null.
    EXPECT_EQ(CreateAcceleratorTableA(&entry, 0), nullptr);
    DestroyAcceleratorTable(made);
}
}  // namespace
