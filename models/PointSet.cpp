/*
 * Loads, stores and copies a group of mesh vertices and writes new positions for it straight into
 * a locked vertex buffer. Positions are kept per point, while a point can stand for several
 * vertices that must move together. Read checks the indices and counts against each other;
 * BindVertexStride then turns the indices into byte offsets, and the writers work from those
 * offsets alone. Until a stride is bound, and again after Release, Read or CopyFrom, the writers
 * therefore change nothing.
 */
#include "models/PointSet.h"

#include "core/DataStream.h"
#include "models/BlockReader.h"
#include "models/BlockWriter.h"
#include "models/Mesh.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Lowers only A to Z, independent of locale. The copy comes from malloc, so it has to be given
// back with free, as SetName and Release do.
char* LowerCopy(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy)
        return nullptr;
    // The loop runs up to and including length so that the terminator is copied as well.
    for (size_t i = 0; i <= length; ++i)
        copy[i] = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
    return copy;
}

// Reads a uint16 count and that many items into the array.
template <typename T>
bool ReadArray(BlockReader& in, DynArray<T>& array)
{
    uint16_t count = 0;
    if (!in.Value(count) || !in.Fits(count, sizeof(T)) || !array.Reserve(count))
        return in.Fail();
    // The bytes go directly into the reserved storage, and count is raised only once they have
    // arrived, so a failed read does not expose unread items.
    if (!in.Bytes(array.items, uint64_t(count) * sizeof(T)))
        return false;
    array.count = count;
    return true;
}

template <typename T>
bool WriteArray(BlockWriter& out, const DynArray<T>& array)
{
    // A count above 65535 is refused because the 16-bit field would wrap: 65536 would be stored as
    // 0.
    return array.count <= UINT16_MAX && out.Value(uint16_t(array.count)) &&
           out.Bytes(array.items, sizeof(T) * uint64_t(array.count));
}

}  // namespace

PointSet::~PointSet() { Release(); }

void PointSet::Release()
{
    std::free(name);
    name = nullptr;
    vertexIndices.RemoveAll();
    verticesPerPoint.RemoveAll();
    frames.DeleteAll();
    vertexOffsets.RemoveAll();
}

void PointSet::SetName(const char* text)
{
    // The copy is made before the old name is freed, so text may be the current name itself.
    char* copy = LowerCopy(text);
    std::free(name);
    name = copy;
}

bool PointSet::Read(DataStream& stream, uint32_t vertexCount)
{
    Release();
    BlockReader in(stream);
    char text[256];
    if (!in.ShortText(text, sizeof text) || !ReadArray(in, vertexIndices) || !ReadArray(in, verticesPerPoint)) {
        Release();
        return false;
    }
    SetName(text);
    uint64_t owned = 0;
    for (uint8_t n : verticesPerPoint)
        owned += n;
    // Each vertex index must belong to exactly one point: counts {2, 1} need three indices, the
    // first two for point 0 and the third for point 1.
    bool ok = owned == uint64_t(vertexIndices.count);
    for (uint16_t v : vertexIndices)
        ok = ok && v < vertexCount;
    uint16_t frameCount = 0;
    ok = ok && in.Value(frameCount) && in.Fits(uint64_t(frameCount) * PointCount(), sizeof(D3DXVECTOR3));
    // Frames of no points take no bytes, so the count alone can be large: one buffer for all of them.
    ok = ok && frames.Reserve(frameCount);
    for (uint16_t f = 0; ok && f < frameCount; ++f) {
        // The unique_ptr holds the frame until the array has taken it, so a failure at any step of
        // the loop frees it.
        auto frame = std::make_unique<DynArray<D3DXVECTOR3>>();
        ok = frame->Reserve(PointCount()) && in.Bytes(frame->items, uint64_t(PointCount()) * sizeof(D3DXVECTOR3));
        frame->count = int32_t(PointCount());
        ok = ok && frames.Add(frame.get());
        if (ok)
            frame.release();
    }
    if (!ok)
        Release();
    return ok;
}

bool PointSet::Write(DataStream& out) const
{
    BlockWriter w(out);
    bool ok = frames.count <= UINT16_MAX && w.ShortText(name) && WriteArray(w, vertexIndices) &&
              WriteArray(w, verticesPerPoint) && w.Value(uint16_t(frames.count));
    // A frame of another length would shift everything after it when read back, as frames are
    // stored without a length of their own.
    for (const DynArray<D3DXVECTOR3>* frame : frames)
        ok = ok && frame->count == int32_t(PointCount()) &&
             w.Bytes(frame->items, sizeof(D3DXVECTOR3) * uint64_t(PointCount()));
    return ok;
}

void PointSet::CopyFrom(const PointSet& other)
{
    if (&other == this)
        return;
    Release();
    SetName(other.name);
    vertexIndices = other.vertexIndices;
    verticesPerPoint = other.verticesPerPoint;
    frames.Reserve(uint32_t(other.frames.count));
    for (const DynArray<D3DXVECTOR3>* frame : other.frames) {
        auto copy = std::make_unique<DynArray<D3DXVECTOR3>>(*frame);
        if (frames.Add(copy.get()))
            copy.release();
    }
}

