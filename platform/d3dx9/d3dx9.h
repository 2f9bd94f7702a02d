// The D3DX9 services the system calls.
#pragma once

#include "platform/d3dx9/animation_controller.h"
#include "platform/d3dx9/animation_set.h"
#include "platform/d3dx9/buffer.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/d3dx9/effect.h"
#include "platform/d3dx9/images.h"
#include "platform/d3dx9/mesh.h"
#include "platform/d3dx9/skin_info.h"
#include "platform/d3dx9/tangent.h"
#include "platform/d3dx9/vertex_size.h"
#include "platform/d3dx9/xfile.h"
