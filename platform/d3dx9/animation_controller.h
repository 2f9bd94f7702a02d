// The D3DX animation controller: animation sets played on tracks, blended into named outputs.
//
// Time: the controller keeps a global time that AdvanceTime moves on; every track keeps its own
// position (seconds, unbounded), which moves by the track's speed while the track is enabled and which
// its set maps into its period. Track events change a track's speed or weight gradually, or its
// enable flag, at global times; a speed ramp moves the position by exactly the integral of the speed.
//
// Blending: for every registered output, each enabled track whose set animates it (by name) and whose
// weight is above 0 gives a pose; within a priority the poses are averaged by weight (S and T
// linearly, R by slerp); when both priorities give a pose the two are mixed by the priority blend
// (0 only low, 1 only high). The output receives Scaling(S) x RotationQuaternion(R) x Translation(T)
// and, where given, S, R and T alone. An output that no track animates is left as it is.
#pragma once

#include "platform/d3dx9/animation_set.h"

enum D3DXPRIORITY_TYPE : DWORD {
    D3DXPRIORITY_LOW = 0,
    D3DXPRIORITY_HIGH = 1,
};

enum D3DXTRANSITION_TYPE : DWORD {
    D3DXTRANSITION_LINEAR = 0,
    D3DXTRANSITION_EASEINEASEOUT = 1,
};

struct D3DXTRACK_DESC {
    D3DXPRIORITY_TYPE Priority;
    float Weight;
    float Speed;
    double Position;
    BOOL Enable;
};

// 0 is never a valid handle.
typedef DWORD D3DXEVENTHANDLE;

// Callbacks are not supported: sets carry no callback keys, and a handler is ignored.
struct ID3DXAnimationCallbackHandler;

// Every call with a track at or above the track count answers D3DERR_INVALIDCALL (or 0) and changes
// nothing.
struct ID3DXAnimationController : IUnknown {
    virtual UINT GetMaxNumAnimationOutputs() = 0;
    virtual UINT GetMaxNumAnimationSets() = 0;
    virtual UINT GetMaxNumTracks() = 0;
    virtual UINT GetMaxNumEvents() = 0;

    // Registers the targets of the named output (the name is copied); registering a name again
    // replaces its targets. At least one target is needed; a new name beyond the maximum count of
    // outputs answers D3DERR_INVALIDCALL. The targets must outlive their registration.
    virtual HRESULT RegisterAnimationOutput(const char* name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                            D3DXQUATERNION* rotation, D3DXVECTOR3* translation) = 0;
    // Holds a reference to the set. D3DERR_INVALIDCALL for a null set, one already registered, or one
    // beyond the maximum count of sets.
    virtual HRESULT RegisterAnimationSet(ID3DXAnimationSet* set) = 0;
    virtual UINT GetNumAnimationSets() = 0;
    // The registered set with one reference for the caller, in the order of registration.
    virtual HRESULT GetAnimationSet(UINT index, ID3DXAnimationSet** set) = 0;

    // Moves the global time on by seconds (not below 0), running the track events that fall within the
    // step, moves the enabled tracks' positions and writes every output.
    virtual HRESULT AdvanceTime(double seconds, ID3DXAnimationCallbackHandler* handler) = 0;
    // The global time goes back to 0; track positions stay, keyed events keep their times on the
    // restarted clock.
    virtual HRESULT ResetTime() = 0;
    virtual double GetTime() = 0;

    // A track starts with no set, weight 1, speed 1, position 0, low priority and disabled. The set
    // (or null) need not be registered; the track holds a reference to it.
    virtual HRESULT SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set) = 0;
    // The track's set with one reference for the caller, or null.
    virtual HRESULT GetTrackAnimationSet(UINT track, ID3DXAnimationSet** set) = 0;
    virtual HRESULT SetTrackPriority(UINT track, D3DXPRIORITY_TYPE priority) = 0;
    virtual HRESULT SetTrackSpeed(UINT track, float speed) = 0;
    virtual HRESULT SetTrackWeight(UINT track, float weight) = 0;
    virtual HRESULT SetTrackPosition(UINT track, double position) = 0;
    virtual HRESULT SetTrackEnable(UINT track, BOOL enable) = 0;
    virtual HRESULT GetTrackDesc(UINT track, D3DXTRACK_DESC* desc) = 0;
    // Clamped to 0..1.
    virtual HRESULT SetPriorityBlend(float blend) = 0;
    virtual float GetPriorityBlend() = 0;

    // Events: from the global time start on, the track's speed or weight goes from the value it has
    // then to the new value over duration seconds (linearly, or easing in and out), or its enable flag
    // is set. An event keyed for a time already passed runs from the next advance on, as if it had
    // begun at its start. The handle, or 0 when the controller already holds its maximum count of
    // events, the track is out of range or a time is not finite; a finished event frees its place.
    virtual D3DXEVENTHANDLE KeyTrackSpeed(UINT track, float speed, double start, double duration,
                                          D3DXTRANSITION_TYPE transition) = 0;
    virtual D3DXEVENTHANDLE KeyTrackWeight(UINT track, float weight, double start, double duration,
                                           D3DXTRANSITION_TYPE transition) = 0;
    virtual D3DXEVENTHANDLE KeyTrackEnable(UINT track, BOOL enable, double start) = 0;
    // Drops every event of the track, running or not; the values it had reached stay.
    virtual HRESULT UnkeyAllTrackEvents(UINT track) = 0;

    // A new controller with the given maxima (each not below what this one holds), sharing this one's
    // sets (by reference) and copying its tracks, events, global time and priority blend. Outputs are
    // not copied: the clone's owner registers its own.
    virtual HRESULT CloneAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                             ID3DXAnimationController** clone) = 0;
};
typedef ID3DXAnimationController* LPD3DXANIMATIONCONTROLLER;

// An empty controller: no outputs, no sets, maxTracks disabled tracks, no events, global time 0,
// priority blend 0.
HRESULT D3DXCreateAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                      ID3DXAnimationController** controller);
