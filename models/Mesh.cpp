/*
 * Owns a mesh's buffers, materials and textures, draws its subsets, picks them with rays and
 * converts the vertex format. Drawing uses the current device's buffers and goes from draw-order
 * positions through DrawOrderRange to ApplySubsetMaterial and DrawSubsetRange, which take subset
 * indices. Reading on the CPU locks the buffers of device 0 and steps by stride, so fvf, stride
 * and vertexCount must match the master vertices. Each non-null entry in textures stands for one
 * cache reference, counted in CopyFrom and SetMaterialTexture and given back in ReleaseResources
 * or when the slot is replaced.
 */
#include "models/Mesh.h"

#include "core/BoxCorners.h"
#include "core/MatrixHelpers.h"
#include "models/DebugLines.h"
#include "models/FvfLayout.h"
#include "models/VertexDeclInfo.h"
#include "platform/d3dx9/tangent.h"
#include "render/DXDeviceList.h"
#include "render/DeviceTexture.h"
#include "render/TextureCache.h"
#include "render/VertexBufferHelpers.h"

#include <cmath>
#include <cstring>

namespace {

// What a subset whose material index lies outside the materials draws with: white, culled as the
// device culls by default, opaque.
MeshMaterial DefaultMaterial()
{
    // Fields not set here stay 0, alphaFlag among them. cullMode must not be 0, which the drawing
    // and picking methods take as a mark to skip the subset.
    MeshMaterial m = {};
    m.material.Diffuse = {1, 1, 1, 1};
    m.material.Ambient = {1, 1, 1, 1};
    m.cullMode = D3DCULL_CCW;
    m.sourceBlend = D3DBLEND_SRCALPHA;
    m.destBlend = D3DBLEND_INVSRCALPHA;
    return m;
}

const MeshMaterial kDefaultMaterial = DefaultMaterial();

// A read-only lock of a buffer for the length of a scope.
template <typename Buffer>
class ReadLock {
public:
    explicit ReadLock(Buffer* buffer) : buffer_(buffer)
    {
        // Sizes 0, 0 lock the whole buffer. A null buffer or a failed lock leaves data_ null,
        // which callers test and the destructor reads as nothing to unlock.
        if (buffer_ && FAILED(buffer_->Lock(0, 0, &data_, D3DLOCK_READONLY)))
            data_ = nullptr;
    }
    ~ReadLock()
    {
        if (data_)
            buffer_->Unlock();
    }
    // A copy would unlock the same buffer a second time.
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;
    const BYTE* Bytes() const { return static_cast<const BYTE*>(data_); }
    const WORD* Words() const { return static_cast<const WORD*>(data_); }

private:
    Buffer* buffer_;
    void* data_ = nullptr;
};

}  // namespace

// Virtual calls in a constructor do not reach a derived class; naming Mesh::Reset says so.
Mesh::Mesh() { Mesh::Reset(); }

Mesh::~Mesh() { ReleaseResources(); }

// Leaves the counts, fvf and alphaSubsetCount as they were, so after Release(false) they no longer
// describe the emptied arrays; Reset clears them.
void Mesh::ReleaseResources()
{
    vertexBuffers.ReleaseAll();
    indexBuffers.ReleaseAll();
    declarations.ReleaseAll();
    for (DeviceTexture*& texture : textures) {
        if (texture)
            g_TextureCache.Release(texture);
        texture = nullptr;
    }
    textures.clear();
    materials.clear();
    subsets.clear();
    subsetBoxes.clear();
    drawOrder.clear();
    faceAttributes.reset();
    sway.reset();
    partControllerData.reset();
}

void Mesh::Reset()
{
    ReleaseResources();
    fvf = stride = vertexCount = indexCount = 0;
    primitiveType = D3DPT_TRIANGLELIST;
    box.Clear();
    std::memset(storedBytes, 0, sizeof storedBytes);
    storedValue = 0;
    alphaSubsetCount = 0;
    partControllerTag = 0;
}

