/*
 * Loads two-frame cursor images from a pack file into Direct3D surfaces and hands the chosen one
 * to the device as its cursor. Select and UseDefaultCursor pass through Apply, which remembers the
 * surface and hot spot so that Show and ApplyForMode can set them again later. ShowImage is the
 * one place that talks to the device. The remembered surface is borrowed from the frame lists or
 * from windowCursor, so it is cleared when the lists are released. Loading creates surfaces on the
 * current device, which must exist by then.
 */
#include "render/HardwareCursor.h"

#include "core/Blob.h"
#include "core/PackFile.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/win/cursor.h"
#include "render/DXDeviceList.h"
#include "render/SurfaceFunctions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

HardwareCursor* g_HardwareCursor = nullptr;

namespace {

// Also the smallest side of a loaded cursor's surface.
constexpr UINT kEmptySide = 32;

// A new A8R8G8B8 scratch surface, zero-filled.
IDirect3DSurface9* NewSurface(UINT side, D3DPOOL pool)
{
    IDirect3DSurface9* surface = nullptr;
    if (!g_CurrentDevice ||
        FAILED(g_CurrentDevice->CreateOffscreenPlainSurface(side, side, D3DFMT_A8R8G8B8, pool, &surface, nullptr)))
        return nullptr;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(surface->LockRect(&locked, nullptr, 0))) {
        // Rows are cleared one at a time because Pitch may be larger than side * 4. Zero is fully
        // transparent in this format, so the area an image does not cover stays invisible.
        for (UINT y = 0; y < side; ++y)
            std::memset(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, 0, side * 4);
        surface->UnlockRect();
    }
    return surface;
}

// With keepLength the slots stay as nulls, so cursor indexes still match their hot spots, and
// selecting such a slot shows the empty image.
void ReleaseList(DynArray<IDirect3DSurface9*>& list, bool keepLength)
{
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.items[i])
            list.items[i]->Release();
        list.items[i] = nullptr;
    }
    if (!keepLength)
        list.RemoveAll();
}

}  // namespace

HardwareCursor::HardwareCursor() { g_HardwareCursor = this; }

HardwareCursor::~HardwareCursor()
{
    ReleaseSurfaces();
    if (g_HardwareCursor == this)
        g_HardwareCursor = nullptr;
}

