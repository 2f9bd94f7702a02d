/*
 * Turns keyframe tracks timed in seconds into a D3DX animation set and serialises it to a blob.
 * Each track's keys are rescaled to ticks and registered under the frame's name, and the finished
 * set then goes through a memory stream.
 */
#include "content/common/AnimationSetWriter.h"

#include "core/Blob.h"
#include "core/DataStream.h"
#include "models/ANAnimSet.h"

#include <memory>

namespace {

// D3DX key times are in ticks, so a key at 0.5 s with 30 ticks per second becomes 15.
template <typename Key>
std::vector<Key> InTicks(const std::vector<Key>& keys, double ticksPerSecond)
{
    std::vector<Key> out = keys;
    for (Key& key : out)
        key.Time = float(double(key.Time) * ticksPerSecond);
    return out;
}

}  // namespace

Blob* WriteAnimationSet(const AnimationSetKeys& keys)
{
    ANAnimSet set;
    set.flags = keys.flags;
    set.speedFactor = keys.speedFactor;
    set.transition = keys.transition;
    if (FAILED(D3DXCreateKeyframedAnimationSet(keys.name.c_str(), keys.ticksPerSecond, keys.playback,
                                               UINT(keys.tracks.size()), 0, nullptr, &set.set)))
        return nullptr;
    for (const FrameTrack& track : keys.tracks) {
        const auto scales = InTicks(track.scales, keys.ticksPerSecond);
        const auto rotations = InTicks(track.rotations, keys.ticksPerSecond);
        const auto translations = InTicks(track.translations, keys.ticksPerSecond);
        DWORD index = 0;
        if (FAILED(set.set->RegisterAnimationSRTKeys(track.frame.c_str(), UINT(scales.size()), UINT(rotations.size()),
                                                     UINT(translations.size()), scales.data(), rotations.data(),
                                                     translations.data(), &index)))
            return nullptr;
        // Reached only after D3DX accepts the track, so the count matches the registered
        // animations.
        ++set.outputCount;
    }
    DataStream out;
    out.OpenMemoryForWriting();
    if (!set.Write(out))
        return nullptr;
    return out.TakeWritten();
}
