// The D3DX9 services the system calls.
#pragma once

#include "platform/d3dx9/d3dx9math.h"
