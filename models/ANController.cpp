/*
 * Plays animation sets on a D3DX controller and moves its bones' matrices on each Advance. Play
 * alternates between tracks 0 and 1 and keys the crossfade as track events; a set to follow waits
 * in the queue, moves to the pending slot near the end of the current one, and is played by a
 * later Advance. Loop, speed and transition come from the registry entry that belongs to a D3DX
 * set, so the registry must be set before Adopt or Play. Set pointers are borrowed, and only the
 * D3DX controller is owned.
 */
#include "models/ANController.h"

#include "models/ANAnimSet.h"
#include "models/ANAnimSetList.h"
#include "models/BlockReader.h"
#include "models/BlockWriter.h"
#include "models/SkinData.h"

#include <algorithm>
#include <cmath>
#include <memory>

ANController::ANController() : registry(&g_AnimSetRegistry) {}

ANController::~ANController()
{
    if (controller)
        controller->Release();
}

bool ANController::Read(DataStream& stream)
{
    currentTrack = 0;
    currentSet = nullptr;
    BlockReader in(stream);
    uint32_t maxOutputs = 0, count = 0, maxTracks = 0, maxEvents = 0, priorityBlend = 0;
    // Both limits are checked before the controller is created. A record takes at least 34 bytes,
    // so a count of 100 is refused with fewer than 3400 bytes left.
    if (!in.Value(maxOutputs) || !in.Value(count) || !in.Value(maxTracks) || !in.Value(maxEvents) ||
        !in.Value(priorityBlend) || maxTracks > kMaxStoredTracks || !in.Fits(count, ANAnimSet::kSmallestRecord))
        return false;
    ID3DXAnimationController* made = nullptr;
    if (FAILED(D3DXCreateAnimationController(maxOutputs, count, maxTracks, maxEvents, &made)))
        return false;
    // The new controller has no sets yet, so Adopt leaves its tracks disabled and currentSet null;
    // nothing plays until Play is called.
    Adopt(made);
    controller->SetPriorityBlend(float(priorityBlend));
    for (uint32_t i = 0; i < count; ++i) {
        auto set = std::make_unique<ANAnimSet>();
        const ANAnimSet::ReadResult result = set->ReadRecord(stream);
        // The controller and the sets read so far stay in place when a later record is broken.
        if (result == ANAnimSet::kBroken)
            return false;
        if (result == ANAnimSet::kNoSet)
            continue;
        // Taken before release() gives the entry away. Add deletes the entry when it fails, so the
        // pointer is used only after it succeeds.
        ID3DXKeyframedAnimationSet* d3dxSet = set->set;
        if (registry && registry->Add(set.release()))
            controller->RegisterAnimationSet(d3dxSet);
    }
    transitionEnd = 0;
    controller->ResetTime();
    return true;
}

bool ANController::Write(DataStream& out) const
{
    if (!controller)
        return false;
    BlockWriter w(out);
    const UINT count = controller->GetNumAnimationSets();
    w.Value(uint32_t(controller->GetMaxNumAnimationOutputs()));
    w.Value(uint32_t(count));
    w.Value(uint32_t(controller->GetMaxNumTracks()));
    w.Value(uint32_t(controller->GetMaxNumEvents()));
    // The format holds an integer, so the fraction is lost: 0.4 is stored as 0.
    w.Value(uint32_t(std::lround(controller->GetPriorityBlend())));
    for (UINT i = 0; i < count && w.Ok(); ++i) {
        ID3DXAnimationSet* set = nullptr;
        // GetAnimationSet adds a reference, which is given back at once because the controller
        // keeps its own. After a failed call set stays null, no entry is found and the write
        // fails.
        controller->GetAnimationSet(i, &set);
        const ANAnimSet* entry = EntryOf(set);
        if (set)
            set->Release();
        if (!entry || !entry->Write(out))
            return false;
    }
    return w.Ok();
}

void ANController::Adopt(ID3DXAnimationController* d3dxController)
{
    // Adopting the controller already held must not release it, yet the player's state is still
    // reset.
    if (controller && controller != d3dxController)
        controller->Release();
    controller = d3dxController;
    currentTrack = 0;
    currentSet = nullptr;
    loop = false;
    speed = 0;
    transition = 0;
    period = 0;
    transitionEnd = 0;
    pendingSet = nullptr;
    pendingTransition = -1;
    // Queued sets and outputs belonged to the old controller. Outputs therefore have to be
    // registered again after each Adopt, and so after Read and CloneFrom.
    queue.RemoveAll();
    queueTransitions.RemoveAll();
    rests.clear();
    if (!controller)
        return;
    // The reset also gives track 0 weight 1 and position 0, which the lines below rely on when
    // they enable it.
    EnableAllTracks(false, true);
    ID3DXAnimationSet* first = nullptr;
    if (controller->GetNumAnimationSets() == 0 || FAILED(controller->GetAnimationSet(0, &first)))
        return;
    // The controller holds the set; the player only points at it.
    first->Release();
    currentSet = first;
    // Without an entry loop stays false and speed 0, so the set stands on its first pose. With
    // one, a stored factor of 1.5 and an own factor of 2 give speed 3.
    if (const ANAnimSet* entry = EntryOf(first)) {
        loop = entry->flags & ANAnimSet::kLoop;
        speed = entry->speedFactor * speedFactor;
        transition = entry->transition;
    }
    period = float(first->GetPeriod());
    controller->SetTrackAnimationSet(0, first);
    controller->SetTrackEnable(0, TRUE);
    controller->SetTrackSpeed(0, speed);
}

