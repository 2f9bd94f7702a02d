// One Direct3D object per device: element 0 lives on the main device and is the master, the others
// are copies on the extra devices. The array owns one reference per element.
#pragma once

#include "core/DynArray.h"
#include "platform/d3d9/d3d9.h"

class DXPerDeviceArray : public DynArray<IUnknown*> {
public:
    ~DXPerDeviceArray() override { ReleaseAll(); }

    // Takes over the caller's reference as element 0 and makes a copy on every other device.
    void SetVertexBuffer(IDirect3DVertexBuffer9* buffer);
    void SetIndexBuffer(IDirect3DIndexBuffer9* buffer);
    // Element 0 locked whole; null when there is none or the lock fails.
    void* LockVertexBuffer(DWORD flags);
    void UnlockVertexBuffer(bool replicate);
    void UnlockIndexBuffer(bool replicate);
    // Copies element 0 to the other devices, making new copies when asked (or when one is missing).
    void ReplicateVertexBuffer(bool recreate);
    void ReplicateIndexBuffer(bool recreate);
    // One declaration per device.
    HRESULT CreateVertexDeclarations(const D3DVERTEXELEMENT9* elements);

    IDirect3DVertexBuffer9* VertexBuffer(int device) const;
    IDirect3DIndexBuffer9* IndexBuffer(int device) const;
    IDirect3DVertexDeclaration9* Declaration(int device) const;

private:
    void SizeToDevices();
};
