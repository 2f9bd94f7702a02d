// The system's player over one D3DX animation controller: one set at a time on two tracks, linear
// crossfades from one to the next, a pending set and a queue after it, and a speed that stops a
// non-looping set on its last pose.
//
// Controller block of a model frame, little-endian: uint32 max outputs, set count k, max tracks, max
// events, priority blend (an integer, applied as a float), then k animation-set records (ANAnimSet).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/DynArray.h"
#include "platform/d3dx9/animation_controller.h"

class ANAnimSet;
class ANAnimSetList;
class DataStream;
class SkinData;

// A registered output's name and matrix, and the pose every advance starts the matrix from.
struct ANOutputRest {
    std::string name;
    D3DXMATRIX* matrix;
    D3DXMATRIX rest;
};

class ANController {
public:
    // A stored controller asking for more tracks than this is taken as corrupted: the system's player
    // uses two.
    static constexpr uint32_t kMaxStoredTracks = 64;

    int32_t currentTrack = 0;
    float speedFactor = 1.0f;
    ID3DXAnimationSet* currentSet = nullptr;  // not owned
    bool loop = false;                        // from the registry entry of the current set
    float speed = 0.0f;                       // registry speed factor x own speed factor; 0 = stopped
    float transition = 0.0f;                  // seconds
    float period = 0.0f;                      // seconds, of the current set
    float transitionEnd = 0.0f;               // controller time at which the running crossfade ends
    float endMargin = 0.0f;                   // the look-ahead the tidewren's states pass to IsNearEnd
    ID3DXAnimationController* controller = nullptr;  // owned
    ANAnimSetList* registry;                  // where the settings of a set are found
    ID3DXAnimationSet* pendingSet = nullptr;
    float pendingTransition = -1.0f;          // -1 = the set's own
    DynArray<ID3DXAnimationSet*> queue;
    DynArray<float> queueTransitions;
    // Every output registered, with its starting pose: frames that no playing set animates keep their
    // own matrix instead of what their owner made of it since the last advance.
    std::vector<ANOutputRest> rests;

    ANController();
    virtual ~ANController();
    ANController(const ANController&) = delete;
    ANController& operator=(const ANController&) = delete;

    // The controller block: the sets read are added to the registry (replacing sets of the same name)
    // and registered with the new D3DX controller; a set that cannot be made is dropped. False when the
    // controller cannot be made or the block is cut off or corrupted (more sets than the stream can
    // hold, more than kMaxStoredTracks tracks, a broken set record).
    bool Read(DataStream& stream);
    // The controller block of this controller: its maxima and priority blend, then every set it holds,
    // written from the registry entries (a set the registry lacks makes the write fail).
    bool Write(DataStream& out) const;
    // Takes the D3DX controller (releasing the old one, and forgetting the outputs registered with it):
    // track 0 plays its first set, if any, at the speed the registry's settings for it give; every other
    // track is disabled.
    void Adopt(ID3DXAnimationController* d3dxController);
    // A clone of the other's controller with the same maxima, sharing its sets and registry.
    bool CloneFrom(const ANController& other);

    // Crossfades from the current set to set over transition seconds (< 0: the set's own), at most
    // over the current set's remaining time. False, changing nothing, while a crossfade runs.
    bool Play(ID3DXAnimationSet* set, float transitionSeconds);
    // The set plays after the current one: pending when nothing is, else queued.
    void Queue(ID3DXAnimationSet* set);
    void PushQueue(ID3DXAnimationSet* set, float transitionSeconds);
    // Moves the controller on by dt: 1 while a crossfade runs or when the pending set was just played,
    // else 0. Every registered output starts from its rest pose.
    int Advance(float dt);
    // Whether the current set ends within dt: always when stopped, never for a looping set with nothing
    // queued. Positions of looping sets are taken within their period.
    bool IsNearEnd(float dt) const;
    // Seconds left of the current set (0 when stopped).
    float RemainingTime() const;
    void SetSpeed(float newSpeed);

    // Registers the targets of the frame named name. rest is the pose every advance starts the matrix
    // from (null: the matrix as it is now). The pose is kept even when the D3DX controller refuses the
    // output, so that no registered frame drifts.
    bool RegisterOutput(const char* name, D3DXMATRIX* matrix, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                        D3DXVECTOR3* translation, const D3DXMATRIX* rest = nullptr);
    // SkinData::BindBones with the registry entry of the current set.
    void BindSkin(SkinData* skin);
    // Every track: enabled or not; with reset, speed 1, weight 1 and position 0.
    void EnableAllTracks(bool enable, bool reset);

private:
    // The current track's position within the current set's period.
    float CurrentPosition() const;
    // The registry entry of a set, or null.
    const ANAnimSet* EntryOf(const ID3DXAnimationSet* set) const;
};
