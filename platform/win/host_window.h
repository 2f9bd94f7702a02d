// Inside the layer only: which SDL window stands behind a window handle. The window services register
// their windows here, and the Direct3D device finds the window it presents to.
#pragma once

#include "platform/win/types.h"

struct SDL_Window;

namespace tw::host {
void RegisterSdlWindow(HWND window, SDL_Window* sdlWindow);
void UnregisterSdlWindow(HWND window);
// Null for a null or unknown handle.
SDL_Window* SdlWindowOf(HWND window);
}  // namespace tw::host

namespace tw::host {
// Monitor handles stand for SDL display indices (index + 1, so that no display is null).
HMONITOR MonitorOfDisplay(int display);
// -1 for a null or unknown handle.
int DisplayOfMonitor(HMONITOR monitor);
}  // namespace tw::host
