#include "render/DeviceCaps.h"

DeviceCaps g_DeviceCaps;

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
    else if (deviceCaps.MaxSimultaneousTextures >= 2 && (deviceCaps.TextureOpCaps & D3DTEXOPCAPS_MODULATE) &&
             shaderLevel == 0)
        flags |= kFixedMultitexture;
    else
        flags &= ~kFixedMultitexture;
}
