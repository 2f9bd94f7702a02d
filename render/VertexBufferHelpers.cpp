/*
 * Copies Direct3D 9 vertex and index buffers by locking source and destination and moving the
 * bytes on the CPU. The clone functions read the source's description, fill in the defaults,
 * create a buffer for the same number of elements and then copy or convert into it; the caller
 * owns the returned reference. ConvertVertices does the work when the two FVF codes differ, using
 * BlendWeightCount to find where the weights end. The two copy functions share one template and
 * move raw bytes between existing buffers, without any conversion.
 */
#include "render/VertexBufferHelpers.h"

#include "platform/d3dx9/d3dx9.h"

#include <algorithm>
#include <cstring>

// The XYZB codes lie two apart above XYZRHW (4): XYZB1 is 6, giving (6 - 4) / 2 = 1, and XYZB5 is
// 14, giving 5. XYZW has a higher bit set, so it falls outside the range and gives 0.
int BlendWeightCount(DWORD fvf)
{
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5)
        return int(position - D3DFVF_XYZRHW) / 2;
    return 0;
}

// Walks both layouts in the fixed FVF field order with one cursor each. From XYZ|NORMAL|TEX1 (32
// bytes) to XYZ|DIFFUSE|TEX1 (24), 12 position bytes are copied, the source cursor skips the
// normal to 24, the target cursor skips the colour to 16, and the last 8 bytes are copied as two
// words.
void ConvertVertices(uint8_t* destination, DWORD dstFvf, const uint8_t* source, DWORD srcFvf, UINT count)
{
    const UINT dstSize = D3DXGetFVFVertexSize(dstFvf), srcSize = D3DXGetFVFVertexSize(srcFvf);
    if (dstSize == 0 || srcSize == 0)
        return;
    // Fields that the source lacks are never written below, so they keep this zero.
    std::memset(destination, 0, size_t(dstSize) * count);
    const int dstWeights = BlendWeightCount(dstFvf), srcWeights = BlendWeightCount(srcFvf);
    for (UINT v = 0; v < count; ++v) {
        const uint8_t* s = source + size_t(v) * srcSize;
        uint8_t* d = destination + size_t(v) * dstSize;
        const uint8_t* sEnd = s + srcSize;
        const uint8_t* dEnd = d + dstSize;
        // XYZRHW and XYZW positions carry a fourth float.
        auto positionBytes = [](DWORD f) {
            DWORD p = f & D3DFVF_POSITION_MASK;
            return p == D3DFVF_XYZRHW || p == D3DFVF_XYZW ? size_t(16) : size_t(12);
        };
        std::memcpy(d, s, std::min(positionBytes(dstFvf), positionBytes(srcFvf)));
        s += positionBytes(srcFvf), d += positionBytes(dstFvf);
        std::memcpy(d, s, 4 * size_t(std::min(dstWeights, srcWeights)));
        // Each cursor moves by its own layout's size, not by what was copied, or the later fields
        // would be read from the wrong offset.
        s += 4 * srcWeights, d += 4 * dstWeights;
        // Each optional field is copied when both have it and skipped on the side that has it alone.
        for (DWORD field : {DWORD(D3DFVF_NORMAL), DWORD(D3DFVF_PSIZE), DWORD(D3DFVF_DIFFUSE), DWORD(D3DFVF_SPECULAR)}) {
            const size_t bytes = field == D3DFVF_NORMAL ? 12 : 4;
            const bool inSource = srcFvf & field, inTarget = dstFvf & field;
            // A point size is only stepped over, so it stays zero in the target.
            if (inSource && inTarget && field != D3DFVF_PSIZE)
                std::memcpy(d, s, bytes);
            s += inSource ? bytes : 0;
            d += inTarget ? bytes : 0;
        }
        // The rest (texture coordinates), in whole words, as much as both have left.
        if (s < sEnd && d < dEnd) {
            size_t words = std::min(size_t(sEnd - s), size_t(dEnd - d)) / 4;
            std::memcpy(d, s, words * 4);
        }
    }
}

