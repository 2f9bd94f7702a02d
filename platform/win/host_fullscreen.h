// Inside the layer only: the Direct3D device's side of full screen. As on Windows, a device that goes
// full screen makes its window cover the display, on top; going back to a window leaves the window
// where it is, and the program places it again.
#pragma once

#include "platform/win/types.h"

namespace tw::host {
// The window (a popup without a frame, as a full-screen program makes it) covers the display and stays
// on top; WM_SIZE is sent when its size changes.
void EnterDeviceFullScreen(HWND window, int display);
}  // namespace tw::host
