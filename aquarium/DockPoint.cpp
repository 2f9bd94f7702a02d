/*
 * Keeps the docking places found among the scene's boxes and who occupies them. Collect refills
 * the list and raises the generation, so handles from an earlier fill resolve to null instead of
 * reaching a different dock. Occupy claims the nearest free dock and hands out its handle, which
 * the occupant gives back through Release.
 */
#include "aquarium/DockPoint.h"

#include <cstring>

#include "aquarium/SceneBox.h"
#include "core/GlobalOrder.h"

DockPointList g_DockPointList TW_GLOBAL_AQUARIUM;

void DockPointList::Collect(const SceneBoxList& boxes)
{
    count = 0;
    ++generation;
    for (const SceneBox* box : boxes) {
        // The match is case-sensitive and may sit anywhere in the name.
        if (!std::strstr(box->name, "Dock"))
            continue;
        DockPoint dock;
        dock.matrix = box->matrix;
        Add(dock);
    }
}

DockHandle DockPointList::FindNearestFree(const D3DXVECTOR3& point, DockHandle excluded) const
{
    DockHandle nearest;
    float best = 1e38f;
    for (int32_t i = 0; i < count; ++i) {
        const DockHandle handle{i, generation};
        const DockPoint& dock = items[i];
        // One occupant is enough to rule a dock out, as is being the excluded handle.
        if (dock.occupancy != 0 || handle == excluded)
            continue;
        const D3DXVECTOR3 offset = dock.Position() - point;
        // Squared lengths order the docks the same way without a square root.
        const float distance = D3DXVec3LengthSq(&offset);
        if (distance < best) {
            best = distance;
            nearest = handle;
        }
    }
    return nearest;
}

DockHandle DockPointList::Occupy(Tidewren* tidewren, const D3DXVECTOR3& position, DockHandle excluded)
{
    const DockHandle found = FindNearestFree(position, excluded);
    if (DockPoint* dock = Resolve(found)) {
        dock->occupancy = 1;
        dock->firstOccupant = tidewren;
    }
    // With no free dock this is still the default handle.
    return found;
}

void DockPointList::Release(DockHandle handle, const Tidewren* tidewren)
{
    DockPoint* dock = Resolve(handle);
    if (!dock || !tidewren)
        return;
    // Only a creature found in a slot lowers the count, so a repeated release does not take away
    // the other occupant's place.
    if (dock->firstOccupant == tidewren)
        dock->firstOccupant = nullptr;
    else if (dock->secondOccupant == tidewren)
        dock->secondOccupant = nullptr;
    else
        return;
    if (dock->occupancy != 0)
        --dock->occupancy;
}

DockPoint* DockPointList::Resolve(DockHandle handle)
{
    return handle.generation == generation && handle.index >= 0 && handle.index < count ? &items[handle.index]
                                                                                       : nullptr;
}

const DockPoint* DockPointList::Resolve(DockHandle handle) const
{
    return const_cast<DockPointList*>(this)->Resolve(handle);
}