IDirect3DVertexBuffer9* CloneVertexBufferFVF(IDirect3DDevice9* device, IDirect3DVertexBuffer9* source, DWORD fvf,
                                             DWORD usage, D3DPOOL pool)
{
    if (!device || !source)
        return nullptr;
    D3DVERTEXBUFFER_DESC desc;
    if (FAILED(source->GetDesc(&desc)))
        return nullptr;
    // The default usage brings the source's pool with it, and the pool argument is then ignored.
    if (usage == DWORD(-1)) {
        usage = desc.Usage;
        pool = desc.Pool;
    }
    if (fvf == 0)
        fvf = desc.FVF;
    const UINT sourceSize = D3DXGetFVFVertexSize(desc.FVF), targetSize = D3DXGetFVFVertexSize(fvf);
    if (sourceSize == 0 || targetSize == 0)
        return nullptr;
    // Whole vertices only: 1000 bytes of 32-byte vertices give 31, and the last 8 bytes are left
    // out.
    const UINT count = desc.Size / sourceSize;
    IDirect3DVertexBuffer9* copy = nullptr;
    if (count == 0 || FAILED(device->CreateVertexBuffer(count * targetSize, usage, fvf, pool, &copy, nullptr)))
        return nullptr;
    void* from = nullptr;
    void* to = nullptr;
    if (SUCCEEDED(source->Lock(0, 0, &from, D3DLOCK_READONLY))) {
        if (SUCCEEDED(copy->Lock(0, 0, &to, 0))) {
            if (fvf == desc.FVF)
                std::memcpy(to, from, size_t(count) * sourceSize);
            else
                ConvertVertices(static_cast<uint8_t*>(to), fvf, static_cast<const uint8_t*>(from), desc.FVF, count);
            copy->Unlock();
        }
        source->Unlock();
    }
    return copy;
}

IDirect3DIndexBuffer9* CloneIndexBuffer(IDirect3DDevice9* device, IDirect3DIndexBuffer9* source, DWORD usage,
                                        D3DPOOL pool)
{
    if (!device || !source)
        return nullptr;
    D3DINDEXBUFFER_DESC desc;
    if (FAILED(source->GetDesc(&desc)))
        return nullptr;
    if (usage == DWORD(-1)) {
        usage = desc.Usage;
        pool = desc.Pool;
    }
    // Indices stay 16-bit; a 32-bit source keeps its length in entries.
    const UINT count = desc.Format == D3DFMT_INDEX32 ? desc.Size / 4 : desc.Size / 2;
    IDirect3DIndexBuffer9* copy = nullptr;
    if (count == 0 || FAILED(device->CreateIndexBuffer(count * 2, usage, D3DFMT_INDEX16, pool, &copy, nullptr)))
        return nullptr;
    void* from = nullptr;
    void* to = nullptr;
    if (SUCCEEDED(source->Lock(0, 0, &from, D3DLOCK_READONLY))) {
        if (SUCCEEDED(copy->Lock(0, 0, &to, 0))) {
            uint16_t* out = static_cast<uint16_t*>(to);
            // Narrowing keeps the low 16 bits, so indices must be below 65536: 65537 would become
            // 1.
            if (desc.Format == D3DFMT_INDEX32)
                for (UINT i = 0; i < count; ++i)
                    out[i] = uint16_t(static_cast<const uint32_t*>(from)[i]);
            else
                std::memcpy(out, from, size_t(count) * 2);
            copy->Unlock();
        }
        source->Unlock();
    }
    return copy;
}

namespace {

// Desc cannot be deduced from the arguments, so the callers name both types. The smaller size
// limits the copy, and a larger destination keeps its old bytes past that point.
template <class Buffer, class Desc>
bool CopyBytes(Buffer* destination, Buffer* source)
{
    if (!destination || !source)
        return false;
    Desc from{}, to{};
    if (FAILED(source->GetDesc(&from)) || FAILED(destination->GetDesc(&to)))
        return false;
    void* src = nullptr;
    void* dst = nullptr;
    if (FAILED(source->Lock(0, 0, &src, D3DLOCK_READONLY)))
        return false;
    bool ok = SUCCEEDED(destination->Lock(0, 0, &dst, 0));
    if (ok) {
        std::memcpy(dst, src, std::min(from.Size, to.Size));
        destination->Unlock();
    }
    // Reached whether or not the destination could be locked, so that the source is never left
    // locked.
    source->Unlock();
    return ok;
}

}  // namespace

bool CopyVertexBufferData(IDirect3DVertexBuffer9* destination, IDirect3DVertexBuffer9* source)
{
    return CopyBytes<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>(destination, source);
}

bool CopyIndexBufferData(IDirect3DIndexBuffer9* destination, IDirect3DIndexBuffer9* source)
{
    return CopyBytes<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>(destination, source);
}
