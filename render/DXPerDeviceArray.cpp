/*
 * Keeps the same Direct3D object on each device of the list, indexed by device number. A setter
 * empties and resizes the array, puts the caller's object at index 0 and clones it onto the extra
 * devices; a later lock, write and unlock changes only the master until it is copied out again.
 * Creation goes through the global current device, so the code here switches it per element and
 * then goes back to device 0.
 */
#include "render/DXPerDeviceArray.h"

#include "render/DXDeviceList.h"
#include "render/VertexBufferHelpers.h"

namespace {

// Runs f(device index) for the extra devices, each current in turn, and makes device 0 current again.
template <class F>
void ForExtraDevices(F f)
{
    const int devices = g_DeviceList.DeviceCount();
    // With a single device the current device is left untouched.
    if (devices <= 1)
        return;
    for (int i = 1; i < devices; ++i) {
        g_DeviceList.MakeCurrent(i);
        f(i);
    }
    g_DeviceList.MakeCurrent(0);
}

}  // namespace

void DXPerDeviceArray::SizeToDevices()
{
    // The old references go first; the null elements then tell a missing copy from a made one.
    ReleaseAll();
    const int devices = g_DeviceList.DeviceCount();
    for (int i = 0; i < devices; ++i)
        Add(nullptr);
}

IDirect3DVertexBuffer9* DXPerDeviceArray::VertexBuffer(int device) const
{
    // The cast is unchecked, so ask only for the kind of object the array was filled with.
    return device >= 0 && device < count ? static_cast<IDirect3DVertexBuffer9*>(items[device]) : nullptr;
}

IDirect3DIndexBuffer9* DXPerDeviceArray::IndexBuffer(int device) const
{
    return device >= 0 && device < count ? static_cast<IDirect3DIndexBuffer9*>(items[device]) : nullptr;
}

IDirect3DVertexDeclaration9* DXPerDeviceArray::Declaration(int device) const
{
    return device >= 0 && device < count ? static_cast<IDirect3DVertexDeclaration9*>(items[device]) : nullptr;
}

void DXPerDeviceArray::SetVertexBuffer(IDirect3DVertexBuffer9* buffer)
{
    SizeToDevices();
    if (count == 0)
        return;
    // No AddRef here: the caller's reference becomes the array's.
    items[0] = buffer;
    ReplicateVertexBuffer(true);
}

void DXPerDeviceArray::SetIndexBuffer(IDirect3DIndexBuffer9* buffer)
{
    SizeToDevices();
    if (count == 0)
        return;
    items[0] = buffer;
    ReplicateIndexBuffer(true);
}

void* DXPerDeviceArray::LockVertexBuffer(DWORD flags)
{
    void* data = nullptr;
    IDirect3DVertexBuffer9* master = VertexBuffer(0);
    if (!master || FAILED(master->Lock(0, 0, &data, flags)))
        return nullptr;
    return data;
}

void DXPerDeviceArray::UnlockVertexBuffer(bool replicate)
{
    if (IDirect3DVertexBuffer9* master = VertexBuffer(0)) {
        master->Unlock();
        // Without replicate the extra devices keep their old contents until a later
        // ReplicateVertexBuffer.
        if (replicate)
            ReplicateVertexBuffer(false);
    }
}

void DXPerDeviceArray::UnlockIndexBuffer(bool replicate)
{
    if (IDirect3DIndexBuffer9* master = IndexBuffer(0)) {
        master->Unlock();
        if (replicate)
            ReplicateIndexBuffer(false);
    }
}

void DXPerDeviceArray::ReplicateVertexBuffer(bool recreate)
{
    IDirect3DVertexBuffer9* master = VertexBuffer(0);
    if (!master)
        return;
    ForExtraDevices([&](int i) {
        // The device list may have grown since the array was sized: with count 2 and 3 devices,
        // device 2 is skipped.
        if (i >= count)
            return;
        if (recreate || !items[i]) {
            if (items[i])
                items[i]->Release();
            // g_CurrentDevice is device i here, since ForExtraDevices made it current before the
            // call.
            items[i] = CloneVertexBufferFVF(g_CurrentDevice, master, 0, DWORD(-1), D3DPOOL_MANAGED);
        } else {
            CopyVertexBufferData(VertexBuffer(i), master);
        }
    });
}

void DXPerDeviceArray::ReplicateIndexBuffer(bool recreate)
{
    IDirect3DIndexBuffer9* master = IndexBuffer(0);
    if (!master)
        return;
    ForExtraDevices([&](int i) {
        if (i >= count)
            return;
        if (recreate || !items[i]) {
            if (items[i])
                items[i]->Release();
            items[i] = CloneIndexBuffer(g_CurrentDevice, master, DWORD(-1), D3DPOOL_MANAGED);
        } else {
            CopyIndexBufferData(IndexBuffer(i), master);
        }
    });
}

HRESULT DXPerDeviceArray::CreateVertexDeclarations(const D3DVERTEXELEMENT9* elements)
{
    SizeToDevices();
    HRESULT result = D3D_OK;
    const int devices = count;
    for (int i = 0; i < devices; ++i) {
        g_DeviceList.MakeCurrent(i);
        IDirect3DVertexDeclaration9* declaration = nullptr;
        HRESULT hr = g_CurrentDevice ? g_CurrentDevice->CreateVertexDeclaration(elements, &declaration)
                                     : D3DERR_INVALIDCALL;
        // Only device 0 decides the result: if device 1 alone fails, its element stays null and
        // D3D_OK is returned.
        if (FAILED(hr) && i == 0)
            result = hr;
        items[i] = declaration;
    }
    g_DeviceList.MakeCurrent(0);
    return result;
}
