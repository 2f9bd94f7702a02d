// The device cursor: the images "Cursor%d.bmp" of an archive, two frames each, and the rules for
// showing it (in full screen, with nothing selected, the window's own cursor).
#pragma once

#include "core/DynArray.h"
#include "platform/d3d9/d3d9.h"

class PackFile;

class HardwareCursor {
public:
    HardwareCursor();
    virtual ~HardwareCursor();

    void SetWindow(HWND window) { this->window = window; }
    // Replaces the cursors with those of the archive; returns how many were loaded.
    int LoadCursors(PackFile* archive, D3DCOLOR colourKey);
    void SetHotSpot(int index, int x, int y);
    void Select(int index, bool secondFrame);
    void Show(bool show);
    void SetVisible(bool show);
    void UseDefaultCursor();
    // Called when the device is restored: keeps the mode, shows the cursor again as it was and, with
    // the clip flag, confines it to the screen in full screen.
    void ApplyForMode(bool windowed, int width, int height);
    // Frees the cursor from the screen in full screen (the window is being minimised).
    void ReleaseClip();
    // Frees every surface; the lists keep their length (with null entries).
    void ReleaseSurfaces();
    int CursorCount() const { return firstFrames.count; }

    HWND window = nullptr;
    int windowed = 0;
    int visible = 1;
    int defaultInFullScreen = 1;
    int clip = 1;
    DynArray<IDirect3DSurface9*> firstFrames;
    DynArray<IDirect3DSurface9*> secondFrames;
    DynArray<POINT> hotSpots;
    IDirect3DSurface9* windowCursor = nullptr;
    POINT windowCursorHotSpot{};
    IDirect3DSurface9* emptyCursor = nullptr;
    IDirect3DSurface9* selected = nullptr;
    POINT selectedHotSpot{};

private:
    void Apply(IDirect3DSurface9* surface, const POINT* hotSpot);
    void ShowImage(IDirect3DSurface9* surface, POINT hotSpot);
    IDirect3DSurface9* EmptyCursor();
};

extern HardwareCursor* g_HardwareCursor;
