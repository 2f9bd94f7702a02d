// Reads any bytes as a tank's marker-box entry and makes the docks and zones of what it lists.
#include <cstddef>
#include <cstdint>

#include "aquarium/DockPoint.h"
#include "aquarium/SceneBox.h"
#include "aquarium/TankZone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SceneBoxList boxes;
    boxes.Load(data, size);
    boxes.Find("ocean");
    DockPointList docks;
    docks.Collect(boxes);
    TankZoneSet zones;
    for (const SceneBox* box : boxes) {
        AxisBox bounds;
        box->Bounds(bounds, 1.f);
        zones.AddZone(2, box->matrix, 1.f, 99);
    }
    D3DXVECTOR3 push;
    zones.Repel(0, D3DXVECTOR3(0.f, 0.f, 0.f), push, 1.f);
    docks.FindNearestFree(D3DXVECTOR3(0.f, 0.f, 0.f), DockHandle{});
    return 0;
}
