// Resting places of the tidewrens: one dock per marker box whose name holds "Dock". The list is
// rebuilt on every tank load while tidewrens may still hold docks of the previous tank, so a dock is
// held by a handle (index and the list's generation): a handle of an earlier list resolves to
// nothing, and releasing it does nothing.
#pragma once

#include <cstdint>

#include "core/DynArray.h"
#include "platform/d3dx9/d3dx9math.h"

class SceneBoxList;
class Tidewren;

struct DockPoint {
    uint32_t occupancy = 0;  // 0 free, 1 taken
    Tidewren* firstOccupant = nullptr;
    Tidewren* secondOccupant = nullptr;  // never set
    D3DXMATRIX matrix{};                 // the box matrix; its translation is the dock position

    D3DXVECTOR3 Position() const { return {matrix._41, matrix._42, matrix._43}; }
};

// A dock of one build of the list; the default handle is no dock.
struct DockHandle {
    int32_t index = -1;
    uint32_t generation = 0;

    explicit operator bool() const { return index >= 0; }
    bool operator==(const DockHandle&) const = default;
};

class DockPointList : public DynArray<DockPoint> {
public:
    // Empties the list and appends a free dock for every box whose name contains "Dock" (case
    // matters), in list order. Every handle given out before becomes stale.
    void Collect(const SceneBoxList& boxes);
    // Among the free docks other than the excluded one, the nearest to point (the first of equally
    // near ones); no dock when every one is taken or excluded.
    DockHandle FindNearestFree(const D3DXVECTOR3& point, DockHandle excluded) const;
    // The nearest free dock to the tidewren's position, taken by it; the caller keeps the handle as
    // the tidewren's dock.
    DockHandle Occupy(Tidewren* tidewren, const D3DXVECTOR3& position, DockHandle excluded);
    // Clears the occupant slot that holds the tidewren (first, else second) and lowers the occupancy;
    // nothing for a stale handle or a tidewren in neither slot.
    void Release(DockHandle dock, const Tidewren* tidewren);
    // The dock of a handle of the current list, else null.
    DockPoint* Resolve(DockHandle dock);
    const DockPoint* Resolve(DockHandle dock) const;

    uint32_t generation = 1;
};

// Empty at program start.
extern DockPointList g_DockPointList;
