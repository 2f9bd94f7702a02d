// D3DX animation sets: named animations, each the scale, rotation and translation keys of one output
// (a frame, by name), with a period and a way of playing past it.
#pragma once

#include "platform/d3dx9/d3dx9math.h"
#include "platform/win/com.h"

enum D3DXPLAYBACK_TYPE : DWORD {
    D3DXPLAY_LOOP = 0,
    D3DXPLAY_ONCE = 1,
    D3DXPLAY_PINGPONG = 2,
};

// Key times are in the set's ticks.
struct D3DXKEY_VECTOR3 {
    float Time;
    D3DXVECTOR3 Value;
};
static_assert(sizeof(D3DXKEY_VECTOR3) == 16);

struct D3DXKEY_QUATERNION {
    float Time;
    D3DXQUATERNION Value;
};
static_assert(sizeof(D3DXKEY_QUATERNION) == 20);

// Callback keys are not supported: sets are made without any.
struct D3DXKEY_CALLBACK;

struct ID3DXAnimationSet : IUnknown {
    // Valid while the set lives.
    virtual const char* GetName() = 0;
    // Seconds: the latest key time of all animations over the ticks per second.
    virtual double GetPeriod() = 0;
    // A track position (seconds, unbounded) within 0..period: wrapped for LOOP, clamped for ONCE,
    // reflected for PINGPONG; 0 for a set of period 0.
    virtual double GetPeriodicPosition(double position) = 0;
    virtual UINT GetNumAnimations() = 0;
    virtual HRESULT GetAnimationNameByIndex(UINT index, const char** name) = 0;
    // Names match exactly (case counts).
    virtual HRESULT GetAnimationIndexByName(const char* name, UINT* index) = 0;
    // The animation's pose at a periodic position (seconds): S and T interpolated linearly, R slerped
    // between the keys around it, the first or last key held outside them; a channel without keys
    // gives scale 1, no rotation or no translation. Null outputs are skipped.
    virtual HRESULT GetSRT(double periodicPosition, UINT animation, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                           D3DXVECTOR3* translation) = 0;
};
typedef ID3DXAnimationSet* LPD3DXANIMATIONSET;

struct ID3DXKeyframedAnimationSet : ID3DXAnimationSet {
    virtual D3DXPLAYBACK_TYPE GetPlaybackType() = 0;
    virtual double GetSourceTicksPerSecond() = 0;
    // Key counts and copies of the keys as registered (sorted by time); 0 for an animation out of range.
    virtual UINT GetNumScaleKeys(UINT animation) = 0;
    virtual HRESULT GetScaleKeys(UINT animation, D3DXKEY_VECTOR3* keys) = 0;
    virtual UINT GetNumRotationKeys(UINT animation) = 0;
    virtual HRESULT GetRotationKeys(UINT animation, D3DXKEY_QUATERNION* keys) = 0;
    virtual UINT GetNumTranslationKeys(UINT animation) = 0;
    virtual HRESULT GetTranslationKeys(UINT animation, D3DXKEY_VECTOR3* keys) = 0;
    // Adds the animation of the named output with copies of its keys, sorted by time (keys of equal
    // time keep their order); rotations are made unit. D3DERR_INVALIDCALL, adding nothing, for a null or
    // empty name, a name already in the set, a set already holding its animation count, a key count
    // without keys, or a key time that is not a finite number. The index of the new animation goes to
    // index when given.
    virtual HRESULT RegisterAnimationSRTKeys(const char* name, UINT scaleKeys, UINT rotationKeys,
                                             UINT translationKeys, const D3DXKEY_VECTOR3* scales,
                                             const D3DXKEY_QUATERNION* rotations,
                                             const D3DXKEY_VECTOR3* translations, DWORD* index) = 0;
};
typedef ID3DXKeyframedAnimationSet* LPD3DXKEYFRAMEDANIMATIONSET;

// An empty set with room for animations animations. The name is copied. D3DERR_INVALIDCALL for a null
// name, ticks per second that are not a positive finite number, a playback type out of range, or
// callback keys.
HRESULT D3DXCreateKeyframedAnimationSet(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                        UINT animations, UINT callbackKeys, const D3DXKEY_CALLBACK* callbacks,
                                        ID3DXKeyframedAnimationSet** set);
