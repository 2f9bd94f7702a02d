#include "render/DeviceCaps.h"
#include "core/GlobalOrder.h"

DeviceCaps g_DeviceCaps TW_GLOBAL_RENDER;

void DeviceCaps::Set(const D3DCAPS9& deviceCaps)
{
    caps = deviceCaps;
    DWORD version = deviceCaps.PixelShaderVersion;
    if (version >= D3DPS_VERSION(2, 0))
        shaderLevel = 3;
    else if (version >= D3DPS_VERSION(1, 4))
        shaderLevel = 2;
    else if (version >= D3DPS_VERSION(1, 1))
        shaderLevel = 1;
    else
        // A device made anew without pixel shaders has none, whatever the one before had.
        shaderLevel = 0;
    if (shaderLevel == 0 && deviceCaps.MaxSimultaneousTextures >= 2 && (deviceCaps.TextureOpCaps & D3DTEXOPCAPS_MODULATE))
        flags |= kFixedMultitexture;
    else
        flags &= ~kFixedMultitexture;
}
