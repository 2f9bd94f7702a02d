/*
 * Fills in the main fields of a Direct3D light and unpacks a packed colour into floats.
 */
#include "render/LightHelpers.h"

#include <cmath>
#include <limits>

void InitLight(D3DLIGHT9& light, D3DLIGHTTYPE type, float x, float y, float z)
{
    light.Type = type;
    light.Diffuse.r = light.Diffuse.g = light.Diffuse.b = 1.f;
    if (type == D3DLIGHT_POINT || type == D3DLIGHT_SPOT) {
        light.Position = {x, y, z};
        // About 1.8e19, whose square still fits a float.
        light.Range = std::sqrt(std::numeric_limits<float>::max());
    } else if (type == D3DLIGHT_DIRECTIONAL) {
        D3DXVECTOR3 direction(x, y, z);
        D3DXVec3Normalize(&direction, &direction);
        light.Direction = direction;
    }
}

D3DXCOLOR ColorValueFromArgb(D3DCOLOR argb)
{
    // For example, 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255, about 0.5.
    return D3DXCOLOR(float((argb >> 16) & 0xFF) / 255.f, float((argb >> 8) & 0xFF) / 255.f, float(argb & 0xFF) / 255.f,
                     float((argb >> 24) & 0xFF) / 255.f);
}
