/*
 * Keeps accelerator tables in one process-wide map and turns matching key messages into
 * WM_COMMAND. Loading a resource and copying an array both end in Add, whose handle is just the
 * map key; translating and destroying look that key up again, so a null or destroyed handle is not
 * found and does nothing.
 */
#include "platform/win/accelerators.h"

#include "platform/win/keys.h"
#include "platform/win/resources.h"

#include <cstring>
#include <map>
#include <vector>

namespace {
constexpr WORD kLastEntry = 0x80;

struct Tables {
    // Starts at 1 so that the first handle is not null; destroying a table does not give its
    // number back.
    uintptr_t next = 1;
    std::map<uintptr_t, std::vector<ACCEL>> tables;
};

Tables& TheTables()
{
    static Tables tables;
    return tables;
}

HACCEL Add(std::vector<ACCEL> entries)
{
    Tables& tables = TheTables();
    uintptr_t key = tables.next++;
    tables.tables.emplace(key, std::move(entries));
    return reinterpret_cast<HACCEL>(key);
}

bool Modifiers(BYTE flags)
{
    bool shift = GetKeyState(VK_SHIFT) & 0x8000;
    bool control = GetKeyState(VK_CONTROL) & 0x8000;
    bool alt = GetKeyState(VK_MENU) & 0x8000;
    // Extra modifiers count against a match: Ctrl+Shift+S does not fire an entry that has FCONTROL
    // alone.
    return shift == bool(flags & FSHIFT) && control == bool(flags & FCONTROL) && alt == bool(flags & FALT);
}

bool Matches(const ACCEL& entry, const MSG& message)
{
    if (entry.fVirt & FVIRTKEY) {
        if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
            return false;
        return message.wParam == entry.key && Modifiers(entry.fVirt);
    }
    if (message.message != WM_CHAR && message.message != WM_SYSCHAR)
        return false;
    // A character entry names the character itself; Alt is part of the message (WM_SYSCHAR).
    bool alt = message.message == WM_SYSCHAR;
    return message.wParam == entry.key && alt == bool(entry.fVirt & FALT);
}
}  // namespace

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name)
{
    HRSRC found = FindResourceA(instance, name, RT_ACCELERATOR);
    if (!found)
        return nullptr;
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
    DWORD size = SizeofResource(instance, found);
    // The data must be whole entries: 24 bytes can hold three, 20 are refused.
    if (!data || size < 8 || size % 8)
        return nullptr;
    std::vector<ACCEL> entries;
    for (DWORD offset = 0; offset < size; offset += 8) {
        WORD fields[4];
        std::memcpy(fields, data + offset, sizeof(fields));
        // The mask drops the last-entry mark: 0x89 is stored as 0x09, FVIRTKEY with FCONTROL.
        entries.push_back({BYTE(fields[0] & 0x7F), fields[1], fields[2]});
        if (fields[0] & kLastEntry)
            return Add(std::move(entries));
    }
    return nullptr;  // no entry marked last: not a table
}

HACCEL CreateAcceleratorTableA(LPACCEL entries, int count)
{
    if (!entries || count <= 0)
        return nullptr;
    return Add(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    return TheTables().tables.erase(reinterpret_cast<uintptr_t>(table)) ? TRUE : FALSE;
}

int TranslateAcceleratorA(HWND window, HACCEL table, LPMSG message)
{
    if (!window || !message)
        return 0;
    auto found = TheTables().tables.find(reinterpret_cast<uintptr_t>(table));
    if (found == TheTables().tables.end())
        return 0;
    for (const ACCEL& entry : found->second)
        if (Matches(entry, *message)) {
            // Copied first, and the loop is left right after sending, because the window's handler
            // may destroy this table and the entry with it.
            WORD command = entry.cmd;
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(command, 1), 0);
            return 1;
        }
    return 0;
}
