/*
 * Turns the "m8" entry of a model archive into a tree of MeshFrame nodes and keeps the finished
 * model in a list searched by name. A load asks the cache first, then takes the entry's bytes from
 * the archive, reads the nodes recursively and finalises the root; a model that fails on the way
 * is never listed. The blocks of a node come in a fixed order, because later ones are measured or
 * checked against counts set by earlier ones. g_ModelArchive is state shared with the texture
 * loader and is set for the length of one load.
 */
#include "models/MeshCache.h"

#include "core/Blob.h"
#include "core/DataStream.h"
#include "core/PackFile.h"
#include "core/PathString.h"
#include "models/ANController.h"
#include "models/ANKeyTrack.h"
#include "models/ANTiming.h"
#include "models/BlockReader.h"
#include "models/MeshFrame.h"
#include "models/ModelFlags.h"
#include "models/PointSetList.h"
#include "models/SkinData.h"
#include "render/DXDeviceList.h"
#include "core/GlobalOrder.h"

#include <cstring>
#include <memory>
#include <new>

MeshCache g_MeshCache TW_GLOBAL_MODELS;
PackFile* g_ModelArchive = nullptr;

namespace {

// g_ModelArchive for the length of one load.
class ModelArchiveScope {
public:
    explicit ModelArchiveScope(PackFile* archive) { g_ModelArchive = archive; }
    // The pointer goes back to null and not to its earlier value, so one load must not run inside
    // another.
    ~ModelArchiveScope() { g_ModelArchive = nullptr; }
    ModelArchiveScope(const ModelArchiveScope&) = delete;
    ModelArchiveScope& operator=(const ModelArchiveScope&) = delete;
};

// Reads size bytes into a new buffer of the current device and hands it over; null when the bytes
// are not there or the buffer cannot be made.
template <typename Buffer, typename Create>
Buffer* ReadBuffer(BlockReader& in, uint64_t size, Create create)
{
    Buffer* buffer = nullptr;
    // The size is tested against the entry before it is narrowed to UINT and before the device is
    // asked for memory.
    if (!in.Fits(size, 1) || !g_CurrentDevice || FAILED(create(UINT(size), &buffer)) || !buffer)
        return nullptr;
    void* data = nullptr;
    // Offset and length 0 lock the whole buffer. data stays null when the lock fails, which is how
    // the cleanup knows whether there is anything to unlock.
    if (FAILED(buffer->Lock(0, 0, &data, 0)) || !in.Bytes(data, size)) {
        if (data)
            buffer->Unlock();
        buffer->Release();
        return nullptr;
    }
    buffer->Unlock();
    return buffer;
}

// Sets vertexCount and indexCount, which the checks on subsets and point sets rely on.
bool ReadGeometry(BlockReader& in, Mesh& mesh, const MeshCache& cache)
{
    DWORD fvf = 0, vertices = 0, indices = 0;
    if (!in.Value(fvf) || !in.Value(vertices) || !in.Value(indices))
        return false;
    const UINT stride = D3DXGetFVFVertexSize(fvf);
    if (stride == 0 || vertices == 0 || indices == 0)
        return in.Fail();
    // The size is computed in 64 bits so that it cannot wrap: 0x10000000 vertices of 32 bytes need
    // 0x200000000 bytes, which 32 bits would turn into 0.
    IDirect3DVertexBuffer9* vertexBuffer =
        ReadBuffer<IDirect3DVertexBuffer9>(in, uint64_t(vertices) * stride, [&](UINT length, auto** out) {
            return g_CurrentDevice->CreateVertexBuffer(length, cache.vertexUsage, fvf, cache.vertexPool, out, nullptr);
        });
    if (!vertexBuffer)
        return in.Fail();
    // Given to the mesh before the index buffer is read, so that a failure further on leaves the
    // vertex buffer with an owner.
    mesh.vertexBuffers.SetVertexBuffer(vertexBuffer);
    IDirect3DIndexBuffer9* indexBuffer =
        ReadBuffer<IDirect3DIndexBuffer9>(in, uint64_t(indices) * 2, [&](UINT length, auto** out) {
            return g_CurrentDevice->CreateIndexBuffer(length, cache.indexUsage, D3DFMT_INDEX16, cache.indexPool, out,
                                                      nullptr);
        });
    if (!indexBuffer)
        return in.Fail();
    // Every index must name a vertex of the buffer, or draws and picks would read past it.
    void* data = nullptr;
    // A failed lock counts as a broken block, since the indices could not be checked. With 100
    // vertices an index of 99 passes and one of 100 ends the loop.
    bool inside = SUCCEEDED(indexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY));
    for (DWORD i = 0; inside && i < indices; ++i)
        inside = static_cast<const WORD*>(data)[i] < vertices;
    if (data)
        indexBuffer->Unlock();
    // The mesh gets the buffer even when an index is out of range; the false returned below makes
    // the caller drop the whole tree.
    mesh.indexBuffers.SetIndexBuffer(indexBuffer);
    mesh.fvf = fvf;
    mesh.stride = stride;
    mesh.vertexCount = vertices;
    mesh.indexCount = indices;
    return inside || in.Fail();
}