bool ANController::CloneFrom(const ANController& other)
{
    if (!other.controller)
        return false;
    ID3DXAnimationController* clone = nullptr;
    ID3DXAnimationController* source = other.controller;
    if (FAILED(source->CloneAnimationController(source->GetMaxNumAnimationOutputs(), source->GetMaxNumAnimationSets(),
                                                source->GetMaxNumTracks(), source->GetMaxNumEvents(), &clone)))
        return false;
    // Adopt looks up the first set's settings, so the registry has to change first. The own
    // speedFactor is not taken over from other.
    registry = other.registry;
    Adopt(clone);
    return true;
}

bool ANController::Play(ID3DXAnimationSet* set, float transitionSeconds)
{
    if (!controller || !set || controller->GetTime() < transitionEnd)
        return false;
    const UINT tracks = controller->GetMaxNumTracks();
    if (tracks == 0)
        return false;
    // What is left of the old set bounds the crossfade: taken before its period and speed give way.
    const float oldSpeed = speed;
    const float oldRemaining = RemainingTime();
    // With the clock back at 0, the events below can be keyed from time 0 and transitionEnd is
    // simply the length of the crossfade.
    controller->ResetTime();
    // For a set without an entry, loop, speed and transition keep their previous values.
    if (const ANAnimSet* entry = EntryOf(set)) {
        loop = entry->flags & ANAnimSet::kLoop;
        speed = entry->speedFactor * speedFactor;
        transition = entry->transition;
    }
    if (transitionSeconds >= 0)
        transition = transitionSeconds;
    // A wanted 0.5 s with 0.2 s left becomes 0.2 s. A stopped set has a remaining time of 0, which
    // would turn every crossfade into a cut, so its held pose is blended out over the full time
    // instead.
    if (oldSpeed != 0)
        transition = std::min(transition, oldRemaining);
    // A crossfade needs a second track; with one the new set cuts in.
    const UINT newTrack = tracks > 1 ? UINT(1 - currentTrack) : 0;
    // Written as a negation so that a negative or NaN transition also becomes a cut.
    if (tracks < 2 || !(transition > 0))
        transition = 0;
    period = float(set->GetPeriod());
    transitionEnd = transition;
    const UINT oldTrack = UINT(currentTrack);
    controller->SetTrackAnimationSet(newTrack, set);
    controller->SetTrackPosition(newTrack, 0);
    // Events left from an earlier crossfade were keyed against the clock before its reset and
    // could disturb the new one.
    controller->UnkeyAllTrackEvents(oldTrack);
    controller->UnkeyAllTrackEvents(newTrack);
    if (transition == 0) {
        // With a single track both numbers are 0, so disabling must come before enabling.
        controller->SetTrackEnable(oldTrack, FALSE);
        controller->SetTrackEnable(newTrack, TRUE);
        controller->SetTrackSpeed(newTrack, speed);
        controller->SetTrackWeight(newTrack, 1);
        // Advancing by 0 writes the new set's first pose to the outputs without moving time.
        controller->AdvanceTime(0, nullptr);
    } else {
        // Both tracks run together: with a transition of 0.4 s each weight is 0.5 after 0.2 s, and
        // at 0.4 s the old track is switched off.
        controller->SetTrackEnable(newTrack, TRUE);
        controller->SetTrackSpeed(newTrack, 0);
        controller->SetTrackWeight(newTrack, 0);
        controller->KeyTrackEnable(oldTrack, FALSE, transition);
        controller->KeyTrackSpeed(oldTrack, 0, 0, transition, D3DXTRANSITION_LINEAR);
        controller->KeyTrackWeight(oldTrack, 0, 0, transition, D3DXTRANSITION_LINEAR);
        controller->KeyTrackSpeed(newTrack, speed, 0, transition, D3DXTRANSITION_LINEAR);
        controller->KeyTrackWeight(newTrack, 1, 0, transition, D3DXTRANSITION_LINEAR);
    }
    currentTrack = int32_t(newTrack);
    currentSet = set;
    return true;
}

