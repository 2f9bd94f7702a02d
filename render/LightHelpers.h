// Two small helpers for lights and colours.
#pragma once

#include "platform/d3dx9/d3dx9.h"

// Sets the type and a white diffuse colour (every other field stays): point and spot lights are
// placed at (x, y, z) with the largest range; a directional light points along (x, y, z) normalised.
void InitLight(D3DLIGHT9& light, D3DLIGHTTYPE type, float x, float y, float z);

// 0xAARRGGBB as four floats of 0..1.
D3DXCOLOR ColorValueFromArgb(D3DCOLOR argb);
