// One ray hit: which triangle, how far along the ray, where, and the triangle's normal.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

struct MeshHit {
    int32_t faceIndex = -1;  // index of the triangle in the whole index buffer; -1 = none
    float distance = 0;      // in units of the ray's direction
    D3DXVECTOR3 point{0, 0, 0};
    D3DXVECTOR3 normal{0, 0, 0};
};
static_assert(sizeof(MeshHit) == 32);
