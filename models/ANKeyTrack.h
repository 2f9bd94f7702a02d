// A frame's own key track, as model entries store it: translation, scale, rotation and matrix keys.
// The loader keeps, copies and measures it with its frame; nothing plays it.
#pragma once

#include "core/DynArray.h"
#include "platform/d3dx9/animation_set.h"

class DataStream;

// Translation, scale and rotation keys are stored as the D3DX keys are laid out, and matrix keys alike.
struct ANMatrixKey {
    float Time;
    D3DXMATRIX Value;
};
static_assert(sizeof(ANMatrixKey) == 68);

class ANKeyTrack {
public:
    D3DXMATRIX output;             // the sampled pose; identity, since nothing samples the track
    D3DXMATRIX* target = nullptr;  // the frame matrix the track is bound to (MeshFrame::SetKeyTrack)
    float length = 0.0f;           // the latest key time of all four arrays (0 without keys)
    DynArray<D3DXKEY_VECTOR3> translationKeys;
    DynArray<D3DXKEY_VECTOR3> scaleKeys;
    DynArray<D3DXKEY_QUATERNION> rotationKeys;
    DynArray<ANMatrixKey> matrixKeys;

    ANKeyTrack();
    // A copy of the keys and length, bound to nothing.
    ANKeyTrack(const ANKeyTrack& other);
    ANKeyTrack& operator=(const ANKeyTrack&) = delete;

    // The key-track block: four arrays in the order rotation, scale, translation, matrix keys, each a
    // uint32 count and its keys. An array whose first key is later than its last is reversed. False,
    // with the track emptied, when a count goes beyond the stream or memory runs out.
    bool Read(DataStream& stream);
    // The same block, the arrays as they are held; false when a write fails.
    bool Write(DataStream& out) const;
    void Clear();
};
