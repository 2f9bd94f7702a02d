/*
 * Holds the system keys for a window through DirectInput calls, with an SDL keyboard grab doing
 * the work. DirectInput8Create hands out the factory and CreateDevice the keyboard, each with one
 * reference for the caller to release. SetDataFormat must succeed before Acquire, and
 * SetCooperativeLevel, which chooses the window and whether to grab, is refused while the device
 * is acquired.
 */
#include "platform/media/dinput.h"

#include "platform/win/com_object.h"
#include "platform/win/host_window.h"

#include <SDL2/SDL.h>

const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0x2, 256, 0, nullptr};

namespace {

// The keyboard: acquiring it at the level that keeps the system keys grabs the window's keyboard
// (SDL passes the system shortcuts to the window while it has the focus).
class Keyboard final : public tw::host::ComObject<IDirectInputDevice8A> {
public:
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override
    {
        // Only the size of the key state is compared, so a caller's own 256-byte format passes
        // too.
        if (!format || format->dwDataSize != c_dfDIKeyboard.dwDataSize)
            return DIERR_INVALIDPARAM;
        formatSet_ = true;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override
    {
        // For example 0x16 (non-exclusive, foreground, no Windows key) passes, while 0x15 fails
        // because it asks for the exclusive level.
        const bool exclusive = flags & DISCL_EXCLUSIVE, nonExclusive = flags & DISCL_NONEXCLUSIVE;
        const bool foreground = flags & DISCL_FOREGROUND, background = flags & DISCL_BACKGROUND;
        // Exactly one of each pair; the system keys can only be kept at the non-exclusive foreground level.
        if (exclusive == nonExclusive || foreground == background ||
            ((flags & DISCL_NOWINKEY) && (exclusive || background)))
            return DIERR_INVALIDPARAM;
        // The window must not change during a grab, or Unacquire would let go of a different
        // window from the one grabbed.
        if (acquired_)
            return E_FAIL;
        window_ = window;
        keepSystemKeys_ = (flags & DISCL_NOWINKEY) != 0;
        return DI_OK;
    }

    HRESULT Acquire() override
    {
        if (!formatSet_)
            return DIERR_INVALIDPARAM;
        acquired_ = true;
        // Without DISCL_NOWINKEY this passes false, so acquiring then clears a grab instead of
        // setting one.
        Grab(keepSystemKeys_);
        return DI_OK;
    }

    HRESULT Unacquire() override
    {
        if (!acquired_)
            return S_FALSE;
        Grab(false);
        acquired_ = false;
        return DI_OK;
    }

private:
    // Releasing the last reference while still acquired ends the grab as well.
    ~Keyboard() override { Unacquire(); }

    void Grab(bool on)
    {
        // With no SDL window behind the handle nothing is grabbed, and Acquire still reports
        // success.
        if (SDL_Window* window = tw::host::SdlWindowOf(window_))
            SDL_SetWindowKeyboardGrab(window, on ? SDL_TRUE : SDL_FALSE);
    }

    HWND window_ = nullptr;
    bool formatSet_ = false;
    bool keepSystemKeys_ = false;
    bool acquired_ = false;
};

class DirectInput final : public tw::host::ComObject<IDirectInput8A> {
public:
    HRESULT CreateDevice(REFGUID device, IDirectInputDevice8A** out, LPUNKNOWN) override
    {
        if (!out)
            return DIERR_INVALIDPARAM;
        *out = nullptr;
        if (device != GUID_SysKeyboard)
            return DIERR_DEVICENOTREG;
        *out = new Keyboard();
        return DI_OK;
    }
};

}  // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, void** out, LPUNKNOWN)
{
    if (!out)
        return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (version != DIRECTINPUT_VERSION)
        return DIERR_NOTINITIALIZED;
    if (iid != IID_IDirectInput8A)
        return DIERR_NOINTERFACE;
    *out = static_cast<IDirectInput8A*>(new DirectInput());
    return DI_OK;
}
