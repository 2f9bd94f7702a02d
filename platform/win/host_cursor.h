// Inside the layer only: the Direct3D device's hardware cursor meets the window services' cursor here,
// so that exactly one SDL cursor is on screen. While the device shows its cursor, its image is the
// cursor; otherwise the cursor set with SetCursor and ShowCursor is.
#pragma once

struct SDL_Cursor;

namespace tw::host {
// The device's cursor image (null for none yet); the device keeps it alive until it sets another.
void SetDeviceCursor(SDL_Cursor* cursor);
// Whether the device shows its cursor.
void ShowDeviceCursor(bool show);
// Puts the arbitrated cursor on screen again (after the video starts or a window is made).
void RefreshCursor();
}  // namespace tw::host
