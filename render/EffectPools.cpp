/*
 * Makes and drops the table of effect pools, one per device index.
 */
#include "render/EffectPools.h"

#include "render/DXDeviceList.h"
#include "core/GlobalOrder.h"

DynArray<ID3DXEffectPool*> g_EffectPools TW_GLOBAL_RENDER;

void CreateEffectPools()
{
    ReleaseEffectPools();
    for (int i = 0; i < g_DeviceList.DeviceCount(); ++i) {
        ID3DXEffectPool* pool = nullptr;
        if (FAILED(D3DXCreateEffectPool(&pool)))
            pool = nullptr;
        // A failed pool still gets its null, so that indices keep matching devices.
        g_EffectPools.Add(pool);
    }
}

void ReleaseEffectPools() { g_EffectPools.ReleaseAll(); }
