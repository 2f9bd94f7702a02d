// The DirectInput keyboard, acquired only so that in full screen the system keys stay with the
// program; its key state is never read.
#pragma once

#include "platform/media/dinput.h"

class KeyboardInput {
public:
    KeyboardInput() = default;
    KeyboardInput(const KeyboardInput&) = delete;
    KeyboardInput& operator=(const KeyboardInput&) = delete;
    virtual ~KeyboardInput();

    // Releases any previous device, then creates, sets up and acquires a new one; DirectInput's
    // failures are ignored.
    void Create(HWND window, bool exclusive, bool foreground, bool noWinKey);
    void Release();

    IDirectInputDevice8A* device = nullptr;
    BYTE keyState[256] = {};

private:
    bool holdsInput_ = false;
};

// Shared by every keyboard; null until the first Create and after the last Release.
extern IDirectInput8A* g_DirectInput;
