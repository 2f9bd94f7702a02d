/*
 * Keeps, for a fixed number of bones, the vertices each one moves with their weights, a name and
 * an offset matrix. Everything is held in one vector indexed by bone number, which is sized at
 * construction and not resized afterwards. Setters check their arguments before they change a
 * bone, and influences are copied in and out, so callers keep ownership of their arrays. Vertices
 * are known only by index here; no vertex data is stored.
 */
#include "platform/d3dx9/skin_info.h"

#include "platform/d3d9/vertex_declaration.h"
#include "platform/win/com_object.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace {

// The entries of vertices and weights at the same index belong together, so both lists must have
// the same length.
struct Bone {
    std::string name;
    // Tells a bone without a name from one whose name is the empty string.
    bool named = false;
    D3DXMATRIX offset;
    std::vector<DWORD> vertices;
    std::vector<float> weights;
};

class SkinInfo final : public tw::host::ComObject<ID3DXSkinInfo> {
public:
    SkinInfo(DWORD vertices, DWORD fvf, DWORD bones) : vertices_(vertices), fvf_(fvf), bones_(bones)
    {
        // The matrices are set here so that a bone whose offset is never given leaves its vertices
        // unmoved by it.
        for (Bone& bone : bones_)
            D3DXMatrixIdentity(&bone.offset);
    }

    HRESULT SetBoneInfluence(DWORD bone, DWORD count, const DWORD* vertices, const float* weights) override
    {
        if (bone >= bones_.size() || (count > 0 && (!vertices || !weights)))
            return D3DERR_INVALIDCALL;
        // One index out of range refuses the whole call before the old influences are touched.
        // With a count of 0 both pointers may be null; the ranges are then empty and the bone
        // loses its influences.
        if (std::any_of(vertices, vertices + count, [this](DWORD v) { return v >= vertices_; }))
            return D3DERR_INVALIDCALL;
        bones_[bone].vertices.assign(vertices, vertices + count);
        bones_[bone].weights.assign(weights, weights + count);
        return D3D_OK;
    }

    DWORD GetNumBoneInfluences(DWORD bone) override
    {
        return bone < bones_.size() ? DWORD(bones_[bone].vertices.size()) : 0;
    }

    // No array size is passed, so the caller must size both arrays by GetNumBoneInfluences
    // beforehand.
    HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) override
    {
        if (bone >= bones_.size() || !vertices || !weights)
            return D3DERR_INVALIDCALL;
        std::copy(bones_[bone].vertices.begin(), bones_[bone].vertices.end(), vertices);
        std::copy(bones_[bone].weights.begin(), bones_[bone].weights.end(), weights);
        return D3D_OK;
    }

    HRESULT GetMaxVertexInfluences(DWORD* most) override
    {
        if (!most)
            return D3DERR_INVALIDCALL;
        // Counted over the influences themselves: the vertex count may be far larger than they are.
        std::vector<DWORD> all;
        for (const Bone& bone : bones_)
            all.insert(all.end(), bone.vertices.begin(), bone.vertices.end());
        // Sorting brings equal vertex indices together, so the longest run is the answer. Bones
        // with vertices {1, 2} and {2, 3} give 1, 2, 2, 3, and the run of 2 makes the result 2.
        // Without any influences it is 0.
        std::sort(all.begin(), all.end());
        DWORD highest = 0;
        for (size_t i = 0; i < all.size();) {
            size_t j = i;
            while (j < all.size() && all[j] == all[i])
                ++j;
            highest = std::max(highest, DWORD(j - i));
            i = j;
        }
        *most = highest;
        return D3D_OK;
    }

    DWORD GetNumBones() override { return DWORD(bones_.size()); }
    DWORD GetNumVertices() override { return vertices_; }
    DWORD GetFVF() override { return fvf_; }

    HRESULT SetBoneName(DWORD bone, const char* name) override
    {
        if (bone >= bones_.size())
            return D3DERR_INVALIDCALL;
        bones_[bone].named = name != nullptr;
        bones_[bone].name = name ? name : "";
        return D3D_OK;
    }

    const char* GetBoneName(DWORD bone) override
    {
        return bone < bones_.size() && bones_[bone].named ? bones_[bone].name.c_str() : nullptr;
    }

    HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* matrix) override
    {
        if (bone >= bones_.size() || !matrix)
            return D3DERR_INVALIDCALL;
        bones_[bone].offset = *matrix;
        return D3D_OK;
    }

    // The pointer leads to the stored matrix, so writing through it changes the bone. It stays
    // valid as long as the object lives, because the bone list keeps its size.
    D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone) override
    {
        return bone < bones_.size() ? &bones_[bone].offset : nullptr;
    }

private:
    // A count, used as the upper limit for the indices in SetBoneInfluence.
    DWORD vertices_;
    DWORD fvf_;
    std::vector<Bone> bones_;
};

}  // namespace

HRESULT D3DXCreateSkinInfoFVF(DWORD vertices, DWORD fvf, DWORD bones, ID3DXSkinInfo** skinInfo)
{
    if (!skinInfo)
        return D3DERR_INVALIDCALL;
    *skinInfo = nullptr;
    // The size serves only as a test of the FVF and is not kept.
    if (tw::d3d9::FvfVertexSize(fvf) == 0)
        return D3DERR_INVALIDCALL;
    // The caller's pointer is assigned only after construction succeeds, so it stays null when
    // memory runs out.
    try {
        *skinInfo = new SkinInfo(vertices, fvf, bones);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}
