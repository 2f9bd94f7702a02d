// The material and subset records of a mesh, stored raw in model entries.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>

struct MeshMaterial {
    D3DMATERIAL9 material;
    uint8_t cullMode;     // 0: the subset is hidden (never drawn nor picked); else D3DRS_CULLMODE's value
    uint8_t alphaFlag;    // non-zero: a translucent subset
    uint8_t sourceBlend;  // D3DBLEND values
    uint8_t destBlend;
    uint32_t transparent;  // non-zero at load: translucent with SRCALPHA / INVSRCALPHA; the colour key
    uint8_t unread[16];
};
static_assert(sizeof(MeshMaterial) == 92);

struct MeshSubset {
    uint32_t materialIndex;
    uint32_t firstIndex;  // into the index buffer
    uint32_t triangleCount;
    uint32_t minVertex;
    uint32_t vertexCount;
    uint8_t unread[8];
};
static_assert(sizeof(MeshSubset) == 28);

// The sway record of a swaying plant: 16 floats (model block 0x8000).
struct SwayRecord {
    float values[16];
};
static_assert(sizeof(SwayRecord) == 64);
