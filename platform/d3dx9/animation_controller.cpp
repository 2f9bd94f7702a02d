/*
 * Plays animation sets on tracks and blends their poses into registered outputs. AdvanceTime
 * drives the work: it cuts the step at event times, lets RunEvents update speeds, weights and
 * enable flags at each cut, moves the track positions, then has WriteOutput sample the tracks'
 * sets for each output. Setters and the Key calls just change stored state, which the outputs show
 * after the next AdvanceTime. Sets are kept alive by reference counts, one for the registration
 * and one for each track that plays them, whereas output targets are bare pointers that the caller
 * must keep valid.
 */
#include "platform/d3dx9/animation_controller.h"

#include "platform/win/com_object.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace {

// Copying a Track copies the set pointer without adding a reference, so a copy that outlives the
// statement needs one of its own through Hold. A default track gives no pose until it is enabled
// and has a set.
struct Track {
    ID3DXAnimationSet* set = nullptr;  // one reference held
    float weight = 1.0f;
    float speed = 1.0f;
    double position = 0.0;
    D3DXPRIORITY_TYPE priority = D3DXPRIORITY_LOW;
    BOOL enable = FALSE;
};

// Key fills this by aggregate initialisation in member order, so begun and from keep their
// defaults until RunEvents first finds the event started. A member added before them would shift
// the values Key passes.
struct Event {
    enum Kind { kSpeed, kWeight, kEnable };
    D3DXEVENTHANDLE handle;
    UINT track;
    Kind kind;
    double start;
    double duration;
    float to;
    BOOL enable;
    D3DXTRANSITION_TYPE transition;
    bool begun = false;
    float from = 0.0f;

    double End() const { return start + duration; }
};

// A null pointer marks a part the caller does not want; registration makes sure that at least one
// is not null.
struct Output {
    std::string name;
    D3DXMATRIX* matrix;
    D3DXVECTOR3* scale;
    D3DXQUATERNION* rotation;
    D3DXVECTOR3* translation;
};

// The weighted mean of the poses of one priority.
struct Pose {
    // 0 means that no pose has been added yet, and then the members below must not be read.
    float weight = 0.0f;
    D3DXVECTOR3 scale;
    D3DXQUATERNION rotation;
    D3DXVECTOR3 translation;

    // Keeps a running mean: each new pose gets its share of the total weight so far. Weights 1, 1
    // and 2 give shares 1, 0.5 and 0.5, which leaves the three poses at 0.25, 0.25 and 0.5 of the
    // result. w must be above 0, which WriteOutput sees to. With three or more rotations the
    // successive slerps can depend on the order of the tracks.
    void Add(const D3DXVECTOR3& s, const D3DXQUATERNION& r, const D3DXVECTOR3& t, float w)
    {
        weight += w;
        const float share = w / weight;
        // The first pose lands here, as there is nothing to blend it with yet. A later one does so
        // if its weight is so large that the sum rounds to it.
        if (share >= 1.0f) {
            scale = s, rotation = r, translation = t;
            return;
        }
        D3DXVec3Lerp(&scale, &scale, &s, share);
        D3DXQuaternionSlerp(&rotation, &rotation, &r, share);
        D3DXVec3Lerp(&translation, &translation, &t, share);
    }
};

void Hold(ID3DXAnimationSet*& slot, ID3DXAnimationSet* set)
{
    // The new reference is taken before the old one is dropped: if both are the same set and the
    // slot holds its last reference, the other order would destroy the set before it is stored
    // again.
    if (set)
        set->AddRef();
    if (slot)
        slot->Release();
    slot = set;
}