const D3DXVECTOR3* PointSet::Frame(UINT frame) const
{
    // The length test lets callers index the result up to PointCount() without checking the frame
    // again.
    return frame < FrameCount() && frames[frame]->count == int32_t(PointCount()) ? frames[frame]->items : nullptr;
}

void PointSet::BindVertexStride(UINT stride)
{
    vertexOffsets.RemoveAll();
    if (!vertexOffsets.Reserve(uint32_t(vertexIndices.count)))
        return;
    uint32_t next = 0;
    // With indices {4, 9, 2}, counts {2, 1} and stride 32 the pairs are (0, 128), (0, 288) and (1,
    // 64). The test on next stops the walk if the counts claim more vertices than there are
    // indices.
    for (uint32_t point = 0; point < PointCount(); ++point)
        for (uint8_t k = 0; k < verticesPerPoint[point] && next < uint32_t(vertexIndices.count); ++k)
            vertexOffsets.Add({point, stride * vertexIndices[next++]});
}

bool PointSet::Centroid(UINT frame, D3DXVECTOR3* out) const
{
    const D3DXVECTOR3* p = Frame(frame);
    if (!p)
        return false;
    D3DXVECTOR3 sum(0, 0, 0);
    // The mean is taken over points, so a point shared by several vertices weighs no more than the
    // others.
    for (UINT i = 0; i < PointCount(); ++i)
        sum += p[i];
    *out = PointCount() ? sum / float(PointCount()) : sum;
    return true;
}

bool PointSet::FrameBox(UINT frame, AxisBox* out) const
{
    const D3DXVECTOR3* p = Frame(frame);
    if (!p)
        return false;
    if (PointCount() == 0)
        out->Clear();
    else
        D3DXComputeBoundingBox(p, PointCount(), sizeof(D3DXVECTOR3), &out->min, &out->max);
    return true;
}

bool PointSet::PointNearestAxisPlane(UINT frame, int axis, D3DXVECTOR3* out) const
{
    const D3DXVECTOR3* p = Frame(frame);
    if (!p || axis < 0 || axis > 2 || PointCount() == 0)
        return false;
    UINT best = 0;
    // With coordinates 3, -1, 1 the second point wins: the third has the same distance, and the
    // strict comparison keeps the earlier one.
    for (UINT i = 1; i < PointCount(); ++i)
        if (std::fabs(p[i][axis]) < std::fabs(p[best][axis]))
            best = i;
    *out = p[best];
    return true;
}

void PointSet::ReadVertexNormals(const Mesh& mesh, DynArray<D3DXVECTOR3>* out) const
{
    out->RemoveAll();
    if (!out->Reserve(uint32_t(vertexIndices.count)))
        return;
    // The result is sized and zeroed before the buffer is tried, so when there is no buffer or it
    // does not lock, the caller still gets one zero vector per vertex index.
    out->count = vertexIndices.count;
    for (D3DXVECTOR3& n : *out)
        n = D3DXVECTOR3(0, 0, 0);
    IDirect3DVertexBuffer9* master = mesh.vertexBuffers.VertexBuffer(0);
    void* vertices = nullptr;
    if (!master || FAILED(master->Lock(0, 0, &vertices, D3DLOCK_READONLY)))
        return;
    for (int32_t i = 0; i < vertexIndices.count; ++i)
        (*out)[uint32_t(i)] = mesh.ReadNormal(vertices, vertexIndices[uint32_t(i)]);
    master->Unlock();
}

void PointSet::WritePositions(BYTE* vertices, UINT size, const D3DXVECTOR3* positions) const
{
    if (!vertices || !positions)
        return;
    for (const PointVertexOffset& o : vertexOffsets)
        if (uint64_t(o.offset) + sizeof(D3DXVECTOR3) <= size && o.point < PointCount())
            std::memcpy(vertices + o.offset, &positions[o.point], sizeof(D3DXVECTOR3));
}

void PointSet::WriteFrame(BYTE* vertices, UINT size, UINT frame) const { WritePositions(vertices, size, Frame(frame)); }

void PointSet::WriteBlend(BYTE* vertices, UINT size, UINT frameA, UINT frameB, float t) const
{
    const D3DXVECTOR3* a = Frame(frameA);
    const D3DXVECTOR3* b = Frame(frameB);
    if (!vertices || !a || !b)
        return;
    for (const PointVertexOffset& o : vertexOffsets) {
        if (uint64_t(o.offset) + sizeof(D3DXVECTOR3) > size || o.point >= PointCount())
            continue;
        // t is not clamped: 0.25 between 2 and 6 gives 3, and a t outside 0 to 1 runs past the
        // frames.
        const D3DXVECTOR3 p = a[o.point] + (b[o.point] - a[o.point]) * t;
        std::memcpy(vertices + o.offset, &p, sizeof p);
    }
}
