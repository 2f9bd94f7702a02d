// Inside the layer only: the SDL windows behind window records, and the foreign windows (another
// program's X11 windows) that a child of ours lives in.
#pragma once

#include "platform/win/types.h"

#include <cstdint>

namespace tw::host {

// SDL's video started, high-DPI scaling off; false when no video driver can start.
bool EnsureVideo();
// Makes the host window of a new record, after its style and rectangle: top-level windows get a
// decorated (resizable with WS_THICKFRAME) or borderless SDL window, a popup covering a whole display
// goes full screen on it, a child of another program's X11 window gets an X11 child window of its own
// that follows the parent's size. Children of our own windows have none.
bool CreateHostWindow(HWND window);
void DestroyHostWindow(HWND window);
// Applies the record's style, rectangle, visibility, state, topmost flag and title to its host window.
void SyncHostWindow(HWND window);
// The window whose SDL window has that id, else null.
HWND WindowOfSdlWindow(uint32_t sdlWindowId);
// A resize event of SDL that only echoes a size the layer set.
bool IsEchoOfOwnResize(HWND window, int width, int height);
// The client size of another program's X11 window.
bool ForeignWindowSize(HWND foreign, SIZE* size);
// Follows the foreign parents' sizes and destroys the windows whose parent is gone.
void PumpForeignParents();
// Asks the host to give the window's host window (an embedded one too) the keyboard focus.
void FocusHostWindow(HWND window);
// The host's focus moved to (gained) or away from the window.
void NoteFocus(HWND window, bool gained);
// Sends WM_DISPLAYCHANGE to the top-level windows when the primary display's size or depth changed since
// the last call (the first call only notes them).
void PumpDisplayChanges();
// Takes every host window out of full screen and off the top, so that a message box shows in front.
void LeaveFullScreenForBox();

}  // namespace tw::host
