// Keyframed animation sets written as the "ami" entries that animation pools hold: the keys of every
// animated frame, given in seconds, turned into a D3DX set and stored through the set's own writer.
#pragma once

#include "platform/d3dx9/animation_set.h"

#include <cstdint>
#include <string>
#include <vector>

struct Blob;

// One animated frame: its keys, times in seconds.
struct FrameTrack {
    std::string frame;
    std::vector<D3DXKEY_VECTOR3> scales;
    std::vector<D3DXKEY_QUATERNION> rotations;
    std::vector<D3DXKEY_VECTOR3> translations;
};

struct AnimationSetKeys {
    std::string name;
    uint32_t flags = 0;  // ANAnimSet::kLoop to keep playing at the end
    float speedFactor = 1.0f;
    float transition = 0.0f;  // seconds of crossfade into the set
    double ticksPerSecond = 30;
    D3DXPLAYBACK_TYPE playback = D3DXPLAY_ONCE;
    std::vector<FrameTrack> tracks;
};

// The entry's bytes (no bone reference table); null when D3DX refuses the set or its keys, or a name
// does not fit its length byte.
Blob* WriteAnimationSet(const AnimationSetKeys& keys);
