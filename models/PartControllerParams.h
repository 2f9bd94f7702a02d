// The parameter records of the part controllers, as the part-controller block stores them
// (little-endian, sizes exact), with their defaults.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

// The kinds of part controller.
enum PartControllerKind : uint8_t {
    kPartPlain = 0,
    kPartBoxWave = 1,
    kPartHinge = 2,
    kPartMorph = 3,
    kPartEye = 4,
};

// A wave travelling along the main axis of a box, displacing points along the wave-size axis, its
// amplitude falling off across the falloff axis.
struct BoxWaveParams {
    float fSecondRatio = 0;   // slant of the falloff along the main axis (0 = none)
    float fFalloffRatio = 0;  // strength of the falloff across the part (0 = no falloff)
    float fMainLength = 0;    // wave length along the main axis
    float fWaveSize = 0;      // displacement amplitude
    float fSpeed = 0;         // phase speed, radians per second
    float fFreq = 0;          // half-waves per wave length
    uint32_t iMainAxie = 0;   // 0 x, 1 y, 2 z
    uint32_t iFalloffAxie = 0;
    uint32_t iWaveSizeAxie = 0;
    D3DXVECTOR3 min = {0, 0, 0};
    D3DXVECTOR3 max = {0, 0, 0};
};
static_assert(sizeof(BoxWaveParams) == 60);

// A fin beating about a hinge: angles in degrees, resting and raised.
struct HingeParams {
    static constexpr uint32_t kComputed = 0x1;  // box and hinge point already computed

    uint32_t flags = 0x4;
    float frequency = 1.0f;  // beats per second at speed factor 1
    uint32_t axis = 1;       // hinge axis: 0 x, 1 y, 2 z
    float waveNumber = 0.04f;  // half-waves along the part
    float restUp = 10.0f;
    float restDown = 0.0f;
    float raisedUp = 90.0f;
    float raisedDown = 60.0f;
    D3DXVECTOR3 boxMin = {0, 0, 0};
    D3DXVECTOR3 boxMax = {0, 0, 0};
    D3DXVECTOR3 hingePoint = {0, 0, 0};
};
static_assert(sizeof(HingeParams) == 68);

// Frames of a point set played out and back.
struct MorphParams {
    static constexpr uint32_t kEase = 0x2;            // blend with sin(x pi / 2)
    static constexpr uint32_t kRepeat = 0x4;
    static constexpr uint32_t kEveryFrame = 0x10000;  // play through every frame
    static constexpr uint32_t kRandomStart = 0x20000;

    uint32_t flags = kEveryFrame | kRepeat | kEase;
    float sequenceTime = 1.0f;  // seconds of one sequence
    float speedMin = 1.0f;
    float speedMax = 1.0f;
    float holdMin = 1.0f;
    float holdMax = 1.0f;
};
static_assert(sizeof(MorphParams) == 24);

// A pair of eyes turning to random gazes.
struct EyeParams {
    static constexpr uint32_t kComputed = 0x1;  // eye centres computed

    uint32_t flags = 0x4;
    float largestYaw = 0.25f;  // radians
    float largestRoll = 0.25f;
    float shortestGaze = 0.0f;  // seconds
    float longestGaze = 1.0f;
    D3DXVECTOR3 leftCentre = {0, 0, 0};   // of the points with x < 0
    D3DXVECTOR3 rightCentre = {0, 0, 0};  // of the points with x >= 0
};
static_assert(sizeof(EyeParams) == 44);
