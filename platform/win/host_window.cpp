/*
 * Maps window handles to SDL windows, without owning them or locking the map, and converts between
 * display indices and monitor handles. Display 0 becomes handle 1 and comes back as 0; a negative
 * index becomes null.
 */
#include "platform/win/host_window.h"

#include <unordered_map>

namespace tw::host {
namespace {
std::unordered_map<HWND, SDL_Window*>& Windows()
{
    static std::unordered_map<HWND, SDL_Window*> windows;
    return windows;
}
}  // namespace

void RegisterSdlWindow(HWND window, SDL_Window* sdlWindow) { Windows()[window] = sdlWindow; }

void UnregisterSdlWindow(HWND window) { Windows().erase(window); }

SDL_Window* SdlWindowOf(HWND window)
{
    // find is used because the [] operator would add an entry for each unknown handle asked about.
    auto found = Windows().find(window);
    return found == Windows().end() ? nullptr : found->second;
}
}  // namespace tw::host

namespace tw::host {
HMONITOR MonitorOfDisplay(int display) { return display < 0 ? nullptr : reinterpret_cast<HMONITOR>(intptr_t(display) + 1); }

int DisplayOfMonitor(HMONITOR monitor)
{
    intptr_t value = reinterpret_cast<intptr_t>(monitor);
    return value <= 0 ? -1 : int(value - 1);
}
}  // namespace tw::host
