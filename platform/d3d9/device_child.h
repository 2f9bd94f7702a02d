// A resource holds a reference on its device while the caller holds it; the device also binds the
// resources it draws with, which keeps them alive (but not counted) after the caller's last Release,
// as Direct3D does.
#pragma once

#include "platform/d3d9/interfaces.h"

namespace tw::d3d9 {

// A child of a device: counts its public references and the device's bindings separately.
template <class Interface, class DeviceType>
class DeviceChild : public Interface {
public:
    // An internal object (holdsDevice false) is owned by the device itself and never counts on it.
    explicit DeviceChild(DeviceType* device, bool holdsDevice = true)
        : device_(device), counted_(device), holdsDevice_(holdsDevice)
    {
        if (holdsDevice_)
            counted_->AddRef();
    }

    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override
    {
        if (refs_++ == 0 && holdsDevice_)
            counted_->AddRef();
        return refs_;
    }
    ULONG Release() override
    {
        if (refs_ == 0)
            return 0;
        ULONG left = --refs_;
        if (left == 0) {
            IDirect3DDevice9* device = counted_;
            OnLastRelease();
            bool holdsDevice = holdsDevice_;
            if (binds_ == 0)
                delete this;
            if (holdsDevice)
                device->Release();
        }
        return left;
    }
    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        if (!device)
            return D3DERR_INVALIDCALL;
        counted_->AddRef();
        *device = counted_;
        return D3D_OK;
    }

    void Bind() { ++binds_; }
    void Unbind()
    {
        if (--binds_ == 0 && refs_ == 0)
            delete this;
    }
    DeviceType* Owner() const { return device_; }
    bool Alive() const { return refs_ > 0; }

protected:
    virtual ~DeviceChild() = default;
    // The caller has let go (the device may still draw with it).
    virtual void OnLastRelease() {}

    DeviceType* device_;
    IDirect3DDevice9* counted_;  // the same device, reachable while DeviceType is incomplete
    bool holdsDevice_;
    ULONG refs_ = 1;
    ULONG binds_ = 0;
};

}  // namespace tw::d3d9

namespace tw::d3d9 {

// Moves a binding from the slot's old object to the new one.
template <class T>
void Rebind(T*& slot, T* value)
{
    if (slot == value)
        return;
    if (value)
        value->Bind();
    T* old = slot;
    slot = value;
    if (old)
        old->Unbind();
}

}  // namespace tw::d3d9
