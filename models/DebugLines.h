// Coloured debug lines in world space: what the meshes' and instances' outline operations draw.
#pragma once

#include "platform/d3dx9/d3dx9.h"

class DebugLines {
public:
    // Identity world, XYZ|DIFFUSE vertices, no shaders, lighting and fog off, blending on, stage 0's
    // colour operation off.
    static void Begin();
    // Stage 0 modulates again and lighting is on.
    static void End();
    static void DrawLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, D3DCOLOR colour);
    // The twelve edges of a box given by its corners in BoxCorners order.
    static void DrawBox(const D3DXVECTOR3 corners[8], D3DCOLOR colour);
};
