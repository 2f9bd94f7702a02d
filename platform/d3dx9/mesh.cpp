/*
 * Builds meshes whose geometry lives in two device buffers, while the per-face attribute ids, the
 * attribute table and the vertex layout stay in ordinary memory. Creation checks the sizes, makes
 * the object, then its buffers, and zero-fills them before a caller gets the mesh. Cloning goes
 * through the same creation and then pulls the contents across, so the zero fill also supplies
 * each byte for which the source layout has no data. The layout starts as the one of the FVF and
 * can be reinterpreted later; a clone matches elements against the layout in force at that time.
 */
#include "platform/d3dx9/mesh.h"

#include "platform/d3d9/vertex_declaration.h"
#include "platform/d3dx9/vertex_size.h"
#include "platform/win/com_object.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

using Elements = std::vector<D3DVERTEXELEMENT9>;  // without the end marker

// The system-memory bit wins when both bits of a buffer are set, and with neither the default pool
// is used.
D3DPOOL PoolOf(DWORD options, DWORD systemMemory, DWORD managed)
{
    if (options & systemMemory)
        return D3DPOOL_SYSTEMMEM;
    return options & managed ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
}

// FvfElements ends its list with the end marker, which is dropped here because this code keeps the
// length in the vector; the check keeps pop_back off an empty list.
Elements ElementsOf(DWORD fvf)
{
    Elements elements = tw::d3d9::FvfElements(fvf);
    if (!elements.empty())
        elements.pop_back();
    return elements;
}

// The order of the elements counts, and their Method is not compared. The sizes are tested first
// because std::equal would otherwise read past a shorter second list.
bool SameElements(const Elements& a, const Elements& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.Stream == y.Stream && x.Offset == y.Offset && x.Type == y.Type && x.Usage == y.Usage &&
                      x.UsageIndex == y.UsageIndex;
           });
}

// Copies one vertex element by element: each target element takes the source element of its usage
// and usage index, floats converted by count and missing floats 0, other types only when equal.
void ConvertVertex(const Elements& from, const BYTE* source, const Elements& to, BYTE* target)
{
    for (const D3DVERTEXELEMENT9& t : to) {
        // The match ignores type and offset, so an element may move or change its float count
        // between layouts. A target element without a match is skipped and keeps the bytes already
        // in the target, which ZeroBuffers set to 0.
        auto s = std::find_if(from.begin(), from.end(), [&t](const D3DVERTEXELEMENT9& e) {
            return e.Usage == t.Usage && e.UsageIndex == t.UsageIndex;
        });
        if (s == from.end())
            continue;
        // FLOAT1 to FLOAT4 have the type values 0 to 3, so the smaller type plus one is the number
        // of floats both sides have. From FLOAT3 (2) to FLOAT2 (1) that is 4 * (1 + 1) = 8 bytes,
        // and the third float is dropped; the other way round the same 8 bytes are copied and the
        // third float stays 0.
        const bool floats = s->Type <= D3DDECLTYPE_FLOAT4 && t.Type <= D3DDECLTYPE_FLOAT4;
        if (floats)
            std::memcpy(target + t.Offset, source + s->Offset, 4 * size_t(std::min(s->Type, t.Type) + 1));
        else if (s->Type == t.Type)
            std::memcpy(target + t.Offset, source + s->Offset, tw::d3d9::DeclTypeSize(t.Type));
    }
}

class Mesh final : public tw::host::ComObject<ID3DXMesh> {
public:
    // Creates the buffers; false (the mesh to be released) when the device refuses them.
    static HRESULT Create(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          Mesh** out)
    {
        *out = nullptr;
        const UINT stride = tw::d3d9::FvfVertexSize(fvf);
        const bool wide = options & D3DXMESH_32BIT;
        // Both sizes are computed in 64 bits so that a product too large for the UINT the device
        // takes is seen, not wrapped. For example, 800,000,000 faces with 16-bit indices need
        // 4,800,000,000 bytes, which is above UINT32_MAX and is refused.
        const uint64_t vertexBytes = uint64_t(vertices) * stride;
        const uint64_t indexBytes = uint64_t(faces) * 3 * (wide ? 4 : 2);
        if (!device || faces == 0 || vertices == 0 || stride == 0 || (!wide && vertices > 0xFFFF) ||
            vertexBytes > UINT32_MAX || indexBytes > UINT32_MAX)
            return D3DERR_INVALIDCALL;
        Mesh* mesh;
        // The constructor allocates the element and attribute vectors before its body takes the
        // device reference, so an allocation failure here leaves no reference behind.
        try {
            mesh = new Mesh(faces, vertices, options, fvf, stride, device);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        HRESULT hr = device->CreateVertexBuffer(UINT(vertexBytes), 0, fvf,
                                                PoolOf(options, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED),
                                                &mesh->vertices_, nullptr);
        // Each step runs only if the one before succeeded, so hr holds the first failure for the
        // shared cleanup below.
        if (SUCCEEDED(hr))
            hr = device->CreateIndexBuffer(UINT(indexBytes), 0, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                           PoolOf(options, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED),
                                           &mesh->indices_, nullptr);
        if (SUCCEEDED(hr))
            hr = mesh->ZeroBuffers();
        if (FAILED(hr)) {
            // The destructor copes with buffers that were not created, so one Release cleans up
            // after a failure at any of the three steps.
            mesh->Release();
            return hr;
        }
        *out = mesh;
        return D3D_OK;
    }

    DWORD GetNumFaces() override { return faces_; }
    DWORD GetNumVertices() override { return vertexCount_; }
    DWORD GetFVF() override { return fvf_; }

    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements) override
    {
        if (!elements)
            return D3DERR_INVALIDCALL;
        // This writes one entry more than the layout has elements, since the end marker left out
        // of elements_ is put back.
        std::copy(elements_.begin(), elements_.end(), elements);
        elements[elements_.size()] = D3DDECL_END();
        return D3D_OK;
    }

