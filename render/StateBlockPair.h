// A recorded render-state block per device (wanted) plus a block over the same states that saves
// them before each use and restores them after it (saved).
#pragma once

#include "core/DynArray.h"
#include "platform/d3d9/d3d9.h"

class StateBlockPair {
public:
    StateBlockPair() = default;
    StateBlockPair(const StateBlockPair&) = delete;
    StateBlockPair& operator=(const StateBlockPair&) = delete;
    ~StateBlockPair();

    // The callback sets the wanted states on the device of the index given; nothing without a
    // callback or a device.
    void Record(void (*callback)(int device));
    void BeginRecording();
    // On the current device: saves the states, then applies the wanted ones.
    void Begin();
    // On the current device: restores the saved states.
    void End();
    // On the current device: applies the wanted states, saving nothing.
    void Apply();
    // Releases every block; the arrays keep their size for the next Record.
    void Release();

    DynArray<IDirect3DStateBlock9*> blocks[2];  // 0 saved, 1 wanted
};