void Mesh::Release(bool reset)
{
    ReleaseResources();
    if (reset)
        Reset();
}

void Mesh::CopyFrom(const Mesh& other)
{
    // Copying to itself would otherwise release everything before it is read.
    if (&other == this)
        return;
    Release(true);
    SetName(other.name);
    fvf = other.fvf;
    stride = other.stride;
    vertexCount = other.vertexCount;
    indexCount = other.indexCount;
    box = other.box;
    std::memcpy(storedBytes, other.storedBytes, sizeof storedBytes);
    storedValue = other.storedValue;
    primitiveType = other.primitiveType;
    vertexBuffers.CopyAddRef(other.vertexBuffers);
    indexBuffers.CopyAddRef(other.indexBuffers);
    declarations.CopyAddRef(other.declarations);
    materials = other.materials;
    textures = other.textures;
    // The vector copy duplicated plain pointers; without the added count, both meshes would give
    // back the same reference.
    for (DeviceTexture* texture : textures)
        if (texture)
            ++texture->refCount;
    subsets = other.subsets;
    drawOrder = other.drawOrder;
    alphaSubsetCount = other.alphaSubsetCount;
    subsetBoxes = other.subsetBoxes;
    if (other.sway)
        sway = std::make_unique<SwayRecord>(*other.sway);
    if (other.faceAttributes) {
        faceAttributes = std::make_unique<Blob>();
        faceAttributes->Assign(other.faceAttributes->size, other.faceAttributes->data);
    }
    partControllerTag = other.partControllerTag;
    if (other.partControllerData) {
        partControllerData = std::make_unique<Blob>();
        partControllerData->Assign(other.partControllerData->size, other.partControllerData->data);
    }
}

bool Mesh::SetFVF(DWORD newFvf, DWORD usage, D3DPOOL pool)
{
    // Converted first and stored after, so a failure leaves buffer, fvf and stride as they were
    // and still matching.
    IDirect3DVertexBuffer9* converted = CloneVertexBuffer(newFvf, usage, pool);
    if (!converted)
        return false;
    vertexBuffers.SetVertexBuffer(converted);
    fvf = newFvf;
    stride = D3DXGetFVFVertexSize(newFvf);
    return true;
}

IDirect3DVertexBuffer9* Mesh::CloneVertexBuffer(DWORD targetFvf, DWORD usage, D3DPOOL pool) const
{
    return CloneVertexBufferFVF(g_CurrentDevice, vertexBuffers.VertexBuffer(0), targetFvf, usage, pool);
}

void Mesh::SetMaterialTexture(UINT material, DeviceTexture* texture)
{
    if (material >= textures.size())
        return;
    if (textures[material])
        g_TextureCache.Release(textures[material]);
    textures[material] = texture;
    if (texture)
        ++texture->refCount;
}

// The reference points into materials, or to the shared default, so it must not be kept past a
// change to that vector.
const MeshMaterial& Mesh::SubsetMaterial(UINT subset) const
{
    if (subset < subsets.size() && subsets[subset].materialIndex < materials.size())
        return materials[subsets[subset].materialIndex];
    return kDefaultMaterial;
}

UINT Mesh::CountNormalMappedMaterials() const
{
    UINT count = 0;
    const int device = g_CurrentDeviceIndex;
    // Counts slots, so a texture used by two materials counts twice. A negative device index gives
    // 0.
    for (const DeviceTexture* texture : textures)
        if (texture && device >= 0 && device < texture->pairs.count && texture->pairs[uint32_t(device)].companion)
            ++count;
    return count;
}

void Mesh::BindStreamsFVF(IDirect3DVertexBuffer9* buffer, DWORD vertexFvf, UINT vertexStride)
{
    if (!g_CurrentDevice)
        return;
    g_CurrentDevice->SetFVF(vertexFvf);
    g_CurrentDevice->SetStreamSource(0, buffer, 0, vertexStride);
    g_CurrentDevice->SetIndices(indexBuffers.IndexBuffer(g_CurrentDeviceIndex));
}

