/*
 * Wraps Windows calls for finding and activating windows, classifying the system version and
 * starting programs, and adds helpers that convert and cut text. A window search asks the system
 * for a direct match first and walks all windows only when that fails. The bounded text helpers
 * share one rule for where a cut may fall, so they do not split a UTF-8 character.
 */
#include "core/WindowsHelpers.h"

#include "platform/win/handles.h"
#include "platform/win/process.h"
#include "platform/win/shell.h"
#include "platform/win/system.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

#include <cstring>
#include <string>

namespace {

// Replaced by every search, with null after a failed one. It holds the window found, not the popup
// that FindAndActivateWindow may return.
HWND g_foundWindow = nullptr;

// Travels through the enumeration as the LPARAM; a null className or title matches anything.
struct WindowSearch {
    const char* className;
    const char* title;
    HWND found;
};

bool Matches(const char* pattern, const char* text) { return !pattern || lstrcmpiA(pattern, text) == 0; }

BOOL CALLBACK CheckWindow(HWND window, LPARAM lparam)
{
    auto* search = reinterpret_cast<WindowSearch*>(lparam);
    // Holds 64 characters and a terminator, so longer names and titles are compared by their first
    // 64 characters.
    char className[65] = "";
    char title[65] = "";
    GetClassNameA(window, className, sizeof(className));
    GetWindowTextA(window, title, sizeof(title));
    if (Matches(search->className, className) && Matches(search->title, title)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CheckTopLevelAndChildren(HWND window, LPARAM lparam)
{
    if (!CheckWindow(window, lparam))
        return FALSE;
    EnumChildWindows(window, CheckWindow, lparam);
    // The result of EnumChildWindows carries no meaning, so the found field tells whether to stop.
    return reinterpret_cast<WindowSearch*>(lparam)->found ? FALSE : TRUE;
}

}  // namespace

int GetOSVersionClass()
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExA(&info))
        return 0;
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        return 1;
    case VER_PLATFORM_WIN32_WINDOWS:
        // The high word of the build number repeats the version on this platform and is masked
        // off: 0x04000457 leaves 1111, which gives 3.
        if (info.dwMinorVersion == 0)
            return (info.dwBuildNumber & 0xFFFF) <= 950 ? 2 : 3;
        if (info.dwMinorVersion == 10)
            return 4;
        return info.dwMinorVersion > 10 ? 6 : 2;
    case VER_PLATFORM_WIN32_NT:
        if (info.dwMajorVersion < 4)
            return 7;
        if (info.dwMajorVersion == 4)
            return 8;
        // Class 9 covers every 5.x version; anything newer shares 10.
        return info.dwMajorVersion == 5 ? 9 : 10;
    default:
        return 0;
    }
}

HWND FindAndActivateWindow(const char* className, const char* title, bool activate)
{
    HWND found = FindWindowExA(nullptr, nullptr, className, title);
    if (!found) {
        WindowSearch search{className, title, nullptr};
        EnumWindows(CheckTopLevelAndChildren, reinterpret_cast<LPARAM>(&search));
        found = search.found;
    }
    g_foundWindow = found;
    if (!found)
        return nullptr;
    HWND foreground = GetForegroundWindow();
    // When the found window's thread already owns the foreground window, nothing is activated and
    // the window itself is returned.
    if (foreground && GetWindowThreadProcessId(found, nullptr) == GetWindowThreadProcessId(foreground, nullptr) &&
        !IsIconic(found))
        return found;
    HWND popup = GetLastActivePopup(found);
    if (activate)
        RestoreAndActivateWindow(popup);
    return popup;
}

HWND GetFoundWindow() { return g_foundWindow; }

void RestoreAndActivateWindow(HWND window)
{
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    BringWindowToTop(window);
    SetForegroundWindow(window);
}

BOOL RunProgram(const char* application, const char* commandLine, DWORD creationFlags)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessA may write into the command line, so it gets a copy of its own.
    std::string line = commandLine ? commandLine : "";
    BOOL started = CreateProcessA(application, commandLine ? line.data() : nullptr, nullptr, nullptr, FALSE,
                                  creationFlags, nullptr, nullptr, &startup, &process);
    if (started) {
        // Closing the handles does not end the program; it only releases this process's
        // references.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return started;
}

INT_PTR OpenDocument(const char* path, int showCommand)
{
    // ShellExecuteA reports success with a value above 32.
    return reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", path, nullptr, nullptr, showCommand));
}

void ToWide(WCHAR* wide, const char* text, int length)
{
    if (!wide || !text)
        return;
    // Counts the terminator: "abc" gives 4, so the destination needs that many wide characters.
    if (length == -1)
        length = int(std::strlen(text)) + 1;
    if (length < 1)
        return;
    // A size of 0 would make MultiByteToWideChar only report the space needed.
    if (length > 1)
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide, length - 1);
    wide[length - 1] = 0;
}

// Reads text[length], so that byte must exist. For bytes 61 C3 A9 and length 2, A9 is a
// continuation and the result is 1.
size_t CharacterBoundary(const char* text, size_t length)
{
    // A byte 10xxxxxx continues the character before it.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

void CopyBounded(char* dst, const char* src, int n)
{
    if (!dst || !src || n == 0)
        return;
    // A negative n copies without a limit, so the caller must guarantee the room.
    if (n < 0) {
        std::strcpy(dst, src);
        return;
    }
    // Here n is the whole size of dst: "abcdef" with n = 4 becomes "abc".
    size_t length = strnlen(src, size_t(n));
    if (length == size_t(n))
        length = CharacterBoundary(src, size_t(n) - 1);
    std::memcpy(dst, src, length);
    dst[length] = '\0';
}

void TerminateWithin(char* text, size_t size)
{
    // Text that already ends within size is left untouched; the size test keeps size - 1 from
    // wrapping.
    if (text && size > 0 && strnlen(text, size) == size)
        text[CharacterBoundary(text, size - 1)] = '\0';
}
