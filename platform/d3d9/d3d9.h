// Direct3D 9 as the system sees it: value types, states, caps, interfaces and the factory.
#pragma once

#include "platform/d3d9/interfaces.h"

// The adapter object over the host's displays; null unless sdkVersion is D3D_SDK_VERSION and the
// video services start. A display the layer cannot present on (no OpenGL there, or an 8-bit palette,
// reported as D3DFMT_P8) lists no modes and passes no device type check.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);