void Mesh::BindStreamsDecl(IDirect3DVertexBuffer9* buffer, IDirect3DVertexDeclaration9* declaration,
                           UINT vertexStride)
{
    if (!g_CurrentDevice)
        return;
    g_CurrentDevice->SetVertexDeclaration(declaration);
    g_CurrentDevice->SetStreamSource(0, buffer, 0, vertexStride);
    g_CurrentDevice->SetIndices(indexBuffers.IndexBuffer(g_CurrentDeviceIndex));
}

void Mesh::BindStreams()
{
    IDirect3DVertexBuffer9* buffer = vertexBuffers.VertexBuffer(g_CurrentDeviceIndex);
    if (declarations.count > 0)
        BindStreamsDecl(buffer, declarations.Declaration(g_CurrentDeviceIndex), stride);
    else
        BindStreamsFVF(buffer, fvf, stride);
}

UINT Mesh::ApplySubsetMaterial(UINT subset)
{
    const MeshMaterial& m = SubsetMaterial(subset);
    const UINT index = subset < subsets.size() ? subsets[subset].materialIndex : 0;
    if (g_CurrentDevice) {
        g_CurrentDevice->SetRenderState(D3DRS_CULLMODE, m.cullMode);
        g_CurrentDevice->SetMaterial(&m.material);
        // Without a texture, stage 0 is set to null, or the previous subset's texture would stay
        // bound.
        DeviceTexture* texture = index < textures.size() ? textures[index] : nullptr;
        g_CurrentDevice->SetTexture(0, texture ? DeviceTexture::GetTexture(texture) : nullptr);
    }
    return index;
}

void Mesh::ApplySubsetCull(UINT subset)
{
    if (g_CurrentDevice)
        g_CurrentDevice->SetRenderState(D3DRS_CULLMODE, SubsetMaterial(subset).cullMode);
}

void Mesh::DrawSubsetRange(UINT subset)
{
    if (!g_CurrentDevice || subset >= subsets.size() || subsets[subset].triangleCount == 0)
        return;
    const MeshSubset& s = subsets[subset];
    // Base vertex 0: the indices count from the start of the buffer, and minVertex and vertexCount
    // just tell the device which span they touch.
    g_CurrentDevice->DrawIndexedPrimitive(primitiveType, 0, s.minVertex, s.vertexCount, s.firstIndex,
                                          s.triangleCount);
}

// The device is used unchecked, so callers test it first. A drawOrder that is not empty must have
// an entry for each position below last; an empty one means file order.
void Mesh::DrawOrderRange(UINT first, UINT last, bool blend)
{
    for (UINT position = first; position < last; ++position) {
        const UINT subset = drawOrder.empty() ? position : drawOrder[position];
        const MeshMaterial& m = SubsetMaterial(subset);
        // D3DCULL values start at 1, so 0 is free to mark a subset as hidden.
        if (m.cullMode == 0)
            continue;
        if (blend) {
            g_CurrentDevice->SetRenderState(D3DRS_SRCBLEND, m.sourceBlend);
            g_CurrentDevice->SetRenderState(D3DRS_DESTBLEND, m.destBlend);
        }
        ApplySubsetMaterial(subset);
        DrawSubsetRange(subset);
    }
}

void Mesh::Draw(bool bind)
{
    if (subsets.empty())
        return;
    // Streams are bound once here and both passes get false. Opaque subsets go first so that
    // translucent ones blend over them: of 5 subsets with alphaSubsetCount 2, positions 0 to 2 are
    // opaque, 3 and 4 translucent.
    if (bind)
        BindStreams();
    if (alphaSubsetCount < SubsetCount())
        DrawOpaqueSubsets(false);
    if (alphaSubsetCount > 0)
        DrawAlphaSubsets(false);
}

void Mesh::DrawAllSubsets(bool bind)
{
    if (bind)
        BindStreams();
    // Takes no notice of drawOrder or of cullMode 0, so subsets hidden in the other draws are
    // drawn here.
    for (UINT subset = 0; subset < SubsetCount(); ++subset)
        DrawSubsetRange(subset);
}