bool ReadSubsets(BlockReader& in, Mesh& mesh)
{
    uint32_t count = 0;
    if (!in.Value(count) || !in.Fits(count, sizeof(MeshSubset)))
        return false;
    mesh.subsets.resize(count);
    if (!in.Bytes(mesh.subsets.data(), uint64_t(count) * sizeof(MeshSubset)))
        return false;
    // The sums are made in 64 bits so that large fields cannot wrap past the test. A subset with
    // firstIndex 30 and 10 triangles ends at 30 + 30 = 60, so the mesh must hold at least 60
    // indices.
    for (const MeshSubset& s : mesh.subsets) {
        if (uint64_t(s.firstIndex) + uint64_t(s.triangleCount) * 3 > mesh.indexCount ||
            uint64_t(s.minVertex) + s.vertexCount > mesh.vertexCount)
            return in.Fail();
    }
    // A null block is accepted and leaves the mesh without face attributes. Otherwise it must hold
    // four bytes per triangle: 36 indices make 12 triangles and so 48 bytes.
    std::unique_ptr<Blob> attributes(in.Stream().ReadPackedBlock());
    if (attributes) {
        if (uint64_t(attributes->size) != uint64_t(mesh.indexCount / 3) * 4)
            return in.Fail();
        mesh.faceAttributes = std::move(attributes);
    }
    return true;
}

bool ReadMaterials(BlockReader& in, MeshFrame& frame)
{
    uint32_t count = 0;
    if (!in.Value(count) || !in.Fits(count, sizeof(MeshMaterial)))
        return false;
    frame.materials.resize(count);
    frame.textures.assign(count, nullptr);
    if (!in.Bytes(frame.materials.data(), uint64_t(count) * sizeof(MeshMaterial)))
        return false;
    for (uint32_t m = 0; m < count; ++m) {
        MeshMaterial& material = frame.materials[m];
        // A transparent material gets source-alpha blending whatever blend values the entry
        // stored. The field itself is kept, since LoadMaterialTexture passes it on as the colour
        // key.
        if (material.transparent) {
            material.alphaFlag = 1;
            material.sourceBlend = D3DBLEND_SRCALPHA;
            material.destBlend = D3DBLEND_INVSRCALPHA;
        }
        char texture[256];
        if (!in.ShortText(texture, sizeof texture))
            return false;
        // The result is not looked at: a texture that cannot be loaded does not fail the model. A
        // name containing "0000-" also replaces the frame name read at the start of the node.
        if (texture[0])
            frame.LoadMaterialTexture(m, texture);
    }
    return true;
}

// The caller gives the count, because these arrays hold one element per subset and store no count
// of their own.
template <typename T>
bool ReadArrayOf(BlockReader& in, std::vector<T>& array, size_t count)
{
    if (!in.Fits(count, sizeof(T)))
        return false;
    array.resize(count);
    return in.Bytes(array.data(), uint64_t(count) * sizeof(T));
}

