// Inside the layer only: window geometry shared by the window calls, the host windows and the events.
#pragma once

#include "platform/win/types.h"

namespace tw::host {

// How far the frame reaches beyond the client area on each side.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu);
// The client area of a window of this process: its size, and its top-left corner on the screen.
SIZE ClientSize(HWND window);
POINT ClientOrigin(HWND window);
// Sets a window's rectangle (as SetWindowPos without the host window) and sends WM_SIZE with the given
// type when the client size or the type changed; a user resize passes fromUser to leave the host window
// as the user made it.
void ApplyWindowRect(HWND window, const RECT& rect, int sizeType, bool fromUser);

}  // namespace tw::host
