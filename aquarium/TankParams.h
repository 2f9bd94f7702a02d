// The tank's parameter block "SeaSet.AN": camera, light direction and caustics, 112 bytes of 32-bit
// floats. One global record; a load overwrites only as many bytes as the entry holds.
#pragma once

#include <cmath>
#include <cstddef>

#include "platform/d3dx9/d3dx9math.h"
#include "render/Camera.h"

#include <cstring>

struct TankParams {
    static constexpr size_t Size = 112;

    float fieldOfView;
    float nearClip;
    float farClip;
    D3DXVECTOR3 homeEye;
    D3DXVECTOR3 cameraAngles;  // pitch, yaw, roll
    float unread36[7];
    D3DXVECTOR3 lightDirection;
    float unread76[4];
    float causticScrollU;
    float causticScrollV;
    float causticFrameRate;
    float causticParam0;  // the pattern's scale: the first component of the water-shadow vector
    float causticParam1;  // the pattern's strength: its second component

    // Copies the first min(size, 112) bytes over the record; what lies past them stays as the previous
    // tank left it, bytes past 112 are ignored.
    void Read(const void* bytes, size_t size);
    // The camera fields, which the record holds at its head in the camera's own layout.
    TankCameraParams CameraParams() const
    {
        TankCameraParams camera;
        std::memcpy(&camera, this, sizeof camera);
        return camera;
    }
};

static_assert(sizeof(TankParams) == TankParams::Size);
static_assert(offsetof(TankParams, homeEye) == 12 && offsetof(TankParams, cameraAngles) == 24);
static_assert(offsetof(TankParams, unread36) == sizeof(TankCameraParams));
static_assert(offsetof(TankParams, lightDirection) == 64 && offsetof(TankParams, causticScrollU) == 92);
static_assert(offsetof(TankParams, causticFrameRate) == 100 && offsetof(TankParams, causticParam1) == 108);

// Zero until the first tank loads.
extern TankParams g_TankParams;

// A float of a tank file made safe to compute with: the value when finite, else the fallback.
inline float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }
