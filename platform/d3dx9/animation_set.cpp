/*
 * Stores named animations as sorted scale, rotation and translation keys and samples them at a
 * given time. Registration checks, sorts and normalises the keys and extends the period that all
 * animations of the set share. To play, a caller first maps its unbounded position into the period
 * with GetPeriodicPosition, then passes the result to GetSRT, which finds the keys on either side
 * and interpolates. Positions are in seconds while key times are in ticks, and ticksPerSecond_
 * converts between them.
 */
#include "platform/d3dx9/animation_set.h"

#include "platform/win/com_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Each key list is sorted by time and may be empty; GetSRT then uses a neutral value for that
// part.
struct Animation {
    std::string name;
    std::vector<D3DXKEY_VECTOR3> scales;
    std::vector<D3DXKEY_QUATERNION> rotations;
    std::vector<D3DXKEY_VECTOR3> translations;
};

// The keys around time: the last key not after it and the next one, with the fraction between them;
// both the same key outside the keys.
template <class Key>
void Bracket(const std::vector<Key>& keys, float time, const Key*& a, const Key*& b, float& t)
{
    // Needs at least one key, in time order. With keys at 0, 10 and 20, time 15 gives the keys at
    // 10 and 20 and a fraction of 0.5. Of several keys at the same time the last is taken as the
    // earlier neighbour, so two keys at one time make a sudden step.
    auto after = std::upper_bound(keys.begin(), keys.end(), time, [](float v, const Key& k) { return v < k.Time; });
    if (after == keys.begin()) {
        a = b = &keys.front();
    } else if (after == keys.end()) {
        a = b = &keys.back();
    } else {
        a = &*(after - 1);
        b = &*after;
    }
    // The span is 0 when both pointers are the same key, before the first or from the last one on,
    // and the test avoids dividing by it.
    const float span = b->Time - a->Time;
    t = span > 0 ? (time - a->Time) / span : 0.0f;
}

// out must have room for the whole list, whose length the matching count method gives. Keys come
// back as stored: in time order, with rotations normalised, not necessarily as they were passed
// in.
template <class Key>
HRESULT CopyKeys(const std::vector<Animation>& animations, UINT index, std::vector<Key> Animation::*keys, Key* out)
{
    if (index >= animations.size() || !out)
        return D3DERR_INVALIDCALL;
    std::copy((animations[index].*keys).begin(), (animations[index].*keys).end(), out);
    return D3D_OK;
}

template <class Key>
bool TakeKeys(std::vector<Key>& to, UINT count, const Key* from)
{
    // A null array is accepted with a count of 0, which leaves the list empty.
    if (count > 0 && !from)
        return false;
    // A NaN time would break the ordering that the sort and the search in Bracket rely on, and an
    // infinite one would make the period infinite.
    for (UINT i = 0; i < count; ++i)
        if (!std::isfinite(from[i].Time))
            return false;
    to.assign(from, from + count);
    // The stable sort keeps keys with equal times in the caller's order, which decides the two
    // sides of a step in Bracket.
    std::stable_sort(to.begin(), to.end(), [](const Key& x, const Key& y) { return x.Time < y.Time; });
    return true;
}

class KeyframedAnimationSet final : public tw::host::ComObject<ID3DXKeyframedAnimationSet> {
public:
    KeyframedAnimationSet(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback, UINT capacity)
        : name_(name), ticksPerSecond_(ticksPerSecond), playback_(playback), capacity_(capacity)
    {
    }

    const char* GetName() override { return name_.c_str(); }

    // The latest key of any animation sets the period: 60 ticks at 30 per second make 2 seconds.
    // An animation with earlier last keys holds them until the period ends. Registering another
    // animation can lengthen the period.
    double GetPeriod() override { return std::max(0.0, double(latestKey_)) / ticksPerSecond_; }

    double GetPeriodicPosition(double position) override
    {
        const double period = GetPeriod();
        // Covers a set without keys after time 0, where fmod by a period of 0 would give NaN.
        if (!(period > 0) || !std::isfinite(position))
            return 0.0;
        switch (playback_) {
        case D3DXPLAY_ONCE:
            return std::clamp(position, 0.0, period);
        case D3DXPLAY_PINGPONG: {
            // One round trip takes two periods, and the second half runs backwards. With period 2,
            // position 3 gives 1; position -1 also gives 1, as negative positions mirror positive
            // ones.
            const double p = std::fmod(std::fabs(position), 2 * period);
            return p > period ? 2 * period - p : p;
        }
        default: {
            // fmod keeps the sign of the position, so a negative remainder is moved up by a
            // period: with period 2, -0.5 gives 1.5. A position of exactly one period gives 0, the
            // start.
            const double p = std::fmod(position, period);
            return p < 0 ? p + period : p;
        }
        }
    }

    UINT GetNumAnimations() override { return UINT(animations_.size()); }

    // The pointer leads into the set's own string, so it must not be freed or used after the set
    // is gone. Registering a further animation may move the strings and make it invalid.
    HRESULT GetAnimationNameByIndex(UINT index, const char** name) override
    {
        if (index >= animations_.size() || !name)
            return D3DERR_INVALIDCALL;
        *name = animations_[index].name.c_str();
        return D3D_OK;
    }

    HRESULT GetAnimationIndexByName(const char* name, UINT* index) override
    {
        if (!name || !index)
            return D3DERR_INVALIDCALL;
        // Names match exactly, including case, and registration refuses duplicates, so there is at
        // most one match. The search is linear and the controller runs it for each contributing
        // track and output on each advance.
        for (size_t i = 0; i < animations_.size(); ++i)
            if (animations_[i].name == name) {
                *index = UINT(i);
                return D3D_OK;
            }
        return D3DERR_NOTFOUND;
    }

    HRESULT GetSRT(double periodicPosition, UINT animation, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                   D3DXVECTOR3* translation) override
    {
        if (animation >= animations_.size())
            return D3DERR_INVALIDCALL;
        const Animation& a = animations_[animation];
        // The position is not wrapped here: one outside the keys gives the first or last key.
        const float time = float(periodicPosition * ticksPerSecond_);
        const D3DXKEY_VECTOR3 *v0, *v1;
        float t;
        // Each target may be null and is then skipped. A part without keys gives scale 1, no
        // rotation or translation 0, so an animation may have keys for just some parts.
        if (scale) {
            *scale = D3DXVECTOR3(1, 1, 1);
            if (!a.scales.empty()) {
                Bracket(a.scales, time, v0, v1, t);
                D3DXVec3Lerp(scale, &v0->Value, &v1->Value, t);
            }
        }
        if (rotation) {
            D3DXQuaternionIdentity(rotation);
            if (!a.rotations.empty()) {
                const D3DXKEY_QUATERNION *q0, *q1;
                Bracket(a.rotations, time, q0, q1, t);
                D3DXQuaternionSlerp(rotation, &q0->Value, &q1->Value, t);
            }
        }
        if (translation) {
            *translation = D3DXVECTOR3(0, 0, 0);
            if (!a.translations.empty()) {
                Bracket(a.translations, time, v0, v1, t);
                D3DXVec3Lerp(translation, &v0->Value, &v1->Value, t);
            }
        }
        return D3D_OK;
    }

    D3DXPLAYBACK_TYPE GetPlaybackType() override { return playback_; }
    double GetSourceTicksPerSecond() override { return ticksPerSecond_; }

    UINT GetNumScaleKeys(UINT animation) override { return Count(animation, &Animation::scales); }
    HRESULT GetScaleKeys(UINT animation, D3DXKEY_VECTOR3* keys) override
    {
        return CopyKeys(animations_, animation, &Animation::scales, keys);
    }
    UINT GetNumRotationKeys(UINT animation) override { return Count(animation, &Animation::rotations); }
    HRESULT GetRotationKeys(UINT animation, D3DXKEY_QUATERNION* keys) override
    {
        return CopyKeys(animations_, animation, &Animation::rotations, keys);
    }
    UINT GetNumTranslationKeys(UINT animation) override { return Count(animation, &Animation::translations); }
    HRESULT GetTranslationKeys(UINT animation, D3DXKEY_VECTOR3* keys) override
    {
        return CopyKeys(animations_, animation, &Animation::translations, keys);
    }

    HRESULT RegisterAnimationSRTKeys(const char* name, UINT scaleKeys, UINT rotationKeys, UINT translationKeys,
                                     const D3DXKEY_VECTOR3* scales, const D3DXKEY_QUATERNION* rotations,
                                     const D3DXKEY_VECTOR3* translations, DWORD* index) override
    {
        if (!name || !*name || animations_.size() >= capacity_)
            return D3DERR_INVALIDCALL;
        // A second animation of the same name could never be found by GetAnimationIndexByName,
        // which stops at the first.
        for (const Animation& a : animations_)
            if (a.name == name)
                return D3DERR_INVALIDCALL;
        try {
            // The keys are gathered in a local animation, so a refused key array leaves the set as
            // it was.
            Animation a;
            a.name = name;
            if (!TakeKeys(a.scales, scaleKeys, scales) || !TakeKeys(a.rotations, rotationKeys, rotations) ||
                !TakeKeys(a.translations, translationKeys, translations))
                return D3DERR_INVALIDCALL;
            // Slerp and the rotation matrix expect unit quaternions. Normalising once here spares
            // GetSRT from doing it for each sample.
            for (D3DXKEY_QUATERNION& key : a.rotations)
                D3DXQuaternionNormalize(&key.Value, &key.Value);
            // The lists are sorted by now, so the last key is the latest. Rotations follow
            // separately because their key type differs.
            for (const auto* keys : {&a.scales, &a.translations})
                if (!keys->empty())
                    latestKey_ = std::max(latestKey_, keys->back().Time);
            if (!a.rotations.empty())
                latestKey_ = std::max(latestKey_, a.rotations.back().Time);
            animations_.push_back(std::move(a));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // Animations are only appended, so an index stays valid for the life of the set.
        if (index)
            *index = DWORD(animations_.size() - 1);
        return D3D_OK;
    }

private:
    template <class Key>
    UINT Count(UINT animation, std::vector<Key> Animation::*keys) const
    {
        return animation < animations_.size() ? UINT((animations_[animation].*keys).size()) : 0;
    }

    std::string name_;
    double ticksPerSecond_;
    D3DXPLAYBACK_TYPE playback_;
    size_t capacity_;
    std::vector<Animation> animations_;
    // In ticks. Starts at 0 and only grows, so keys before time 0 do not lengthen the period.
    float latestKey_ = 0.0f;
};

}  // namespace

HRESULT D3DXCreateKeyframedAnimationSet(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                        UINT animations, UINT callbackKeys, const D3DXKEY_CALLBACK* callbacks,
                                        ID3DXKeyframedAnimationSet** set)
{
    if (!set)
        return D3DERR_INVALIDCALL;
    *set = nullptr;
    // The rate must be above 0 because GetPeriod divides by it; the negated test refuses NaN too.
    // Callback keys are refused outright, even a non-null array with count 0, so a caller learns
    // that they would not run.
    if (!name || !(ticksPerSecond > 0) || !std::isfinite(ticksPerSecond) || playback > D3DXPLAY_PINGPONG ||
        callbackKeys > 0 || callbacks)
        return D3DERR_INVALIDCALL;
    try {
        *set = new KeyframedAnimationSet(name, ticksPerSecond, playback, animations);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}
