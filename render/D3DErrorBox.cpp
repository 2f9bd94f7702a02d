/*
 * Turns a failure code into a message box and gives back the button pressed. ShowD3DErrorBox gets
 * the wording from D3DErrorText, adds a closing line that suits the kind of box and picks the
 * buttons. One process-wide flag, set by a fatal box and cleared by ResetFatalErrorBox, keeps the
 * follow-up errors of a shutdown from stacking further boxes.
 */
#include "render/D3DErrorBox.h"

#include "platform/d3d9/types.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"

#include <string>

namespace {
bool g_fatalShown = false;

struct CodeText {
    HRESULT code;
    const char* text;
};

const CodeText kTexts[] = {
    {AppError::NoDirect3D,
     "Could not initialize Direct3D.\nYou may want to check that the version of\nDirectX 9 is correctly installed "
     "on your system."},
    {AppError::NoCompatibleDevices, "Could not find any compatible Direct3D devices."},
    {AppError::NoWindowableDevices,
     "Could not run in the desktop/window with the current\ndisplay settings. Please change your desktop settings "
     "to 16/32-bit or less resolution display mode."},
    {AppError::NoHardwareDevice, "No hardware accelerated Direct3D devices were found."},
    {AppError::HalNotCompatible, "The hardware accelerator could not support\nsome requires functionality."},
    {AppError::NoWindowedHal, "The hardware accelerator cannot run at window mode."},
    {AppError::NoDesktopHal,
     "The hardware accelerator cannot render into a \nwindow with the current desktop display settings."},
    {AppError::NoHalThisMode, "The hardware accelerator cannot render\ninto this display mode settings."},
    {AppError::NonZeroRefCount,
     "A D3D object has a non-zero reference count\n(meaning things were not properly cleaned up)."},
    {AppError::MediaNotFound, "Could not load required media."},
    {AppError::ResetFailed, "Could not reset the Direct3D device."},
    {E_OUTOFMEMORY, "Not enough memory."},
    {D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory."},
};

const char kGeneric[] = "Generic application error.";
const char kWillExit[] = "\n\nThis application will now exit.";
const char kReferenceDevice[] =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\nDirect3D feature set, "
    "but runs very slowly.";
}  // namespace

// Linear search, so the table's order is free as long as its codes differ. The null for an
// unlisted code is how ShowD3DErrorBox recognises an unknown failure.
const char* D3DErrorText(HRESULT code)
{
    for (const CodeText& entry : kTexts)
        if (entry.code == code)
            return entry.text;
    return nullptr;
}

int ShowD3DErrorBox(const char* caption, HRESULT code, int kind)
{
    // The 1 equals IDOK, so a caller that tests for IDOK takes a suppressed box as agreement.
    if (g_fatalShown || code == AppError::ReferenceDeviceDeclined)
        return 1;
    const char* known = D3DErrorText(code);
    std::string text = known ? known : kGeneric;
    // E_FAIL, for example, has no entry: even when passed as a plain box it gets the generic text,
    // the exit line and the warning icon.
    if (!known)
        kind = kErrorBoxFatal;
    UINT type = MB_OK;
    if (kind == kErrorBoxFatal) {
        text += kWillExit;
        type = MB_OK | MB_ICONWARNING;
        // Set before the box opens, because MessageBoxA dispatches messages while it waits and an
        // error reported from one of them must find the flag set.
        g_fatalShown = true;
    } else if (kind == kErrorBoxReferenceDevice) {
        text += kReferenceDevice;
        type = MB_OKCANCEL | MB_ICONWARNING;
    }
    return MessageBoxA(GetDesktopWindow(), text.c_str(), caption, type);
}

void ResetFatalErrorBox() { g_fatalShown = false; }
