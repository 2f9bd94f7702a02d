/*
 * Holds an acquired DirectInput keyboard for a window and shares one DirectInput object between
 * keyboards. Create always starts with Release, then takes a reference to the shared object or
 * makes it; Release drops the device before that reference. The destructor does the same.
 */
#include "render/KeyboardInput.h"

#include "platform/win/module.h"

#include <cstring>

IDirectInput8A* g_DirectInput = nullptr;

KeyboardInput::~KeyboardInput() { Release(); }

void KeyboardInput::Release()
{
    if (device) {
        device->Unacquire();
        device->Release();
        device = nullptr;
    }
    if (holdsInput_) {
        holdsInput_ = false;
        // The last holder clears the pointer, so that the next Create makes a new object instead
        // of calling AddRef on a freed one.
        if (g_DirectInput && g_DirectInput->Release() == 0)
            g_DirectInput = nullptr;
    }
}

void KeyboardInput::Create(HWND window, bool exclusive, bool foreground, bool noWinKey)
{
    Release();
    DWORD flags = (exclusive ? DISCL_EXCLUSIVE : DISCL_NONEXCLUSIVE) | (foreground ? DISCL_FOREGROUND : DISCL_BACKGROUND);
    // Exclusive mode already disables the Windows key.
    if (noWinKey && !exclusive && foreground)
        flags |= DISCL_NOWINKEY;
    if (g_DirectInput) {
        g_DirectInput->AddRef();
    } else if (FAILED(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                         reinterpret_cast<void**>(&g_DirectInput), nullptr))) {
        g_DirectInput = nullptr;
        return;
    }
    holdsInput_ = true;
    if (SUCCEEDED(g_DirectInput->CreateDevice(GUID_SysKeyboard, &device, nullptr))) {
        device->SetDataFormat(&c_dfDIKeyboard);
        device->SetCooperativeLevel(window, flags);
        device->Acquire();
    } else {
        device = nullptr;
    }
    std::memset(keyState, 0, sizeof keyState);
}
