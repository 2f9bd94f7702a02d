// Animation sets made in code for the animation and skin tests, and the stream round trip of records.
#pragma once

#include "core/Blob.h"
#include "core/DataStream.h"
#include "models/ANAnimSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace tw::test {

// One animation of a set: translation keys (time in seconds, x, y, z) of a frame, optionally a turn
// about y from 0 to angle over the same times.
struct MoveKeys {
    const char* frame;
    std::vector<D3DXKEY_VECTOR3> translations;  // times in seconds here, ticks in the set
    float turnY = 0;
};

struct SetSpec {
    const char* name;
    D3DXPLAYBACK_TYPE playback = D3DXPLAY_LOOP;
    uint32_t flags = ANAnimSet::kLoop;
    float speedFactor = 1;
    float transition = 0;
    std::vector<MoveKeys> animations;
};

constexpr double kTicksPerSecond = 30;

inline ANAnimSet* MakeSet(const SetSpec& spec)
{
    auto set = std::make_unique<ANAnimSet>();
    set->flags = spec.flags;
    set->speedFactor = spec.speedFactor;
    set->transition = spec.transition;
    EXPECT_EQ(D3DXCreateKeyframedAnimationSet(spec.name, kTicksPerSecond, spec.playback, UINT(spec.animations.size()),
                                              0, nullptr, &set->set),
              D3D_OK);
    for (const MoveKeys& a : spec.animations) {
        std::vector<D3DXKEY_VECTOR3> t = a.translations;
        std::vector<D3DXKEY_QUATERNION> r;
        const float last = a.translations.back().Time;
        for (D3DXKEY_VECTOR3& key : t) {
            D3DXQUATERNION q;
            D3DXVECTOR3 axis(0, 1, 0);
            const float share = last > 0 ? key.Time / last : 0;
            r.push_back({float(key.Time * kTicksPerSecond), *D3DXQuaternionRotationAxis(&q, &axis, a.turnY * share)});
            key.Time = float(key.Time * kTicksPerSecond);
        }
        EXPECT_EQ(set->set->RegisterAnimationSRTKeys(a.frame, 0, a.turnY ? UINT(r.size()) : 0, UINT(t.size()), nullptr,
                                                     r.data(), t.data(), nullptr),
                  D3D_OK);
        ++set->outputCount;
    }
    return set.release();
}

// What write puts into a memory stream.
inline std::unique_ptr<Blob> Written(const std::function<bool(DataStream&)>& write)
{
    DataStream out;
    out.OpenMemoryForWriting();
    EXPECT_TRUE(write(out));
    return std::unique_ptr<Blob>(out.TakeWritten());
}

// A blob holding the first size bytes of another.
inline std::unique_ptr<Blob> CutOff(const Blob& whole, DWORD size)
{
    auto cut = std::make_unique<Blob>();
    cut->Assign(size, whole.data);
    return cut;
}

}  // namespace tw::test
