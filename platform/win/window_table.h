// Inside the layer only: the table behind window handles. A handle is a number above 2^32 that is never
// reused, so a stale handle finds nothing and never meets a window number of another program (X11 ids fit
// in 32 bits). An entry is a window of this process (its class, title, style, relations and window
// procedure; the window services attach its SDL window through host_window.h) or a proxy for a window
// that another instance publishes.
#pragma once

#include "platform/win/types.h"
#include "platform/win/window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tw::host {

struct WindowEntry {
    bool remote = false;
    // A window of this process.
    std::string className;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // WS_CHILD windows; may be another program's window number
    HWND owner = nullptr;   // other windows made with a parent
    HWND lastActivePopup = nullptr;
    WNDPROC procedure = nullptr;
    uint32_t thread = 0;
    bool minimised = false;
    bool visible = false;
    bool destroying = false;
    // Kept by the window services: the window rectangle with its frame, in screen coordinates (in the
    // parent's client coordinates for a child of a window of this process).
    RECT rect{};
    bool maximised = false;
    RECT restoredRect{};  // the rectangle to come back to from maximised
    UINT classStyle = 0;
    HCURSOR classCursor = nullptr;
    HMENU menu = nullptr;
    LONG_PTR userData = 0;
    // A proxy: the instance's process id and its own handle for the window.
    uint32_t pid = 0;
    uint64_t remoteHandle = 0;
};

// Entries are made and removed on the window's thread, under a lock; lookups on that thread need none.
HWND AddLocalWindow(WindowEntry entry);
// Null for a handle that names no entry (never made, destroyed, or another program's window number).
WindowEntry* FindWindowEntry(HWND window);
// Whether the handle names a window of this process; callable from any thread.
bool IsLocalWindowHandle(HWND window);
void RemoveWindowEntry(HWND window);
// This process's windows, in the order they were made.
std::vector<HWND> LocalWindows();
// Those that are not being destroyed and have no parent here (a child of another program's window
// counts): the windows that system-wide messages go to.
std::vector<HWND> LocalTopLevelWindows();
// The proxy for a window of instance pid, made on first sight.
HWND ProxyFor(uint32_t pid, uint64_t remoteHandle);
// Forgets the proxies of instance pid except those still listed.
void PruneProxies(uint32_t pid, const std::vector<uint64_t>& listed);
bool IsTableHandle(HWND window);

}  // namespace tw::host
