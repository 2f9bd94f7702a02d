// Solid volumes that creatures keep out of: one zone per marker box whose name holds "Tree", each
// pushing creatures away from its centre in its own axes.
#pragma once

#include <cstdint>

#include "core/DynArray.h"
#include "platform/d3dx9/d3dx9math.h"

struct TankZone {
    int32_t key = 0;  // 2 for every tank zone; creatures of the same key are not pushed
    int32_t capacity = 0;  // kept; no behaviour visits zones
    float size = 0.f;      // kept; the box matrix alone gives the zone its extent
    D3DXMATRIX matrix{};
    D3DXMATRIX inverse{};
};

class TankZoneSet : public OwnedPtrArray<TankZone> {
public:
    // The one set becomes reachable through g_TankZoneSet.
    TankZoneSet();
    ~TankZoneSet() override;

    // Appends a zone of the box matrix. A matrix that is not finite or cannot be inverted (a flat box
    // of a damaged tank) encloses nothing and is refused: false.
    bool AddZone(int32_t key, const D3DXMATRIX& matrix, float size, int32_t capacity);
    void Clear() { DeleteAll(); }
    // Counts the zones of other keys that hold the point within reach (in zone units on each local
    // axis) and sums their pushes into out: the zone-local direction away from the centre, weighted
    // 1 within a distance of 1, falling to 0 at 2. The push stays in zone axes. True when inside any.
    bool Repel(int32_t key, const D3DXVECTOR3& point, D3DXVECTOR3& out, float reach) const;
};

extern TankZoneSet* g_TankZoneSet;
