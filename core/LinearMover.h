// Moves a point from one place to another at constant speed over a given time.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

struct LinearMover {
    float elapsed = 0;
    float duration = -1;  // -1 once finished
    float inverseDuration = 0;
    D3DXVECTOR3 from{0, 0, 0};
    D3DXVECTOR3 to{0, 0, 0};
    D3DXVECTOR3 current{0, 0, 0};

    void Start(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float seconds);
    // Advances by dt seconds; true while still moving. Past the end, current is exactly to.
    bool Update(float dt);
};