bool ReadSway(BlockReader& in, Mesh& mesh)
{
    uint32_t length = 0;
    if (!in.Value(length) || !in.Fits(length, 1))
        return false;
    if (length == 0)
        return true;
    // The first 64 bytes fill the record; the rest, if any, are passed over.
    auto sway = std::make_unique<SwayRecord>();
    // With a length of 80, 64 bytes are kept and 16 skipped, which leaves the stream at the next
    // block. With a length of 40, the fields past byte 40 stay as the new record had them.
    const uint32_t kept = length < sizeof(SwayRecord) ? length : uint32_t(sizeof(SwayRecord));
    if (!in.Bytes(sway.get(), kept))
        return false;
    in.Stream().Seek(long(length - kept), 1);
    mesh.sway = std::move(sway);
    return true;
}

// The block is kept as raw bytes beside its tag, both stored after the read has succeeded.
bool ReadPartControllers(BlockReader& in, Mesh& mesh)
{
    uint32_t tag = 0, length = 0;
    if (!in.Value(tag) || !in.Value(length) || !in.Fits(length, 1))
        return false;
    auto data = std::make_unique<Blob>();
    if (!data->Assign(length, nullptr) || !in.Bytes(data->data, length))
        return in.Fail();
    mesh.partControllerTag = tag;
    mesh.partControllerData = std::move(data);
    return true;
}

// A block read by its own class: the object is made, read and handed to the frame.
template <typename T, typename Take>
bool ReadObject(DataStream& stream, Take take)
{
    // take runs after a successful read, so the frame never holds a half-read object.
    auto object = std::make_unique<T>();
    if (!object->Read(stream))
        return false;
    take(std::move(object));
    return true;
}

}  // namespace

MeshFrame* MeshCache::Find(const char* text) const
{
    if (!text)
        return nullptr;
    // The whole text is tried first, so a model cached under its full path wins over one cached
    // under the file name. For "units\tank" the second search is for "tank".
    if (NamedObject* found = FindByName(text))
        return static_cast<MeshFrame*>(found);
    if (!std::strchr(text, '\\'))
        return nullptr;
    PathString path;
    path.Set(text);
    return static_cast<MeshFrame*>(FindByName(path.FileName()));
}

MeshFrame* MeshCache::LoadFromFile(const char* path, int mode, const void* data)
{
    if (MeshFrame* cached = Find(path))
        return cached;
    // The archive is local and gone on return, so the textures a model takes from it must be
    // loaded while LoadFromArchive runs.
    PackFile archive;
    if (!archive.Open(path, mode, data, true))
        return nullptr;
    return LoadFromArchive(path, &archive);
}

MeshFrame* MeshCache::LoadFromArchive(const char* text, PackFile* archive)
{
    // Asked again here for callers that come with an archive they opened themselves.
    if (MeshFrame* cached = Find(text))
        return cached;
    if (!archive || !archive->IsOpen())
        return nullptr;
    ModelArchiveScope scope(archive);
    // Archives that hold only an X file ("x", or the model's name with ".x") carry no model.
    if (!archive->FindEntry("m8") || !archive->ReadEntry("m8"))
        return nullptr;
    // The bytes are taken over from the archive and have to outlive the stream that LoadFromBlob
    // opens on them.
    std::unique_ptr<Blob> entry(archive->ReleaseCurrentEntry(false));
    MeshFrame* model = LoadFromBlob("m8", DataStream::kMemory, entry.get());
    if (!model)
        return nullptr;
    // The model enters the list once it is complete. SetName then replaces the name LoadFromBlob
    // gave with the key Find looks for.
    PushFront(model);
    model->SetName(text);
    model->RandomiseTiming();
    return model;
}

