/*
 * Keeps one byte per virtual key and answers key-state queries from it. SetKeyDown writes the
 * table; both GetKeyState and GetAsyncKeyState read it through State, which also reports Shift,
 * Ctrl or Alt as down while its left or right key is.
 */
#include "platform/win/keys.h"

#include <array>

namespace {
std::array<BYTE, 256> g_keys{};  // bit 7 down, bit 0 toggled


bool IsDown(int virtualKey) { return virtualKey >= 0 && virtualKey < 256 && (g_keys[virtualKey] & 0x80); }

SHORT State(int virtualKey)
{
    if (virtualKey < 0 || virtualKey >= 256)
        return 0;
    bool down = IsDown(virtualKey);
    switch (virtualKey) {
    case VK_SHIFT:
        down = down || IsDown(VK_LSHIFT) || IsDown(VK_RSHIFT);
        break;
    case VK_CONTROL:
        down = down || IsDown(VK_LCONTROL) || IsDown(VK_RCONTROL);
        break;
    case VK_MENU:
        down = down || IsDown(VK_LMENU) || IsDown(VK_RMENU);
        break;
    default:
        break;
    }
    return static_cast<SHORT>((down ? 0x8000 : 0) | (g_keys[virtualKey] & 1));
}
}  // namespace

SHORT GetKeyState(int virtualKey) { return State(virtualKey); }

SHORT GetAsyncKeyState(int virtualKey) { return static_cast<SHORT>(State(virtualKey) & 0x8000); }

namespace tw::host {
void SetKeyDown(int virtualKey, bool down)
{
    if (virtualKey < 0 || virtualKey >= 256)
        return;
    BYTE& key = g_keys[virtualKey];
    // Only the change from up to down flips the toggle bit, so key repeat leaves it alone: down,
    // down, up gives 0x81, 0x81, 0x01.
    if (down && !(key & 0x80))
        key ^= 1;
    key = static_cast<BYTE>(down ? (key | 0x80) : (key & ~0x80));
}

bool KeyDown(int virtualKey) { return (State(virtualKey) & 0x8000) != 0; }
}  // namespace tw::host
