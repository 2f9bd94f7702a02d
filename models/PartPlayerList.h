// The part players of one object (a creature, an animated decor), applied to its vertex buffer.
#pragma once

#include "core/DynArray.h"
#include "models/PartController.h"
#include "platform/d3d9/d3d9.h"

class PartPlayerList : public OwnedPtrArray<PartPlayer> {
public:
    void StartAll();
    // The first player whose controller has that part type, or null.
    PartPlayer* FindByPartType(uint8_t type) const;
    // With players, locks the whole buffer and lets each player move its part in it; nothing when the
    // buffer does not lock.
    void Apply(float dt, IDirect3DVertexBuffer9* vertexBuffer, UINT stride);
};