    DWORD GetNumBytesPerVertex() override { return stride_; }
    DWORD GetOptions() override { return options_; }

    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        if (!device)
            return D3DERR_INVALIDCALL;
        *device = device_;
        device_->AddRef();
        return D3D_OK;
    }

    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) override
    {
        if (!clone)
            return D3DERR_INVALIDCALL;
        *clone = nullptr;
        Mesh* copy;
        // Create leaves copy null when it fails, so there is nothing to release on that path. The
        // face and vertex counts are the same in both meshes, which TakeContents relies on.
        HRESULT hr = Create(faces_, vertexCount_, options, fvf, device ? device : device_, &copy);
        if (FAILED(hr))
            return hr;
        hr = copy->TakeContents(*this);
        if (FAILED(hr)) {
            copy->Release();
            return hr;
        }
        *clone = copy;
        return D3D_OK;
    }

    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) override { return Give(vertices_, buffer); }
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) override { return Give(indices_, buffer); }

    HRESULT LockVertexBuffer(DWORD flags, void** data) override { return vertices_->Lock(0, 0, data, flags); }
    HRESULT UnlockVertexBuffer() override { return vertices_->Unlock(); }
    HRESULT LockIndexBuffer(DWORD flags, void** data) override { return indices_->Lock(0, 0, data, flags); }
    HRESULT UnlockIndexBuffer() override { return indices_->Unlock(); }

    // The value passed in through count is not read, so ranges needs room for the whole table. A
    // caller can ask with null ranges first to learn the size.
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* ranges, DWORD* count) override
    {
        if (!count)
            return D3DERR_INVALIDCALL;
        if (ranges)
            std::copy(table_.begin(), table_.end(), ranges);
        *count = DWORD(table_.size());
        return D3D_OK;
    }

    HRESULT UpdateSemantics(const D3DVERTEXELEMENT9* elements) override
    {
        if (!elements)
            return D3DERR_INVALIDCALL;
        const UINT length = D3DXGetDeclLength(elements);
        // The length is trusted only if the entry it stopped at really is the end marker, whose
        // stream is 0xFF.
        if (elements[length].Stream != 0xFF)
            return D3DERR_INVALIDCALL;
        for (UINT i = 0; i < length; ++i)
            if (elements[i].Stream != 0 || tw::d3d9::DeclTypeSize(elements[i].Type) == 0)
                return D3DERR_INVALIDCALL;
        // The stride was fixed when the buffer was created, so a declaration of any other size
        // would make vertices overlap or drift.
        if (D3DXGetDeclVertexSize(elements, 0) != stride_)
            return D3DERR_INVALIDCALL;
        elements_.assign(elements, elements + length);
        // The FVF is reported again if a later call restores the original layout, which is why the
        // creation FVF is kept apart from the current one.
        fvf_ = SameElements(elements_, ElementsOf(createdFvf_)) ? createdFvf_ : 0;
        return D3D_OK;
    }

    // The flags are ignored and the pointer leads straight into the vector, so writes take effect
    // at once and unlocking has nothing to do. The vector is not resized once a caller has the
    // mesh, so the pointer holds for the mesh's life.
    HRESULT LockAttributeBuffer(DWORD, DWORD** data) override
    {
        if (!data)
            return D3DERR_INVALIDCALL;
        *data = attributes_.data();
        return D3D_OK;
    }

    HRESULT UnlockAttributeBuffer() override { return D3D_OK; }

    HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* ranges, DWORD count) override
    {
        if (count > 0 && !ranges)
            return D3DERR_INVALIDCALL;
        // The sums are taken in 64 bits: a FaceStart of 0xFFFFFFFF with a FaceCount of 2 would
        // wrap to 1 in 32 bits and pass. All ranges are checked before the table is replaced, so a
        // refused call leaves the old one in place.
        for (DWORD i = 0; i < count; ++i)
            if (uint64_t(ranges[i].FaceStart) + ranges[i].FaceCount > faces_ ||
                uint64_t(ranges[i].VertexStart) + ranges[i].VertexCount > vertexCount_)
                return D3DERR_INVALIDCALL;
        try {
            table_.assign(ranges, ranges + count);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return D3D_OK;
    }

private:
    Mesh(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, UINT stride, IDirect3DDevice9* device)
        : faces_(faces), vertexCount_(vertices), options_(options), fvf_(fvf), createdFvf_(fvf), stride_(stride),
          elements_(ElementsOf(fvf)), attributes_(faces, 0), device_(device)
    {
        device_->AddRef();
    }

    ~Mesh() override
    {
        if (vertices_)
            vertices_->Release();
        if (indices_)
            indices_->Release();
        device_->Release();
    }

    // The mesh keeps its own reference and the caller must release the added one.
    template <class Buffer>
    static HRESULT Give(Buffer* held, Buffer** out)
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        *out = held;
        held->AddRef();
        return D3D_OK;
    }

    bool Wide() const { return options_ & D3DXMESH_32BIT; }

    // Clones depend on this fill, since ConvertVertex writes only the bytes it has a source for.
    HRESULT ZeroBuffers()
    {
        void* data;
        HRESULT hr = LockVertexBuffer(0, &data);
        if (FAILED(hr))
            return hr;
        std::memset(data, 0, size_t(vertexCount_) * stride_);
        UnlockVertexBuffer();
        if (FAILED(hr = LockIndexBuffer(0, &data)))
            return hr;
        std::memset(data, 0, size_t(faces_) * 3 * (Wide() ? 4 : 2));
        UnlockIndexBuffer();
        return D3D_OK;
    }

    // The source's vertices converted to this layout, its indices in this width, its attributes and
    // attribute table.
    HRESULT TakeContents(Mesh& source)
    {
        void* from;
        void* to;
        HRESULT hr = source.LockVertexBuffer(D3DLOCK_READONLY, &from);
        if (FAILED(hr))
            return hr;
        // A failure to lock the target is kept in hr while the source is still unlocked below, and
        // only then returned.
        if (SUCCEEDED(hr = LockVertexBuffer(0, &to))) {
            for (DWORD v = 0; v < vertexCount_; ++v)
                ConvertVertex(source.elements_, static_cast<const BYTE*>(from) + size_t(v) * source.stride_,
                              elements_, static_cast<BYTE*>(to) + size_t(v) * stride_);
            UnlockVertexBuffer();
        }
        source.UnlockVertexBuffer();
        if (FAILED(hr) || FAILED(hr = source.LockIndexBuffer(D3DLOCK_READONLY, &from)))
            return hr;
        if (SUCCEEDED(hr = LockIndexBuffer(0, &to))) {
            const size_t count = size_t(faces_) * 3;
            // The loop stops at the first index that does not fit, such as 70000 going into 16
            // bits, but both buffers are still unlocked before the error returns. The caller then
            // releases the half-filled clone.
            for (size_t i = 0; i < count && SUCCEEDED(hr); ++i) {
                const DWORD index = source.Wide() ? static_cast<const DWORD*>(from)[i] : static_cast<const WORD*>(from)[i];
                if (Wide())
                    static_cast<DWORD*>(to)[i] = index;
                else if (index <= 0xFFFF)
                    static_cast<WORD*>(to)[i] = WORD(index);
                else
                    hr = D3DERR_INVALIDCALL;
            }
            UnlockIndexBuffer();
        }
        source.UnlockIndexBuffer();
        if (FAILED(hr))
            return hr;
        attributes_ = source.attributes_;
        table_ = source.table_;
        return D3D_OK;
    }

    DWORD faces_;
    DWORD vertexCount_;
    DWORD options_;
    // The FVF reported to callers, 0 while the layout differs from that of createdFvf_.
    DWORD fvf_;
    DWORD createdFvf_;
    UINT stride_;
    // The current meaning of the vertex bytes; its size in stream 0 must stay equal to stride_.
    Elements elements_;
    std::vector<DWORD> attributes_;
    std::vector<D3DXATTRIBUTERANGE> table_;
    // Holds a reference from construction to destruction.
    IDirect3DDevice9* device_;
    // Both buffers are null only until Create has made them; the lock methods use them without a
    // check.
    IDirect3DVertexBuffer9* vertices_ = nullptr;
    IDirect3DIndexBuffer9* indices_ = nullptr;
};

}  // namespace

HRESULT D3DXCreateMeshFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh)
{
    if (!mesh)
        return D3DERR_INVALIDCALL;
    Mesh* made;
    // Create sets made to null before anything can fail, so the caller's pointer is null on every
    // error.
    const HRESULT hr = Mesh::Create(faces, vertices, options, fvf, device, &made);
    *mesh = made;
    return hr;
}
