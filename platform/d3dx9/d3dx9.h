// The D3DX9 services of the layer, in one include.
#pragma once

#include "platform/d3dx9/xfile.h"
