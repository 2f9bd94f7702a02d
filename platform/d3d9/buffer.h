// Vertex and index buffers: a copy in memory that Lock hands out, and a GL buffer that Unlock
// brings up to date with the locked range. A system-memory buffer is often only read on the
// processor (a mesh's master copy): its GL buffer is made when a draw first reads it.
#pragma once

#include "platform/d3d9/device_child.h"

#include <vector>

namespace tw::d3d9 {

class Device;

// The memory and GL halves shared by both kinds of buffer.
class BufferStore {
public:
    BufferStore(Device* device, UINT size, DWORD usage, D3DPOOL pool);
    ~BufferStore();

    // False once the GL buffer could not be made.
    bool Valid() const { return !failed_; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();

    UINT Size() const { return UINT(bytes_.size()); }
    DWORD Usage() const { return usage_; }
    D3DPOOL Pool() const { return pool_; }
    // The GL buffer, made from the copy in memory if it does not exist yet; 0 when it cannot be.
    uint32_t GlName() const;
    const uint8_t* Bytes() const { return bytes_.data(); }

private:
    Device* device_;
    std::vector<uint8_t> bytes_;
    DWORD usage_;
    D3DPOOL pool_;
    void MakeGlBuffer() const;

    mutable uint32_t name_ = 0;
    mutable bool failed_ = false;
    bool locked_ = false;
    DWORD lockFlags_ = 0;
    UINT lockOffset_ = 0, lockSize_ = 0;
};

class VertexBuffer final : public DeviceChild<IDirect3DVertexBuffer9, Device> {
public:
    static HRESULT Create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                          IDirect3DVertexBuffer9** buffer);

    HRESULT GetDevice(IDirect3DDevice9** device) override { return DeviceChild::GetDevice(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override { return store_.Lock(offset, size, data, flags); }
    HRESULT Unlock() override { return store_.Unlock(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    const BufferStore& Store() const { return store_; }

private:
    VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    ~VertexBuffer() override = default;
    void OnLastRelease() override;

    BufferStore store_;
    DWORD fvf_;
};

class IndexBuffer final : public DeviceChild<IDirect3DIndexBuffer9, Device> {
public:
    static HRESULT Create(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DIndexBuffer9** buffer);

    HRESULT GetDevice(IDirect3DDevice9** device) override { return DeviceChild::GetDevice(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override { return store_.Lock(offset, size, data, flags); }
    HRESULT Unlock() override { return store_.Unlock(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    const BufferStore& Store() const { return store_; }
    UINT IndexSize() const { return format_ == D3DFMT_INDEX32 ? 4 : 2; }

private:
    IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~IndexBuffer() override = default;
    void OnLastRelease() override;

    BufferStore store_;
    D3DFORMAT format_;
};

inline VertexBuffer* AsVertexBuffer(IDirect3DVertexBuffer9* buffer) { return static_cast<VertexBuffer*>(buffer); }
inline IndexBuffer* AsIndexBuffer(IDirect3DIndexBuffer9* buffer) { return static_cast<IndexBuffer*>(buffer); }

}  // namespace tw::d3d9
