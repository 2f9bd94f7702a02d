// Texture coordinates projected onto a plane of the (transformed) positions.
#pragma once

#include "platform/d3dx9/d3dx9.h"

// Axes of the projection: which two position coordinates become (u, v).
enum PlanarAxes : int { kPlanarXZ = 0, kPlanarXY = 1, kPlanarYZ = 2 };

// For each of count vertices of the FVF: p = the position transformed as a point by matrix (identity
// when null); set `set` receives (a x scale[0] + 0.5, b x scale[1] + 0.5) with (a, b) the axes' two
// coordinates of p. Only a set of 2 floats is written: the answer is count then, the set's float
// count for another size, and the FVF's set count when the set does not exist.
UINT GeneratePlanarTexCoords(void* vertices, DWORD fvf, UINT count, const float scale[2], UINT set, int axes,
                             const D3DXMATRIX* matrix);