// Names are tried from Cursor0.bmp upwards and the first one missing ends the loop, so a gap in
// the numbering hides the cursors after it.
int HardwareCursor::LoadCursors(PackFile* archive, D3DCOLOR colourKey)
{
    ReleaseList(firstFrames, false);
    ReleaseList(secondFrames, false);
    selected = nullptr;
    int loaded = 0;
    for (int i = 0; archive && archive->IsOpen(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Cursor%d.bmp", i);
        if (!archive->FindEntry(name))
            break;
        Blob* image = archive->ReadEntry(name);
        D3DXIMAGE_INFO info{};
        if (!image || FAILED(D3DXGetImageInfoFromFileInMemory(image->data, image->size, &info)))
            break;
        // The two frames lie one above the other; each goes to the top left of a square surface.
        const UINT side = std::max<UINT>(info.Width, kEmptySide);
        IDirect3DSurface9* frames[2] = {};
        for (int f = 0; f < 2; ++f) {
            frames[f] = NewSurface(side, D3DPOOL_SCRATCH);
            // For a 32 x 64 image, frame 0 reads rows 0 to 31 and frame 1 rows 32 to 63, and both
            // land in rows 0 to 31 of their surfaces.
            const RECT half{0, LONG(f * info.Height / 2), LONG(info.Width), LONG((f + 1) * info.Height / 2)};
            const RECT target{0, 0, LONG(info.Width), LONG(info.Height / 2)};
            if (frames[f])
                D3DXLoadSurfaceFromFileInMemory(frames[f], nullptr, &target, image->data, image->size, &half,
                                                D3DX_FILTER_NONE, colourKey, nullptr);
        }
        // A frame that could not be created is added as null, which keeps both lists the same
        // length and the numbering intact.
        firstFrames.Add(frames[0]);
        secondFrames.Add(frames[1]);
        ++loaded;
    }
    // Each load puts the hot spots back to the corner, so SetHotSpot has to follow LoadCursors.
    hotSpots.RemoveAll();
    for (int i = 0; i < loaded; ++i)
        hotSpots.Add(POINT{0, 0});
    return loaded;
}

// Apply copies the hot spot, so a change reaches a cursor already in use only when it is selected
// again.
void HardwareCursor::SetHotSpot(int index, int x, int y)
{
    if (index >= 0 && index < hotSpots.count)
        hotSpots.items[index] = {x, y};
}

void HardwareCursor::Select(int index, bool secondFrame)
{
    if (index < 0 || index >= firstFrames.count)
        return;
    Apply(secondFrame ? secondFrames.items[index] : firstFrames.items[index], &hotSpots.items[index]);
}

IDirect3DSurface9* HardwareCursor::EmptyCursor()
{
    // Created on first use, and again after ReleaseSurfaces has dropped it.
    if (!emptyCursor)
        emptyCursor = NewSurface(kEmptySide, D3DPOOL_SCRATCH);
    return emptyCursor;
}

void HardwareCursor::ShowImage(IDirect3DSurface9* surface, POINT hotSpot)
{
    if (!g_CurrentDevice)
        return;
    if (surface)
        g_CurrentDevice->SetCursorProperties(UINT(hotSpot.x), UINT(hotSpot.y), surface);
    else if (IDirect3DSurface9* empty = EmptyCursor())
        g_CurrentDevice->SetCursorProperties(0, 0, empty);
}

void HardwareCursor::Apply(IDirect3DSurface9* surface, const POINT* hotSpot)
{
    // Stored even while the cursor is hidden, so a later Show brings up the latest choice.
    selected = surface;
    selectedHotSpot = hotSpot ? *hotSpot : POINT{0, 0};
    // Hiding is always done by showing the empty image.
    ShowImage(visible ? selected : nullptr, selectedHotSpot);
}

void HardwareCursor::Show(bool show)
{
    visible = show;
    // In full screen the window's own cursor stands in when nothing is selected. The visible flag
    // is set before this because Apply reads it.
    if (!windowed && show && defaultInFullScreen && !selected) {
        UseDefaultCursor();
        return;
    }
    ShowImage(show ? selected : nullptr, selectedHotSpot);
}

void HardwareCursor::SetVisible(bool show)
{
    // Skips the device call when nothing changes; Show itself always sets the image again, which
    // ApplyForMode relies on.
    if ((visible != 0) != show)
        Show(show);
}

void HardwareCursor::UseDefaultCursor()
{
    // The window's cursor is converted once and reused until ReleaseSurfaces drops it.
    if (!windowCursor)
        WindowCursorToSurface(&windowCursor, &windowCursorHotSpot, window, D3DPOOL_SCRATCH);
    Apply(windowCursor, &windowCursorHotSpot);
}

void HardwareCursor::ApplyForMode(bool isWindowed, int width, int height)
{
    // Set before Show, which uses it to decide about the default cursor.
    windowed = isWindowed;
    Show(visible != 0);
    if (!clip)
        return;
    if (windowed) {
        ClipCursor(nullptr);
    } else {
        const RECT screen{0, 0, width, height};
        ClipCursor(&screen);
    }
}

void HardwareCursor::ReleaseClip()
{
    // The clip rectangle is shared by the whole desktop, so the full-screen limit has to be lifted
    // explicitly.
    if (clip && !windowed)
        ClipCursor(nullptr);
}

void HardwareCursor::ReleaseSurfaces()
{
    // The lists keep their lengths, but their images return only with another LoadCursors.
    ReleaseList(firstFrames, true);
    ReleaseList(secondFrames, true);
    for (IDirect3DSurface9** surface : {&windowCursor, &emptyCursor}) {
        if (*surface)
            (*surface)->Release();
        *surface = nullptr;
    }
    selected = nullptr;
}
