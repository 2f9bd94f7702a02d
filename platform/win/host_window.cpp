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
    auto found = Windows().find(window);
    return found == Windows().end() ? nullptr : found->second;
}
}  // namespace tw::host
