// The D3DX9 services the system calls.
#pragma once

#include "platform/d3dx9/d3dx9math.h"
#include "platform/d3dx9/effect.h"
#include "platform/d3dx9/images.h"
#include "platform/d3dx9/vertex_size.h"
#include "platform/d3dx9/xfile.h"