MeshFrame* MeshCache::LoadFromBlob(const char* text, int mode, const Blob* data)
{
    DataStream stream;
    if (!stream.Open(nullptr, mode, data))
        return nullptr;
    // If an allocation throws while reading, the unique_ptr deletes the partly read tree and the
    // caller sees an ordinary failed load.
    try {
        auto root = std::make_unique<MeshFrame>();
        if (!ReadFrameNode(stream, root.get()) || !root->FinalizeModel())
            return nullptr;
        root->SetName(text ? text : "m8");
        return root.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool MeshCache::ReadFrameNode(DataStream& stream, MeshFrame* frame)
{
    // One counter serves the whole tree, passed by pointer so that all branches draw on it.
    int nodesLeft = kMaxNodes;
    return frame && ReadNode(stream, frame, 0, &nodesLeft);
}

bool MeshCache::ReadNode(DataStream& stream, MeshFrame* frame, int depth, int* nodesLeft)
{
    // Siblings are read at the same depth but still by a nested call, so the counter, not
    // kMaxDepth, limits a sibling chain. The 1024th node brings it to 0; the next makes it -1 and
    // fails.
    if (depth > kMaxDepth || --*nodesLeft < 0)
        return false;
    BlockReader in(stream);
    uint16_t flags = 0;
    uint32_t unread = 0;
    char text[256];
    if (!in.Value(flags) || ((flags & kNodeUnreadValue) && !in.Value(unread)) || !in.ShortText(text, sizeof text))
        return false;
    frame->SetName(text[0] ? text : nullptr);
    if (!in.Value(frame->localMatrix) || !in.Value(frame->box) || !in.Value(frame->storedBytes) ||
        !in.Value(frame->storedValue))
        return false;
    // Animation writes to localMatrix, so the pose as read is kept apart.
    frame->loadedMatrix = frame->localMatrix;
    if ((flags & kNodeGeometry) && !ReadGeometry(in, *frame, *this))
        return false;
    if ((flags & kNodeSubsets) && !ReadSubsets(in, *frame))
        return false;
    if ((flags & kNodeSubsetBoxes) && !ReadArrayOf(in, frame->subsetBoxes, frame->subsets.size()))
        return false;
    if (flags & kNodeDrawOrder) {
        if (!ReadArrayOf(in, frame->drawOrder, frame->subsets.size()) || !in.Value(frame->alphaSubsetCount))
            return false;
        // The entries serve as subset numbers. alphaSubsetCount covers the tail of this order, as
        // BuildDrawOrder lays it out, so it cannot exceed the number of subsets.
        for (uint32_t subset : frame->drawOrder)
            if (subset >= frame->SubsetCount())
                return false;
        if (frame->alphaSubsetCount > frame->SubsetCount())
            return false;
    }
    if ((flags & kNodeMaterials) && !ReadMaterials(in, *frame))
        return false;
    if ((flags & kNodeSkin) && !ReadObject<SkinData>(stream, [&](auto skin) { frame->skin = std::move(skin); }))
        return false;
    // Held here until the nodes below are read, because SetTiming shares the record with the
    // frames present at that moment.
    std::unique_ptr<ANTiming> timing;
    if ((flags & kNodeTiming) && !ReadObject<ANTiming>(stream, [&](auto record) { timing = std::move(record); }))
        return false;
    if ((flags & kNodeKeyTrack) &&
        !ReadObject<ANKeyTrack>(stream, [&](auto track) { frame->SetKeyTrack(std::move(track)); }))
        return false;
    if ((flags & kNodeController) &&
        !ReadObject<ANController>(stream, [&](auto controller) { frame->controller = std::move(controller); }))
        return false;
    if ((flags & kNodeSway) && !ReadSway(in, *frame))
        return false;
    if (flags & kNodePointSets) {
        auto sets = std::make_unique<PointSetList>();
        if (!sets->Read(stream, frame->vertexCount))
            return false;
        frame->pointSets = std::move(sets);
    }
    if ((flags & kNodePartControllers) && !ReadPartControllers(in, *frame))
        return false;
    if (flags & kNodeChild) {
        frame->firstChild = std::make_unique<MeshFrame>();
        // Cleared before the child is read: with rootFlag set, the child would treat the timing
        // record as its own and delete it in ReleaseFrame.
        frame->firstChild->rootFlag = 0;
        if (!ReadNode(stream, frame->firstChild.get(), depth + 1, nodesLeft))
            return false;
    }
    if (flags & kNodeSibling) {
        frame->nextSibling = std::make_unique<MeshFrame>();
        frame->nextSibling->rootFlag = 0;
        if (!ReadNode(stream, frame->nextSibling.get(), depth, nodesLeft))
            return false;
    }
    // On the root this reaches the whole tree, and a length of 0 is filled from the key tracks
    // below. On an inner frame SetTiming deletes the record.
    if (timing)
        frame->SetTiming(timing.release());
    return true;
}
