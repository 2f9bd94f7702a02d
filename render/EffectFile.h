// One effect file loaded once per device, with per-device tables of parameter and technique handles
// addressed by slot, so that drawing code never looks anything up by name.
#pragma once

#include "core/DynArray.h"
#include "core/NamedObject.h"
#include "platform/d3dx9/d3dx9.h"

class EffectFile : public NamedObject {
public:
    EffectFile() { effects.growStep = 1; }
    ~EffectFile() override;

    // False when the file does not exist; true when device 0 has an effect.
    bool LoadFromFile(const char* path);
    void AttachEffect(ID3DXEffect* effect);
    void AllocateSlots(int count);
    void SetParameterHandle(int slot, const char* name, D3DXHANDLE parent);
    void SetTechniqueHandle(int slot, const char* name);
    // allDevices false: a temporary switch on the current device. Switching back to the selected slot
    // returns to the technique that was current before the switch, even where the slot's handle is
    // null (the effect lacks that technique).
    void SelectTechnique(int slot, bool allDevices);
    void OnLostDevice();
    void OnResetDevice();
    void Release();

    // What drawing code reads: the current device's effect and its handle of a slot, null when the
    // file did not load there or the slot is unbound, so that such a draw does nothing.
    ID3DXEffect* CurrentEffect() const;
    D3DXHANDLE Handle(int slot) const;

    int selectedTechnique = 0;
    DynArray<D3DXHANDLE>* handleTables = nullptr;  // one per device
    int handleTableCount = 0;
    DynArray<ID3DXEffect*> effects;  // one per device, null where creation failed

private:
    DynArray<D3DXHANDLE> restoreTechniques_;  // per device: current before a temporary switch
};
