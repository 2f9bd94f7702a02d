// The skin of a skinned model: its bones (by frame name) with bind and offset matrices and vertex
// influences, and the bone-combination table that splits the mesh into parts drawn with palettes of at
// most 20 bone matrices. Binds the bones to the matrices of a frame tree and fills the palettes.
//
// Skin block of a model frame, little-endian: uint32 bone count B, FVF, vertex count, palette size P,
// maximum influences, combination count C, table size Z and the Z bytes of the table; then per bone a
// uint32 name length n (at most 64, the name NUL-terminated within it), the name, the bind and offset
// matrices, a uint32 influence count k, k uint32 vertex indices and k float weights.
//
// The stored table is C records of StoredBoneCombination, then C x P uint32 bone ids (0xFFFFFFFF ends a
// shorter palette). In memory the records are D3DXBONECOMBINATION, each pointing at its ids in the same
// buffer, the ids following the records.
#pragma once

#include <cstdint>

#include "core/AxisBox.h"
#include "core/DynArray.h"
#include "platform/d3dx9/buffer.h"
#include "platform/d3dx9/skin_info.h"

class ANAnimSet;
class ANFrameNode;
class DataStream;
class MeshFrame;

// A bone-combination record as model entries store it: its bone-id pointer is a 32-bit slot that no
// reader uses.
struct StoredBoneCombination {
    uint32_t attribId;
    uint32_t faceStart;
    uint32_t faceCount;
    uint32_t vertexStart;
    uint32_t vertexCount;
    uint32_t boneIdSlot;
};
static_assert(sizeof(StoredBoneCombination) == 24);

class SkinData {
public:
    static constexpr uint32_t kMaxPalette = 20;       // matrices of the shared palette g_mSkinPalettes
    static constexpr uint32_t kMaxNameLength = 64;    // of a stored bone name, its NUL included
    static constexpr uint32_t kEndOfPalette = 0xFFFFFFFFu;

    uint32_t vertexCount = 0;
    uint32_t paletteSize = 0;
    uint32_t maxInfluences = 0;
    uint32_t combinationCount = 0;
    AxisBox bindBox = {};
    DynArray<D3DXMATRIX> offsetMatrices;
    DynArray<D3DXMATRIX> bindMatrices;
    DynArray<D3DXMATRIX*> bonePointers;  // per bone the matrix that animates it, null until bound
    DynArray<D3DXMATRIX> corrections;    // per bone, or none
    ID3DXBuffer* combinations = nullptr;
    ID3DXSkinInfo* skinInfo = nullptr;

    SkinData() = default;
    ~SkinData();
    SkinData(const SkinData&) = delete;
    SkinData& operator=(const SkinData&) = delete;

    // Reads the skin block, releasing everything held first. False, holding nothing, for a block cut
    // off or inconsistent: counts beyond the stream, a palette above 20 or a table of another size, a
    // bone id at or above B, a bone name without its NUL or over 64 bytes, an influence on a vertex at
    // or above the vertex count.
    bool Read(DataStream& stream);
    // Writes the skin block; false without skin information or combination table,
    // or when a write fails.
    bool Write(DataStream& out) const;

    uint32_t BoneCount() const { return uint32_t(offsetMatrices.count); }
    // The record of combination i, null out of range.
    const D3DXBONECOMBINATION* Combination(uint32_t i) const;

    // Holds skinInfo (a reference of its own) with B of its bones: B bind and offset matrices (the
    // offsets copied from it, the bind matrices identity), B unbound bone pointers, palette min(B, 20).
    // Null leaves none (true). False when memory runs out.
    bool SetSkinInfo(ID3DXSkinInfo* info);
    // A copy of the in-memory table of count combinations, its bone-id pointers into the copy.
    bool SetCombinations(ID3DXBuffer* table, uint32_t count);
    // Counts, bind box and bind matrices of the other; its skin information shared; its table copied.
    bool CopyFrom(const SkinData& other);
    // A new array of the bone pointers (the caller owns it), or null without bones.
    D3DXMATRIX** CopyBoneMatrices() const;

    // Binds each bone to the local matrix of the frame of its name under root (the root answering to
    // "Scene_Root" meanwhile), into pointers (null: the own bone pointers). True without skin
    // information; false when a bone has no frame (the bones bound so far stay bound).
    bool BindToFrames(MeshFrame* root, D3DXMATRIX** pointers);
    // The same over a frame-tree copy, each bone to its node's matrix; the node of the model root also
    // answers to "Scene_Root". A bone without a node keeps its pointer and the others are still bound.
    bool BindFrames(ANFrameNode* tree, D3DXMATRIX** pointers);
    // Reference corrections from an animation set's bone table: for each bound bone whose name the
    // table holds, inverse(matrix A) x the bone's matrix now; identity for the others. None when the
    // table is missing or its size is not B.
    void BindBones(const ANAnimSet* boneTable);
    // With corrections, each bone's matrix (through pointers) becomes matrix x correction.
    void ApplyOffsets(D3DXMATRIX** pointers);

    // The box of the bind matrices' translations.
    void ComputeBindBox();
    // The box of the translations of the first count matrices (0: B) of pointers.
    void BoneBox(AxisBox* out, D3DXMATRIX** pointers, uint32_t count) const;
    // box moved by the shift of the bone box's centre from reference's (null: the bind box) and widened
    // on each side by half the growth of its extent, per axis.
    void ComputeBounds(AxisBox* out, const AxisBox& box, D3DXMATRIX** pointers, const AxisBox* reference,
                       uint32_t count) const;
    // Palette of combination i: offset [id] x bone matrix [id] for its ids until 0xFFFFFFFF or the
    // palette size; the count filled (0 for a combination out of range). palette holds 20 matrices.
    uint32_t FillPalette(uint32_t combination, D3DXMATRIX** pointers, D3DXMATRIX* palette) const;

    void Release();
};
