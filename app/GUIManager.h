// The GUI manager, the in-scene GUI of the saver (its skins, pages, menu and tool bar), as the saver
// layer calls it. The GUI issue builds it on the GUI toolkit's dialog; until then this interface holds
// exactly what the saver layer calls, and no manager exists: g_GUIManager is null.
#pragma once

#include "platform/win/types.h"

class GUIManager {
public:
    virtual ~GUIManager() = default;

    // The device resources (textures, tool-bar quads, cursors) with the device objects.
    virtual void LoadResources() = 0;
    virtual void ReleaseResources() = 0;
    // The canvas tiles, released at every device loss.
    virtual void ReleaseSurfaces() = 0;
    // Null while the GUI is drawn into the 3D view.
    virtual void SetOwnWindow(HWND window) = 0;
    // Shows (opens) or hides the GUI.
    virtual void SetEnabled(int on) = 0;
    // The part of the back buffer the GUI lives in (the letterbox).
    virtual void OnResize(int left, int top, int right, int bottom) = 0;
    // Once a frame.
    virtual void Update(float dt) = 0;
    // Non-zero when the GUI took the key message.
    virtual int OnKey(UINT message, WPARAM key, LPARAM lparam) = 0;
    // Once a second, with the seconds passed: hides an idle cursor.
    virtual void UpdateCursorIdle(float seconds) = 0;
    virtual bool IsToolBarShown() const = 0;
    // The music list moved to another track.
    virtual void OnMusicChanged() = 0;

    int enabled = 0;                // the GUI is shown and takes input
    HWND captureWindow = nullptr;   // takes the mouse capture: the application's main window
    HBRUSH hollowBrush = nullptr;   // the application's button brush
};

inline GUIManager* g_GUIManager = nullptr;
