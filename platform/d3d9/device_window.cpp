#include "platform/d3d9/device.h"

#include "platform/win/host_fullscreen.h"
#include "platform/win/window.h"

#include <SDL2/SDL.h>

namespace tw::d3d9 {

SDL_Window* Device::DeviceWindow() const { return windowId_ ? SDL_GetWindowFromID(windowId_) : nullptr; }

void Device::MakeCurrent()
{
    SDL_Window* drawable = ownWindow_ ? ownWindow_ : DeviceWindow();
    if (!drawable) {
        // The device window went first: the context lives on, and GL objects are only freed while it
        // is current, so it gets a hidden drawable of its own.
        ownWindow_ = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                      int(parameters_.BackBufferWidth ? parameters_.BackBufferWidth : 1),
                                      int(parameters_.BackBufferHeight ? parameters_.BackBufferHeight : 1),
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        drawable = ownWindow_;
    }
    if (drawable && (SDL_GL_GetCurrentContext() != context_ || SDL_GL_GetCurrentWindow() != drawable))
        SDL_GL_MakeCurrent(drawable, context_);
}

void Device::ApplyWindowMode(bool windowed)
{
    if (!deviceWindow_ || windowed == !fullScreen_)
        return;
    fullScreen_ = !windowed;
    if (fullScreen_)
        tw::host::EnterDeviceFullScreen(deviceWindow_, int(adapter_));
    else
        SetWindowPos(deviceWindow_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace tw::d3d9
