// The framework's result codes and the box that reports them.
#pragma once

#include "platform/win/types.h"

// The framework's own result codes.
namespace AppError {
constexpr HRESULT NoDirect3D = HRESULT(0x82000001u);
constexpr HRESULT NoWindow = HRESULT(0x82000002u);
constexpr HRESULT NoCompatibleDevices = HRESULT(0x82000003u);
constexpr HRESULT NoWindowableDevices = HRESULT(0x82000004u);
constexpr HRESULT NoHardwareDevice = HRESULT(0x82000005u);
constexpr HRESULT HalNotCompatible = HRESULT(0x82000006u);
constexpr HRESULT NoWindowedHal = HRESULT(0x82000007u);
constexpr HRESULT NoDesktopHal = HRESULT(0x82000008u);
constexpr HRESULT NoHalThisMode = HRESULT(0x82000009u);
constexpr HRESULT NonZeroRefCount = HRESULT(0x8200000Au);
constexpr HRESULT MediaNotFound = HRESULT(0x8200000Bu);
constexpr HRESULT ResetFailed = HRESULT(0x8200000Cu);
constexpr HRESULT ReferenceDeviceDeclined = HRESULT(0x8200000Fu);  // the user declined the reference device
}  // namespace AppError

enum ErrorBoxKind {
    kErrorBoxPlain = 0,
    kErrorBoxFatal = 1,
    kErrorBoxReferenceDevice = 2,  // asks whether to go on with the reference device
};

// Shows the text of the code in a box owned by the desktop and returns the answer. Once a fatal box
// was shown, every later call answers 1 without a box; AppError::ReferenceDeviceDeclined answers 1 without one;
// a code without a text of its own says "Generic application error." and is fatal.
int ShowD3DErrorBox(const char* caption, HRESULT code, int kind);
// The text a code shows, before the fatal or reference-device line is added.
const char* D3DErrorText(HRESULT code);
// Lets a process show a fatal box again (tests do, one case after another).
void ResetFatalErrorBox();