void Mesh::DrawOpaqueSubsets(bool bind)
{
    if (!g_CurrentDevice)
        return;
    if (bind)
        BindStreams();
    g_CurrentDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // After Release(false) alphaSubsetCount can exceed the subset count; the test keeps the
    // unsigned subtraction from wrapping to a huge position.
    const UINT opaque = alphaSubsetCount < SubsetCount() ? SubsetCount() - alphaSubsetCount : 0;
    DrawOrderRange(0, opaque, false);
}

void Mesh::DrawAlphaSubsets(bool bind)
{
    if (!g_CurrentDevice)
        return;
    if (bind)
        BindStreams();
    g_CurrentDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    const UINT opaque = alphaSubsetCount < SubsetCount() ? SubsetCount() - alphaSubsetCount : 0;
    DrawOrderRange(opaque, SubsetCount(), true);
    // Turned off again so that later draws do not blend by accident; the blend factors stay as the
    // last subset left them.
    g_CurrentDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void Mesh::DrawSubset(UINT position, bool bind)
{
    if (!g_CurrentDevice || position >= SubsetCount())
        return;
    const UINT subset = drawOrder.empty() ? position : drawOrder[position];
    const MeshMaterial& m = SubsetMaterial(subset);
    if (m.cullMode == 0)
        return;
    if (bind)
        BindStreams();
    ApplySubsetMaterial(subset);
    // Blending follows the material's flag here, not the position against alphaSubsetCount as in
    // the two passes.
    if (m.alphaFlag) {
        g_CurrentDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        g_CurrentDevice->SetRenderState(D3DRS_SRCBLEND, m.sourceBlend);
        g_CurrentDevice->SetRenderState(D3DRS_DESTBLEND, m.destBlend);
    }
    DrawSubsetRange(subset);
    g_CurrentDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void Mesh::DrawSubsetBoxes(const D3DXMATRIX& matrix, D3DCOLOR colour)
{
    BoxCorners corners;
    corners.FromAxisBoxTransformed(matrix, box);
    DebugLines::Begin();
    DebugLines::DrawBox(corners.corners, colour);
    DebugLines::End();
}

void Mesh::DrawSubsetBoxesTransformed(const D3DXMATRIX& matrix, D3DCOLOR colour)
{
    DebugLines::Begin();
    for (const AxisBox& subsetBox : subsetBoxes) {
        BoxCorners corners;
        corners.FromAxisBoxTransformed(matrix, subsetBox);
        DebugLines::DrawBox(corners.corners, colour);
    }
    DebugLines::End();
}

void Mesh::DrawAxes(float length)
{
    D3DXVECTOR3 centre;
    box.Centre(centre);
    const D3DXVECTOR3 extent = box.max - box.min;
    const D3DCOLOR colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    DebugLines::Begin();
    for (int axis = 0; axis < 3; ++axis) {
        D3DXVECTOR3 end = centre;
        // Length 0 asks for 0.55 of the extent from the centre, just past the box face at 0.5: a
        // side of 10 gives a line of 5.5.
        end[axis] += length != 0 ? length : 0.55f * extent[axis];
        DebugLines::DrawLine(centre, end, colours[axis]);
    }
    DebugLines::End();
}

void Mesh::DrawNormals(float length, D3DCOLOR colour)
{
    if (!(fvf & D3DFVF_NORMAL))
        return;
    ReadLock<IDirect3DVertexBuffer9> vertices(vertexBuffers.VertexBuffer(0));
    if (!vertices.Bytes())
        return;
    if (length == 0) {
        const D3DXVECTOR3 diagonal = box.max - box.min;
        // A twentieth of the diagonal: a box of 3 by 4 by 0 has diagonal 5 and lines of 0.25.
        length = 0.05f * D3DXVec3Length(&diagonal);
    }
    DebugLines::Begin();
    for (UINT v = 0; v < vertexCount; ++v) {
        const D3DXVECTOR3 from = ReadPosition(vertices.Bytes(), stride, v);
        DebugLines::DrawLine(from, from + ReadNormal(vertices.Bytes(), v) * length, colour);
    }
    DebugLines::End();
}

UINT Mesh::NormalOffset() const
{
    // The FVF check comes first: without a normal there, a declaration is not asked. 0 can mean
    // none because the position takes the start of the vertex.
    if (!(fvf & D3DFVF_NORMAL))
        return 0;
    if (IDirect3DVertexDeclaration9* declaration = declarations.Declaration(0)) {
        VertexDeclInfo info;
        info.InitFromDeclaration(declaration);
        return info.normal ? info.normal->Offset : 0;
    }
    FvfLayout layout;
    layout.FromFVF(fvf);
    return layout.normalOffset;
}

// There is no range check: the callers here keep index below vertexCount. FVF positions sit at
// offset 0, so vertex 3 with stride 32 starts at byte 96.
D3DXVECTOR3 Mesh::ReadPosition(const void* vertices, UINT vertexStride, UINT index)
{
    D3DXVECTOR3 p;
    std::memcpy(&p, static_cast<const BYTE*>(vertices) + size_t(index) * vertexStride, sizeof p);
    return p;
}

D3DXVECTOR3 Mesh::ReadNormal(const void* vertices, UINT index) const
{
    // The master vertices keep the mesh's own FVF whatever layout its instances are drawn with.
    FvfLayout layout;
    layout.FromFVF(fvf);
    // Stays zero for a bad index, which SubsetFacesUp relies on: a zero normal never counts as
    // facing up.
    D3DXVECTOR3 n(0, 0, 0);
    if (vertices && index < vertexCount && layout.normalOffset)
        std::memcpy(&n, static_cast<const BYTE*>(vertices) + size_t(index) * stride + layout.normalOffset, sizeof n);
    return n;
}

bool Mesh::SetVertexDeclaration(const D3DVERTEXELEMENT9* elements)
{
    return SUCCEEDED(declarations.CreateVertexDeclarations(elements)) && declarations.Declaration(0);
}

void Mesh::ComputeSubsetBoxes()
{
    if (subsets.empty() || !vertexBuffers.VertexBuffer(0))
        return;
    if (subsets.size() == 1) {
        subsetBoxes.assign(1, box);
        return;
    }
    ReadLock<IDirect3DVertexBuffer9> vertices(vertexBuffers.VertexBuffer(0));
    ReadLock<IDirect3DIndexBuffer9> indices(indexBuffers.IndexBuffer(0));
    if (!vertices.Bytes() || !indices.Words())
        return;
    std::vector<AxisBox> boxes(subsets.size(), AxisBox{});
    for (size_t s = 0; s < subsets.size(); ++s) {
        const MeshSubset& subset = subsets[s];
        bool first = true;
        // 64-bit arithmetic, so a large firstIndex or triangleCount cannot wrap the end of the
        // loop.
        for (uint64_t i = subset.firstIndex; i < uint64_t(subset.firstIndex) + uint64_t(subset.triangleCount) * 3;
             ++i) {
            if (i >= indexCount || indices.Words()[i] >= vertexCount)
                continue;
            const D3DXVECTOR3 p = ReadPosition(vertices.Bytes(), stride, indices.Words()[i]);
            // The first vertex sets both corners; growing from the starting zero box would pull in
            // the origin, so x values 5 and 8 would give 0 to 8 rather than 5 to 8.
            if (first)
                boxes[s] = {p, p};
            else
                boxes[s].Extend(p, p);
            first = false;
        }
    }
    subsetBoxes = std::move(boxes);
}

bool Mesh::SubsetFacesUp(UINT subset, const D3DXMATRIX& inverseWorld) const
{
    if (subset >= subsets.size() || !(fvf & D3DFVF_NORMAL))
        return true;
    ReadLock<IDirect3DVertexBuffer9> vertices(vertexBuffers.VertexBuffer(0));
    ReadLock<IDirect3DIndexBuffer9> indices(indexBuffers.IndexBuffer(0));
    if (!vertices.Bytes() || !indices.Words())
        return true;
    // The world normal's y is the normal dotted with the inverse's second row.
    const D3DXVECTOR3 up(inverseWorld._21, inverseWorld._22, inverseWorld._23);
    const MeshSubset& s = subsets[subset];
    for (uint64_t i = s.firstIndex; i < uint64_t(s.firstIndex) + uint64_t(s.triangleCount) * 3 && i < indexCount; ++i) {
        const D3DXVECTOR3 n = ReadNormal(vertices.Bytes(), indices.Words()[i]);
        // One vertex facing up is enough. The product is not normalised, since just its sign
        // matters: with the world's y scaled by 2, a normal of (0, 1, 0) gives 0.5.
        if (D3DXVec3Dot(&n, &up) > 0.f)
            return true;
    }
    return false;
}

bool Mesh::PickSubset(const Ray& ray, UINT subset, MeshHit* hit)
{
    if (subset >= subsets.size() || subsets[subset].triangleCount == 0 || SubsetMaterial(subset).cullMode == 0)
        return false;
    // The whole mesh's box rejects rays early, before any lock; subsetBoxes may be empty and is
    // not used.
    if (!ray.HitBox(box, nullptr))
        return false;
    ReadLock<IDirect3DVertexBuffer9> vertices(vertexBuffers.VertexBuffer(0));
    ReadLock<IDirect3DIndexBuffer9> indices(indexBuffers.IndexBuffer(0));
    if (!vertices.Bytes() || !indices.Words())
        return false;
    const MeshSubset& s = subsets[subset];
    const bool oneSided = SubsetMaterial(subset).cullMode == D3DCULL_CCW;
    bool stored = false;
    for (uint32_t t = 0; t < s.triangleCount; ++t) {
        const uint64_t first = uint64_t(s.firstIndex) + uint64_t(t) * 3;
        // Later triangles start further on, so the loop can end. With indexCount 12, first = 9
        // still fits and 12 does not.
        if (first + 3 > indexCount)
            break;
        D3DXVECTOR3 triangle[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            const WORD index = indices.Words()[first + k];
            // One index out of range drops the whole triangle; inside stays false once cleared.
            inside = inside && index < vertexCount;
            if (inside)
                triangle[k] = ReadPosition(vertices.Bytes(), stride, index);
        }
        if (!inside)
            continue;
        // The triangle is tried on a scratch record: a miss may still have filled it.
        MeshHit scratch;
        if (!ray.HitTriangle(triangle, nullptr, oneSided, &scratch))
            continue;
        if (!hit)
            return true;
        // A negative faceIndex marks an empty record, so the caller must set it before the first
        // pick.
        if (hit->faceIndex < 0 || scratch.distance < hit->distance) {
            *hit = scratch;
            // Counted from the start of the index buffer, not of the subset: firstIndex 30 and t =
            // 4 give 14. Set after the copy, which would overwrite it.
            hit->faceIndex = int32_t(s.firstIndex / 3 + t);
            stored = true;
        }
    }
    return stored;
}

bool Mesh::PickSubsets(const Ray& ray, MeshHit* hit)
{
    bool stored = false;
    for (UINT subset = 0; subset < SubsetCount(); ++subset) {
        // The same record goes to each subset, so a later one replaces an earlier hit only with a
        // nearer one.
        if (PickSubset(ray, subset, hit)) {
            if (!hit)
                return true;
            stored = true;
        }
    }
    return stored;
}

ID3DXMesh* Mesh::CreateD3DXMesh(DWORD targetFvf, DWORD options, bool verticesOnly) const
{
    IDirect3DVertexBuffer9* master = vertexBuffers.VertexBuffer(0);
    IDirect3DIndexBuffer9* masterIndices = indexBuffers.IndexBuffer(0);
    if (!g_CurrentDevice || !master || vertexCount == 0 || indexCount < 3)
        return nullptr;
    // When converting, the first mesh is made in the mesh's own FVF, because the raw copy below
    // needs equal layouts; CloneMeshFVF changes the format at the end.
    const bool convert = targetFvf && targetFvf != fvf;
    const DWORD faces = indexCount / 3;
    ID3DXMesh* mesh = nullptr;
    if (FAILED(D3DXCreateMeshFVF(faces, vertexCount, convert ? D3DXMESH_SYSTEMMEM : options, fvf, g_CurrentDevice,
                                 &mesh)))
        return nullptr;
    bool ok = false;
    {
        ReadLock<IDirect3DVertexBuffer9> from(master);
        void* to = nullptr;
        if (from.Bytes() && SUCCEEDED(mesh->LockVertexBuffer(0, &to))) {
            std::memcpy(to, from.Bytes(), size_t(vertexCount) * stride);
            mesh->UnlockVertexBuffer();
            ok = true;
        }
    }
    if (ok && !verticesOnly) {
        ReadLock<IDirect3DIndexBuffer9> from(masterIndices);
        void* to = nullptr;
        ok = from.Words() && SUCCEEDED(mesh->LockIndexBuffer(0, &to));
        if (ok) {
            std::memcpy(to, from.Words(), size_t(faces) * 3 * sizeof(WORD));
            mesh->UnlockIndexBuffer();
        }
        DWORD* attributes = nullptr;
        // Optional: missing or short attributes leave ok alone, and the mesh is still returned.
        if (ok && faceAttributes && faceAttributes->size >= faces * 4 &&
            SUCCEEDED(mesh->LockAttributeBuffer(0, &attributes))) {
            std::memcpy(attributes, faceAttributes->data, size_t(faces) * 4);
            mesh->UnlockAttributeBuffer();
        }
        std::vector<D3DXATTRIBUTERANGE> ranges;
        // Face starts are in triangles, so firstIndex 36 becomes 12; the attribute id is the
        // subset's index, as in faceAttributes.
        for (UINT s = 0; s < SubsetCount(); ++s)
            ranges.push_back({s, subsets[s].firstIndex / 3, subsets[s].triangleCount, subsets[s].minVertex,
                              subsets[s].vertexCount});
        ok = ok && (ranges.empty() || SUCCEEDED(mesh->SetAttributeTable(ranges.data(), DWORD(ranges.size()))));
    }
    if (ok && convert) {
        ID3DXMesh* clone = nullptr;
        ok = SUCCEEDED(mesh->CloneMeshFVF(options, targetFvf, g_CurrentDevice, &clone));
        // The first mesh is given up whether or not the clone worked; mesh becomes null on failure
        // so the cleanup below does not release it twice.
        mesh->Release();
        mesh = ok ? clone : nullptr;
    }
    if (!ok && mesh) {
        mesh->Release();
        mesh = nullptr;
    }
    return mesh;
}

bool Mesh::ConvertWithTangents(DWORD targetFvf, const D3DVERTEXELEMENT9* elements)
{
    if (targetFvf == fvf)
        return true;
    ID3DXMesh* mesh = CreateD3DXMesh(targetFvf, D3DXMESH_SYSTEMMEM, false);
    if (!mesh)
        return false;
    IDirect3DVertexBuffer9* converted = nullptr;
    // UpdateSemantics comes first because an FVF cannot name tangents or binormals, and
    // D3DXComputeTangent looks them up by semantic. GetVertexBuffer adds a reference, so the
    // buffer outlives the mesh released next.
    const bool ok = (!elements || SUCCEEDED(mesh->UpdateSemantics(elements))) &&
                    SUCCEEDED(D3DXComputeTangent(mesh, 0, 0, 0, TRUE, nullptr)) &&
                    SUCCEEDED(mesh->GetVertexBuffer(&converted));
    mesh->Release();
    if (!ok)
        return false;
    vertexBuffers.SetVertexBuffer(converted);
    fvf = targetFvf;
    stride = D3DXGetFVFVertexSize(targetFvf);
    if (elements)
        SetVertexDeclaration(elements);
    return true;
}
