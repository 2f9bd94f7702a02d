/*
 * Keeps each vertex or index buffer twice, as bytes in memory and as a GL buffer. Lock hands out a
 * pointer into the memory copy without touching GL, and Unlock uploads what may have changed.
 * VertexBuffer and IndexBuffer wrap a BufferStore with their format data, and their Create
 * functions turn a failed GL allocation into an error code. Each wrapper notes itself with the
 * device when constructed and takes that back in OnLastRelease.
 */
#include "platform/d3d9/buffer.h"

#include "platform/d3d9/device.h"
#include "platform/d3d9/layer_profile.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace tw::d3d9 {

// The memory copy starts zeroed, and so does the GL buffer, which is filled from it.
BufferStore::BufferStore(Device* device, UINT size, DWORD usage, D3DPOOL pool)
    : device_(device), bytes_(size, 0), usage_(usage), pool_(pool)
{
    device_->MakeCurrent();
    glGenBuffers(1, &name_);
    // Index buffers go through the array target so that no vertex array's element binding changes.
    device_->Gl().BindArrayBuffer(name_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size), bytes_.data(),
                 (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    // A failed allocation leaves name_ at 0, on which Unlock and the destructor skip their GL
    // work.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &name_);
        name_ = 0;
    }
}

BufferStore::~BufferStore()
{
    if (name_) {
        device_->MakeCurrent();
        // Done before deletion, because GL may give the same name to a later buffer and a
        // remembered binding would then be mistaken for it.
        device_->Gl().ForgetBuffer(name_);
        glDeleteBuffers(1, &name_);
    }
}

// One lock at a time; a second is refused until Unlock. The pointer stays usable because bytes_ is
// not resized here.
HRESULT BufferStore::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    const LayerCall call;
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    if (locked_ || offset > bytes_.size())
        return D3DERR_INVALIDCALL;
    // Offset 0 with size 0 means the whole buffer. Size 0 at another offset stays an empty lock,
    // for which Unlock uploads nothing.
    if (offset == 0 && size == 0)
        size = UINT(bytes_.size());
    // Subtracting cannot wrap, since offset was checked above, whereas offset + size could. In a
    // 100-byte buffer, offset 60 allows 40 bytes but not 41.
    if (size > bytes_.size() - offset)
        return D3DERR_INVALIDCALL;
    locked_ = true;
    lockFlags_ = flags;
    lockOffset_ = offset;
    lockSize_ = size;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT BufferStore::Unlock()
{
    const LayerCall call;
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    // The lock ends in any case; changes made under a read-only lock stay in memory and are not
    // uploaded by this call.
    if ((lockFlags_ & D3DLOCK_READONLY) || lockSize_ == 0 || !name_)
        return D3D_OK;
    device_->MakeCurrent();
    device_->Gl().BindArrayBuffer(name_);
    if (lockFlags_ & D3DLOCK_DISCARD) {
        // A fresh GL store: draws still reading the old contents keep them.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes_.size()), nullptr, GL_DYNAMIC_DRAW);
        // The whole buffer is sent, not just the locked range, because the new store starts with
        // undefined contents.
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes_.size()), bytes_.data());
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, lockOffset_, lockSize_, bytes_.data() + lockOffset_);
    }
    return D3D_OK;
}

VertexBuffer::VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : DeviceChild(device), store_(device, length, usage, pool), fvf_(fvf)
{
    // Counted even if the store failed to allocate; the matching -1 is in OnLastRelease.
    device_->NoteResource(pool, +1);
}

void VertexBuffer::OnLastRelease() { device_->NoteResource(store_.Pool(), -1); }

HRESULT VertexBuffer::Create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Refused before anything is allocated, with the out pointer already cleared.
    if (length == 0 || pool == D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    VertexBuffer* buffer = new VertexBuffer(device, length, usage, fvf, pool);
    if (!buffer->store_.Valid()) {
        // A half-made buffer is given up through Release, as any holder would do, and the caller
        // keeps a null pointer.
        buffer->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = buffer;
    return D3D_OK;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_VERTEXDATA;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = store_.Usage();
    desc->Pool = store_.Pool();
    desc->Size = store_.Size();
    // The vertex format is only stored and reported here; it does not affect how the bytes are
    // kept.
    desc->FVF = fvf_;
    return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : DeviceChild(device), store_(device, length, usage, pool), format_(format)
{
    // The same pairing as for vertex buffers: +1 here, -1 in OnLastRelease.
    device_->NoteResource(pool, +1);
}

void IndexBuffer::OnLastRelease() { device_->NoteResource(store_.Pool(), -1); }

HRESULT IndexBuffer::Create(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // An index buffer must also state its index width, and only 16 and 32 bits exist.
    if (length == 0 || pool == D3DPOOL_SCRATCH || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    IndexBuffer* buffer = new IndexBuffer(device, length, usage, format, pool);
    if (!buffer->store_.Valid()) {
        buffer->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = buffer;
    return D3D_OK;
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    // Reports the real index format, where a vertex buffer gives the fixed D3DFMT_VERTEXDATA.
    desc->Format = format_;
    desc->Type = D3DRTYPE_INDEXBUFFER;
    desc->Usage = store_.Usage();
    desc->Pool = store_.Pool();
    desc->Size = store_.Size();
    return D3D_OK;
}

}  // namespace tw::d3d9
