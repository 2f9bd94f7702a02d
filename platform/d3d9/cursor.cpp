#include "platform/d3d9/cursor.h"

#include "platform/win/host_cursor.h"

#include <SDL2/SDL.h>

namespace tw::d3d9 {

Cursor::~Cursor()
{
    // The window services' cursor takes the screen back before the image goes.
    if (visible_)
        tw::host::ShowDeviceCursor(false);
    if (cursor_) {
        tw::host::SetDeviceCursor(nullptr);
        SDL_FreeCursor(cursor_);
    }
}

bool Cursor::SetImage(UINT hotSpotX, UINT hotSpotY, const uint8_t* pixels, UINT width, UINT height, UINT pitch)
{
    // A8R8G8B8 is the bytes B, G, R, A: SDL's ARGB8888 on a little-endian host.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels), int(width), int(height),
                                                              32, int(pitch), SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return false;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, int(hotSpotX), int(hotSpotY));
    SDL_FreeSurface(surface);
    // Drivers without cursors (the offscreen one) still keep the device's cursor state.
    if (cursor) {
        tw::host::SetDeviceCursor(cursor);
        if (cursor_)
            SDL_FreeCursor(cursor_);
        cursor_ = cursor;
    }
    return true;
}

bool Cursor::Show(bool show)
{
    bool previous = visible_;
    visible_ = show;
    tw::host::ShowDeviceCursor(show);
    return previous;
}

}  // namespace tw::d3d9
