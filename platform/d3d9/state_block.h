// State blocks: the states set while recording (without applying them), or every state of a kind;
// Capture refreshes exactly those from the device, Apply sets them on it.
#pragma once

#include "platform/d3d9/device_child.h"
#include "platform/d3d9/device_state.h"

namespace tw::d3d9 {

class Device;

class StateBlock final : public DeviceChild<IDirect3DStateBlock9, Device> {
public:
    // A block to record into (empty mask) or one holding every state of the type.
    StateBlock(Device* device, const DeviceState& current, D3DSTATEBLOCKTYPE type);

    HRESULT GetDevice(IDirect3DDevice9** device) override { return DeviceChild::GetDevice(device); }
    HRESULT Capture() override;
    HRESULT Apply() override;

    DeviceState& Values() { return values_; }
    StateMask& Mask() { return mask_; }
    // Resource slots: the block holds a binding on what it refers to.
    void SetTexture(DWORD stage, Texture* texture);
    void SetStream(UINT stream, const StreamSource& source);
    void SetIndices(IndexBuffer* buffer);
    void SetDeclaration(VertexDeclaration* declaration, DWORD fvf);
    void SetVertexShader(VertexShader* shader);
    void SetPixelShader(PixelShader* shader);

private:
    ~StateBlock() override;
    void OnLastRelease() override;
    void CopyFrom(const DeviceState& current);

    DeviceState values_{};
    StateMask mask_;
};

}  // namespace tw::d3d9