class AnimationController final : public tw::host::ComObject<ID3DXAnimationController> {
public:
    AnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents)
        : maxOutputs_(maxOutputs), maxSets_(maxSets), maxEvents_(maxEvents), tracks_(maxTracks)
    {
    }

    ~AnimationController() override
    {
        // A set that is both registered and on a track was counted once for each, so both places
        // give back their own reference.
        for (ID3DXAnimationSet* set : sets_)
            set->Release();
        for (Track& track : tracks_)
            Hold(track.set, nullptr);
    }

    UINT GetMaxNumAnimationOutputs() override { return maxOutputs_; }
    UINT GetMaxNumAnimationSets() override { return maxSets_; }
    UINT GetMaxNumTracks() override { return UINT(tracks_.size()); }
    UINT GetMaxNumEvents() override { return maxEvents_; }

    HRESULT RegisterAnimationOutput(const char* name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                    D3DXQUATERNION* rotation, D3DXVECTOR3* translation) override
    {
        if (!name || (!matrix && !scale && !rotation && !translation))
            return D3DERR_INVALIDCALL;
        const Output targets{name, matrix, scale, rotation, translation};
        // A known name is looked for before the count is checked, so its targets can be replaced
        // even when the controller is full.
        for (Output& output : outputs_)
            if (output.name == name) {
                output = targets;
                return D3D_OK;
            }
        if (outputs_.size() >= maxOutputs_)
            return D3DERR_INVALIDCALL;
        outputs_.push_back(targets);
        return D3D_OK;
    }

    HRESULT RegisterAnimationSet(ID3DXAnimationSet* set) override
    {
        // Sets are compared by pointer, so two different sets with the same name can both be
        // registered.
        if (!set || sets_.size() >= maxSets_ || std::find(sets_.begin(), sets_.end(), set) != sets_.end())
            return D3DERR_INVALIDCALL;
        set->AddRef();
        sets_.push_back(set);
        return D3D_OK;
    }

    UINT GetNumAnimationSets() override { return UINT(sets_.size()); }

    HRESULT GetAnimationSet(UINT index, ID3DXAnimationSet** set) override
    {
        if (!set || index >= sets_.size())
            return D3DERR_INVALIDCALL;
        *set = sets_[index];
        (*set)->AddRef();
        return D3D_OK;
    }

    HRESULT AdvanceTime(double seconds, ID3DXAnimationCallbackHandler*) override
    {
        // The negated test also catches NaN. A negative, NaN or infinite step counts as 0: time
        // stands still, but events already due still run and the outputs are still written.
        if (!(seconds > 0) || !std::isfinite(seconds))
            seconds = 0;
        const double end = time_ + seconds;
        // The step is cut where an event starts or ends, so that every ramp is linear within a piece
        // and a piece's speed integrates exactly as the mean of its ends.
        cuts_.clear();
        // Only times strictly inside the step become cuts; those at its two ends are met by the
        // first RunEvents call and by the last cut. Equal times give a piece of length 0, which
        // moves no position. From time 0, a step of 4 with a linear speed ramp from 1 to 3 between
        // times 1 and 3 is cut at 1, 3 and 4, and the position moves by 1, 4 and 3.
        for (const Event& e : events_)
            for (double at : {e.start, e.End()})
                if (at > time_ && at < end)
                    cuts_.push_back(at);
        cuts_.push_back(end);
        std::sort(cuts_.begin(), cuts_.end());
        // Events due now or earlier must act before the first piece is measured. Otherwise a track
        // with an enable event at the current time would stand still until the first cut.
        RunEvents(time_);
        speedsBefore_.resize(tracks_.size());
        for (double cut : cuts_) {
            const double piece = cut - time_;
            // Read before RunEvents overwrites the speeds. A track enabled at the cut has NaN here
            // and starts to move with the next piece; one disabled at the cut still moves through
            // the piece that ends there.
            for (size_t i = 0; i < tracks_.size(); ++i)
                speedsBefore_[i] = tracks_[i].enable ? tracks_[i].speed : NAN;
            time_ = cut;
            RunEvents(time_);
            for (size_t i = 0; i < tracks_.size(); ++i)
                if (!std::isnan(speedsBefore_[i]))
                    tracks_[i].position += piece * (speedsBefore_[i] + tracks_[i].speed) / 2;
        }
        time_ = end;
        for (const Output& output : outputs_)
            WriteOutput(output);
        return D3D_OK;
    }

    HRESULT ResetTime() override
    {
        time_ = 0;
        return D3D_OK;
    }

    double GetTime() override { return time_; }

    HRESULT SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set) override
    {
        if (track >= tracks_.size())
            return D3DERR_INVALIDCALL;
        // The track's position, speed and weight stay, so the new set is entered at the old
        // position unless the caller sets that as well.
        Hold(tracks_[track].set, set);
        return D3D_OK;
    }

    HRESULT GetTrackAnimationSet(UINT track, ID3DXAnimationSet** set) override
    {
        if (track >= tracks_.size() || !set)
            return D3DERR_INVALIDCALL;
        *set = tracks_[track].set;
        if (*set)
            (*set)->AddRef();
        return D3D_OK;
    }

    HRESULT SetTrackPriority(UINT track, D3DXPRIORITY_TYPE priority) override
    {
        // WriteOutput uses the priority as an index into an array of two poses, so this check
        // keeps that index in range.
        if (track >= tracks_.size() || priority > D3DXPRIORITY_HIGH)
            return D3DERR_INVALIDCALL;
        tracks_[track].priority = priority;
        return D3D_OK;
    }

    // A value set while a speed or weight ramp is under way lasts only until the next AdvanceTime,
    // which computes the value afresh from the ramp's own start value. Set before the ramp begins,
    // it becomes that start value.
    HRESULT SetTrackSpeed(UINT track, float speed) override { return SetValue(track, &Track::speed, speed); }
    HRESULT SetTrackWeight(UINT track, float weight) override { return SetValue(track, &Track::weight, weight); }
    HRESULT SetTrackPosition(UINT track, double position) override
    {
        return SetValue(track, &Track::position, position);
    }
    HRESULT SetTrackEnable(UINT track, BOOL enable) override
    {
        return SetValue(track, &Track::enable, enable ? TRUE : FALSE);
    }

    HRESULT GetTrackDesc(UINT track, D3DXTRACK_DESC* desc) override
    {
        if (track >= tracks_.size() || !desc)
            return D3DERR_INVALIDCALL;
        const Track& t = tracks_[track];
        *desc = {t.priority, t.weight, t.speed, t.position, t.enable};
        return D3D_OK;
    }

    HRESULT SetPriorityBlend(float blend) override
    {
        // std::clamp would let NaN through, and it would then spread into each pose mixed from
        // both priorities. Infinities are clamped to 0 or 1.
        if (std::isnan(blend))
            return D3DERR_INVALIDCALL;
        priorityBlend_ = std::clamp(blend, 0.0f, 1.0f);
        return D3D_OK;
    }

    float GetPriorityBlend() override { return priorityBlend_; }

    D3DXEVENTHANDLE KeyTrackSpeed(UINT track, float speed, double start, double duration,
                                  D3DXTRANSITION_TYPE transition) override
    {
        return Key(track, Event::kSpeed, start, duration, speed, FALSE, transition);
    }

    D3DXEVENTHANDLE KeyTrackWeight(UINT track, float weight, double start, double duration,
                                   D3DXTRANSITION_TYPE transition) override
    {
        return Key(track, Event::kWeight, start, duration, weight, FALSE, transition);
    }

    D3DXEVENTHANDLE KeyTrackEnable(UINT track, BOOL enable, double start) override
    {
        // RunEvents uses just the start and the flag of an enable event; the duration of 0 makes
        // End equal to start for the cuts in AdvanceTime.
        return Key(track, Event::kEnable, start, 0, 0, enable ? TRUE : FALSE, D3DXTRANSITION_LINEAR);
    }

    HRESULT UnkeyAllTrackEvents(UINT track) override
    {
        if (track >= tracks_.size())
            return D3DERR_INVALIDCALL;
        std::erase_if(events_, [track](const Event& e) { return e.track == track; });
        return D3D_OK;
    }

    HRESULT CloneAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                     ID3DXAnimationController** clone) override
    {
        if (!clone)
            return D3DERR_INVALIDCALL;
        *clone = nullptr;
        // maxOutputs needs no check, as the clone starts without outputs. Tracks beyond the count
        // of this controller keep their defaults.
        if (maxSets < sets_.size() || maxTracks < tracks_.size() || maxEvents < events_.size())
            return D3DERR_INVALIDCALL;
        AnimationController* copy;
        try {
            copy = new AnimationController(maxOutputs, maxSets, maxTracks, maxEvents);
            // begun and from are copied too, so a ramp under way continues in the clone from the
            // same start value.
            copy->events_ = events_;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // The limits and duplicate check cannot refuse a set here: the copy has none yet, maxSets
        // was compared above and sets_ holds no set twice.
        for (ID3DXAnimationSet* set : sets_)
            copy->RegisterAnimationSet(set);
        for (size_t i = 0; i < tracks_.size(); ++i) {
            Track& to = copy->tracks_[i];
            ID3DXAnimationSet* set = nullptr;
            // Takes the clone's own reference first, since the plain assignment below copies the
            // pointer without one.
            Hold(set, tracks_[i].set);
            to = tracks_[i];
            to.set = set;
        }
        copy->time_ = time_;
        copy->priorityBlend_ = priorityBlend_;
        copy->nextHandle_ = nextHandle_;
        *clone = copy;
        return D3D_OK;
    }

private:
    // The pointer to member picks the field, so the setters share one range check. The value
    // itself is stored unchecked.
    template <class T>
    HRESULT SetValue(UINT track, T Track::*field, T value)
    {
        if (track >= tracks_.size())
            return D3DERR_INVALIDCALL;
        tracks_[track].*field = value;
        return D3D_OK;
    }

    D3DXEVENTHANDLE Key(UINT track, Event::Kind kind, double start, double duration, float to, BOOL enable,
                        D3DXTRANSITION_TYPE transition)
    {
        // !(duration >= 0) refuses NaN as well as negative durations. Finite times matter because
        // AdvanceTime sorts them as cuts and RunEvents divides by the duration.
        if (track >= tracks_.size() || events_.size() >= maxEvents_ || !std::isfinite(start) ||
            !(duration >= 0) || !std::isfinite(duration) || transition > D3DXTRANSITION_EASEINEASEOUT)
            return 0;
        const D3DXEVENTHANDLE handle = nextHandle_;
        // After the highest value the count goes back to 1, skipping 0, which means failure.
        nextHandle_ = nextHandle_ == 0xFFFFFFFFu ? 1 : nextHandle_ + 1;
        try {
            events_.push_back({handle, track, kind, start, duration, to, enable, transition});
        } catch (const std::bad_alloc&) {
            return 0;
        }
        return handle;
    }

    // Brings every track to its values at time now, in the order the events were keyed; events that
    // have ended leave the list.
    void RunEvents(double now)
    {
        // Where two ramps for the same value of a track overlap, the one keyed later writes last
        // and wins.
        for (Event& e : events_) {
            if (e.start > now)
                continue;
            Track& track = tracks_[e.track];
            if (e.kind == Event::kEnable) {
                track.enable = e.enable;
                continue;
            }
            float& value = e.kind == Event::kSpeed ? track.speed : track.weight;
            // The start value is taken once; reading it again on each call would make the ramp
            // build on its own results. AdvanceTime cuts at the start time, so an event keyed
            // ahead takes the value of that moment.
            if (!e.begun) {
                e.begun = true;
                e.from = value;
            }
            // A duration of 0 jumps straight to the target and avoids the division. For a ramp
            // that starts at 2 and lasts 4, f is 0.25 at time 3, and easing turns that into
            // 0.15625. f is not below 0, as later starts were skipped above.
            double f = e.duration > 0 ? std::min(1.0, (now - e.start) / e.duration) : 1.0;
            if (e.transition == D3DXTRANSITION_EASEINEASEOUT)
                f = f * f * (3 - 2 * f);
            value = float(e.from + (e.to - e.from) * f);
        }
        // Removal waits until after the loop, so that a ramp gets its last write at or past its
        // end before it goes.
        std::erase_if(events_, [now](const Event& e) { return e.kind == Event::kEnable ? e.start <= now : e.End() <= now; });
    }

    void WriteOutput(const Output& output)
    {
        Pose poses[2];
        for (const Track& track : tracks_) {
            UINT animation;
            // !(weight > 0) leaves out NaN weights too. A set that does not know the output's name
            // simply gives no pose, so tracks may animate different outputs.
            if (!track.enable || !track.set || !(track.weight > 0) ||
                FAILED(track.set->GetAnimationIndexByName(output.name.c_str(), &animation)))
                continue;
            D3DXVECTOR3 s, t;
            D3DXQUATERNION r;
            if (FAILED(track.set->GetSRT(track.set->GetPeriodicPosition(track.position), animation, &s, &r, &t)))
                continue;
            poses[track.priority].Add(s, r, t, track.weight);
        }
        const Pose& low = poses[D3DXPRIORITY_LOW];
        const Pose& high = poses[D3DXPRIORITY_HIGH];
        // Only weights above 0 were added, so 0 here means that no track gave a pose, and the
        // targets keep their contents.
        if (low.weight == 0 && high.weight == 0)
            return;
        // With poses in just one priority the blend is ignored: high tracks alone show in full
        // even at priority blend 0.
        Pose mixed = low.weight > 0 ? low : high;
        if (low.weight > 0 && high.weight > 0) {
            D3DXVec3Lerp(&mixed.scale, &low.scale, &high.scale, priorityBlend_);
            D3DXQuaternionSlerp(&mixed.rotation, &low.rotation, &high.rotation, priorityBlend_);
            D3DXVec3Lerp(&mixed.translation, &low.translation, &high.translation, priorityBlend_);
        }
        // D3DX treats vectors as rows, so the leftmost matrix acts first: scale, rotate, then
        // translate. In another order the translation would be scaled or turned as well.
        if (output.matrix) {
            D3DXMATRIX scaling, rotation, translation;
            D3DXMatrixScaling(&scaling, mixed.scale.x, mixed.scale.y, mixed.scale.z);
            D3DXMatrixRotationQuaternion(&rotation, &mixed.rotation);
            D3DXMatrixTranslation(&translation, mixed.translation.x, mixed.translation.y, mixed.translation.z);
            *output.matrix = scaling * rotation * translation;
        }
        if (output.scale)
            *output.scale = mixed.scale;
        if (output.rotation)
            *output.rotation = mixed.rotation;
        if (output.translation)
            *output.translation = mixed.translation;
    }

    UINT maxOutputs_;
    UINT maxSets_;
    UINT maxEvents_;
    std::vector<Output> outputs_;
    std::vector<ID3DXAnimationSet*> sets_;  // one reference each
    // Sized once by the constructor. The size is the track limit, and events_ stores indices into
    // it.
    std::vector<Track> tracks_;
    std::vector<Event> events_;
    double time_ = 0.0;
    float priorityBlend_ = 0.0f;
    D3DXEVENTHANDLE nextHandle_ = 1;
    // Scratch of AdvanceTime, kept so that a frame's advance allocates nothing: the times the step is
    // cut at, and each track's speed at the start of a piece (NaN for a track that is disabled then).
    std::vector<double> cuts_;
    std::vector<float> speedsBefore_;
};

}  // namespace

HRESULT D3DXCreateAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                      ID3DXAnimationController** controller)
{
    if (!controller)
        return D3DERR_INVALIDCALL;
    *controller = nullptr;
    // The constructor allocates all tracks at once, so a large maxTracks can fail here; the
    // caller's pointer is already null by then.
    try {
        *controller = new AnimationController(maxOutputs, maxSets, maxTracks, maxEvents);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}
