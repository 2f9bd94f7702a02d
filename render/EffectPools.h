// One effect pool per device, shared by every effect created on that device.
#pragma once

#include "core/DynArray.h"
#include "platform/d3dx9/d3dx9.h"

extern DynArray<ID3DXEffectPool*> g_EffectPools;

void CreateEffectPools();
void ReleaseEffectPools();