void ANController::Queue(ID3DXAnimationSet* set)
{
    // A pending set does not wait for the current one to end: the next Advance outside a crossfade
    // plays it.
    if (!pendingSet) {
        pendingSet = set;
        pendingTransition = -1;
    } else {
        PushQueue(set, -1);
    }
}

void ANController::PushQueue(ID3DXAnimationSet* set, float transitionSeconds)
{
    // Lets a looping set run out; Play takes loop from the next set's entry. The two arrays are
    // parallel, so they must grow and shrink together.
    loop = false;
    queue.Add(set);
    queueTransitions.Add(transitionSeconds);
}

int ANController::Advance(float dt)
{
    if (!controller)
        return 0;
    for (const ANOutputRest& output : rests)
        *output.matrix = output.rest;
    // A stopped player still advances by 0, because the matrices were just put back to their rest
    // poses and need the held pose again.
    controller->AdvanceTime(speed == 0 ? 0 : dt, nullptr);
    if (controller->GetTime() < transitionEnd)
        return 1;
    if (pendingSet) {
        ID3DXAnimationSet* set = pendingSet;
        const float setTransition = pendingTransition;
        // Cleared before Play so that the set is tried once; the result of Play is not looked at.
        pendingSet = nullptr;
        pendingTransition = -1;
        Play(set, setTransition);
        return 1;
    }
    if (queue.count > 0) {
        // Looks ahead by the queued transition so that time is left to blend: with 0.3 s the set
        // becomes pending once less than 0.3 s remain. A transition of -1 leaves dt as the
        // look-ahead.
        if (IsNearEnd(std::max(dt, queueTransitions[0]))) {
            pendingSet = queue[0];
            pendingTransition = queueTransitions[0];
            queue.RemoveAt(0, 1);
            queueTransitions.RemoveAt(0, 1);
        }
    } else if (speed != 0 && IsNearEnd(dt)) {
        // Stops just short of the end, before a further step could wrap to the start: with period
        // 2, position 1.98 and dt 0.033 the sum is 2.013, so the pose at 1.98 is held.
        SetSpeed(0);
    }
    return 0;
}

bool ANController::IsNearEnd(float dt) const
{
    if (speed == 0)
        return true;
    // A queued set makes even a looping one count as ending.
    if (loop && queue.count == 0)
        return false;
    return CurrentPosition() + dt > period;
}

float ANController::RemainingTime() const
{
    if (speed == 0)
        return 0;
    return std::max(0.0f, period - CurrentPosition());
}

void ANController::SetSpeed(float newSpeed)
{
    // The value lasts until the next Play or Adopt sets the speed from a registry entry.
    speed = newSpeed;
    if (controller)
        controller->SetTrackSpeed(UINT(currentTrack), newSpeed);
}

bool ANController::RegisterOutput(const char* name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                  D3DXQUATERNION* rotation, D3DXVECTOR3* translation, const D3DXMATRIX* rest)
{
    if (!name)
        return false;
    // One rest pose per name, compared with case: registering a name again replaces its entry, and
    // a null matrix just removes it. The matrix must stay valid while it is listed, since Advance
    // writes through the pointer.
    auto known = std::find_if(rests.begin(), rests.end(), [name](const ANOutputRest& r) { return r.name == name; });
    if (known != rests.end())
        rests.erase(known);
    if (matrix)
        rests.push_back({name, matrix, rest ? *rest : *matrix});
    return controller && SUCCEEDED(controller->RegisterAnimationOutput(name, matrix, scale, rotation, translation));
}

void ANController::BindSkin(SkinData* skin)
{
    if (skin)
        skin->BindBones(EntryOf(currentSet));
}

void ANController::EnableAllTracks(bool enable, bool reset)
{
    if (!controller)
        return;
    for (UINT track = 0; track < controller->GetMaxNumTracks(); ++track) {
        controller->SetTrackEnable(track, enable ? TRUE : FALSE);
        if (reset) {
            controller->SetTrackSpeed(track, 1);
            controller->SetTrackWeight(track, 1);
            controller->SetTrackPosition(track, 0);
        }
    }
}

float ANController::CurrentPosition() const
{
    D3DXTRACK_DESC desc{};
    if (!controller || !currentSet || FAILED(controller->GetTrackDesc(UINT(currentTrack), &desc)))
        return 0;
    // The track's position keeps growing while a set loops; this folds it back, so position 5 in a
    // looping set of period 2 gives 1.
    return float(currentSet->GetPeriodicPosition(desc.Position));
}

const ANAnimSet* ANController::EntryOf(const ID3DXAnimationSet* set) const
{
    // Null without a registry, for a null set and for a set the registry does not hold; callers
    // must allow for it.
    return registry ? registry->FindBySet(set) : nullptr;
}
