// The device cursor: an SDL colour cursor made from an A8R8G8B8 image, handed to the window services,
// which decide whether it or the window's cursor is on screen.
#pragma once

#include "platform/win/types.h"

#include <cstdint>

struct SDL_Cursor;

namespace tw::d3d9 {

class Cursor {
public:
    Cursor() = default;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    ~Cursor();

    bool SetImage(UINT hotSpotX, UINT hotSpotY, const uint8_t* pixels, UINT width, UINT height, UINT pitch);
    // Returns the previous visibility.
    bool Show(bool show);

private:
    SDL_Cursor* cursor_ = nullptr;
    bool visible_ = false;
};

}  // namespace tw::d3d9
