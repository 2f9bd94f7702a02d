/*
 * Keeps the zones and turns a world point into a push by testing it in each zone's own axes.
 * AddZone stores the inverse matrix that Repel relies on.
 */
#include "aquarium/TankZone.h"

#include <cmath>
#include <memory>

TankZoneSet* g_TankZoneSet = nullptr;

TankZoneSet::TankZoneSet() { g_TankZoneSet = this; }

TankZoneSet::~TankZoneSet()
{
    // A set constructed later may have taken the pointer over.
    if (g_TankZoneSet == this)
        g_TankZoneSet = nullptr;
}

bool TankZoneSet::AddZone(int32_t key, const D3DXMATRIX& matrix, float size, int32_t capacity)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(static_cast<const float*>(matrix)[i]))
            return false;
    auto zone = std::make_unique<TankZone>();
    if (!D3DXMatrixInverse(&zone->inverse, nullptr, &matrix))
        return false;
    zone->key = key;
    zone->capacity = capacity;
    zone->size = size;
    zone->matrix = matrix;
    // The unique_ptr still owns the zone if Add fails; ownership passes only after success.
    if (!Add(zone.get()))
        return false;
    zone.release();
    return true;
}

bool TankZoneSet::Repel(int32_t key, const D3DXVECTOR3& point, D3DXVECTOR3& out, float reach) const
{
    out = D3DXVECTOR3(0.f, 0.f, 0.f);
    int inside = 0;
    for (const TankZone* zone : *this) {
        if (zone->key == key)
            continue;
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &point, &zone->inverse);
        if (std::fabs(p.x) > reach || std::fabs(p.y) > reach || std::fabs(p.z) > reach)
            continue;
        ++inside;
        const float d = D3DXVec3Length(&p);
        // At the exact centre there's no direction to push and d would divide by zero, yet the
        // zone still counts.
        if (d == 0.f)
            continue;
        // At d = 1.5 the weight is 0.5, and dividing by d makes the push 0.5 long.
        const float weight = d < 1.f ? 1.f : d > 2.f ? 0.f : 2.f - d;
        out += p * (weight / d);
    }
    return inside > 0;
}
