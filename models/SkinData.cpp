/*
 * Holds what a skinned mesh needs to follow its bones: the skin info, a table of bone combinations
 * and, per bone, an offset matrix, a bind matrix and a pointer to its current matrix. Data comes
 * in through Read, or through SetSkinInfo and then SetCombinations, as in CopyFrom. BindToFrames
 * or BindFrames points the bones at frame matrices, and FillPalette multiplies the offsets by them
 * for one combination. The per-bone arrays follow the skin info's bone order. The matrix pointers
 * are borrowed from the frames and must not be used once those are gone.
 */
#include "models/SkinData.h"

#include "models/ANAnimSet.h"
#include "models/ANFrameNode.h"
#include "models/BlockReader.h"
#include "models/BlockWriter.h"
#include "models/MeshFrame.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The two sizes are kept apart because the native record ends in a real pointer, whose width
// depends on the build, while the stored one has a fixed 32-bit slot.
constexpr uint64_t kStoredRecord = sizeof(StoredBoneCombination);
constexpr uint64_t kNativeRecord = sizeof(D3DXBONECOMBINATION);

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    return *D3DXMatrixIdentity(&m);
}

// A table buffer of count native records followed by count x palette bone ids, the records pointing
// at their ids; null when it cannot be had.
ID3DXBuffer* NewTable(uint32_t count, uint32_t palette)
{
    // The size is worked out in 64 bits, so a count too large for a buffer is refused below and
    // does not wrap to a small allocation.
    const uint64_t size = count * (kNativeRecord + uint64_t(palette) * 4);
    ID3DXBuffer* table = nullptr;
    if (size > UINT32_MAX || FAILED(D3DXCreateBuffer(DWORD(size), &table)))
        return nullptr;
    return table;
}

// Expects the ids to lie directly behind the last record, palette of them per record. With a
// palette of 4, record 0 points at id 0 and record 1 at id 4. It must run again whenever the
// table's bytes are moved to another buffer.
void PointAtIds(ID3DXBuffer* table, uint32_t count, uint32_t palette)
{
    auto* records = static_cast<D3DXBONECOMBINATION*>(table->GetBufferPointer());
    auto* ids = reinterpret_cast<DWORD*>(records + count);
    for (uint32_t i = 0; i < count; ++i)
        records[i].BoneId = ids + uint64_t(i) * palette;
}

// Animation sets and skins address a model's root frame by this name, whatever the root is called.
constexpr char kRootName[] = "Scene_Root";

// The node that mirrors a model root, searched as the frame trees are.
ANFrameNode* FindRootNode(ANFrameNode* node)
{
    if (!node)
        return nullptr;
    if (node->source && node->source->rootFlag)
        return node;
    // Siblings are searched before children, so with several root-flagged nodes the order decides
    // which one is found.
    ANFrameNode* found = FindRootNode(node->nextSibling.get());
    return found ? found : FindRootNode(node->firstChild.get());
}

// Relies on _41, _42 and _43 lying next to each other in the matrix, so that they can be read as
// one vector without a copy.
const D3DXVECTOR3& Translation(const D3DXMATRIX& m) { return *reinterpret_cast<const D3DXVECTOR3*>(&m._41); }

// The box of the translations of the matrices that matrix (i) gives for i below count (null ones
// skipped); a cleared box when there are none.
template <typename Matrix>
AxisBox TranslationBox(uint32_t count, Matrix matrix)
{
    AxisBox box;
    box.Clear();
    bool first = true;
    for (uint32_t i = 0; i < count; ++i) {
        const D3DXMATRIX* m = matrix(i);
        if (!m)
            continue;
        // The first translation sets both corners. Extending a cleared box instead would make the
        // result depend on the values that Clear leaves.
        if (first) {
            box.min = box.max = Translation(*m);
            first = false;
        } else {
            box.Extend(Translation(*m), Translation(*m));
        }
    }
    return box;
}

}  // namespace

SkinData::~SkinData() { Release(); }

bool SkinData::Read(DataStream& stream)
{
    Release();
    BlockReader in(stream);
    uint32_t bones = 0, fvf = 0, tableSize = 0;
    // The header fields go straight into the members, which is why each failure path calls Release
    // to set them back to zero. The table may be larger than its records and ids need, but not
    // smaller; the whole of tableSize is read, so the stream ends up behind it either way.
    if (!in.Value(bones) || !in.Value(fvf) || !in.Value(vertexCount) || !in.Value(paletteSize) ||
        !in.Value(maxInfluences) || !in.Value(combinationCount) || !in.Value(tableSize) || paletteSize > kMaxPalette ||
        tableSize < combinationCount * (kStoredRecord + uint64_t(paletteSize) * 4) || !in.Fits(1, tableSize)) {
        Release();
        return false;
    }
    std::vector<uint8_t> stored(tableSize);
    combinations = NewTable(combinationCount, paletteSize);
    if (!in.Bytes(stored.data(), tableSize) || !combinations) {
        Release();
        return false;
    }
    // The stored records' 32-bit pointer slots are dropped: the native records point into the buffer.
    auto* records = static_cast<D3DXBONECOMBINATION*>(combinations->GetBufferPointer());
    for (uint32_t i = 0; i < combinationCount; ++i) {
        StoredBoneCombination s;
        std::memcpy(&s, stored.data() + i * kStoredRecord, sizeof s);
        records[i] = {s.attribId, s.faceStart, s.faceCount, s.vertexStart, s.vertexCount, nullptr};
    }
    const uint64_t idCount = uint64_t(combinationCount) * paletteSize;
    // The ids keep their stored layout and are copied in one piece, but start at a different
    // offset, as stored and native records can differ in size.
    if (idCount)
        std::memcpy(records + combinationCount, stored.data() + combinationCount * kStoredRecord, idCount * 4);
    PointAtIds(combinations, combinationCount, paletteSize);
    // Ids are checked against the bone count only up to the end marker. What follows the marker is
    // left unchecked, and FillPalette stops at the same place.
    for (uint32_t i = 0; i < combinationCount; ++i)
        for (uint32_t k = 0; k < paletteSize && records[i].BoneId[k] != kEndOfPalette; ++k)
            if (records[i].BoneId[k] >= bones) {
                Release();
                return false;
            }

    // Each bone takes at least its name length, two matrices and its influence count.
    if (!in.Fits(bones, 4 + 2 * sizeof(D3DXMATRIX) + 4) || !offsetMatrices.Reserve(bones) ||
        !bindMatrices.Reserve(bones) || !bonePointers.Reserve(bones)) {
        Release();
        return false;
    }
    D3DXCreateSkinInfoFVF(vertexCount, fvf, bones, &skinInfo);
    std::vector<DWORD> vertices;
    std::vector<float> weights;
    for (uint32_t i = 0; i < bones; ++i) {
        uint32_t length = 0, influences = 0;
        char name[kMaxNameLength];
        D3DXMATRIX bind, offset;
        // The length includes the terminator, and the name must contain one within it, because
        // SetBoneName takes a C string.
        bool ok = in.Value(length) && length > 0 && length <= kMaxNameLength && in.Bytes(name, length) &&
                  std::memchr(name, 0, length) != nullptr && in.Value(bind) && in.Value(offset) && in.Value(influences) &&
                  in.Fits(influences, 8);
        if (ok) {
            vertices.resize(influences);
            weights.resize(influences);
            // Vertex indices and weights are stored as two separate arrays, not as pairs, which is
            // also how SetBoneInfluence takes them.
            ok = in.Bytes(vertices.data(), influences * 4ull) && in.Bytes(weights.data(), influences * 4ull) &&
                 std::all_of(vertices.begin(), vertices.end(), [this](DWORD v) { return v < vertexCount; });
        }
        if (!ok) {
            Release();
            return false;
        }
        bindMatrices.Add(bind);
        offsetMatrices.Add(offset);
        // Keeps the pointer array as long as the other per-bone arrays; the bone stays unbound
        // until one of the binding methods runs.
        bonePointers.Add(nullptr);
        if (skinInfo) {
            skinInfo->SetBoneName(i, name);
            skinInfo->SetBoneOffsetMatrix(i, &offset);
            skinInfo->SetBoneInfluence(i, influences, vertices.data(), weights.data());
        }
    }
    ComputeBindBox();
    return true;
}

bool SkinData::Write(DataStream& out) const
{
    // Writing needs both the skin info and the table. The size test makes sure that the record and
    // id reads below stay inside the buffer.
    if (!skinInfo || !combinations || skinInfo->GetNumBones() != BoneCount() ||
        combinations->GetBufferSize() < combinationCount * (kNativeRecord + uint64_t(paletteSize) * 4))
        return false;
    BlockWriter w(out);
    const uint64_t tableSize = combinationCount * (kStoredRecord + uint64_t(paletteSize) * 4);
    w.Value(BoneCount());
    w.Value(uint32_t(skinInfo->GetFVF()));
    w.Value(vertexCount);
    w.Value(paletteSize);
    w.Value(maxInfluences);
    w.Value(combinationCount);
    w.Value(uint32_t(tableSize));
    for (uint32_t i = 0; i < combinationCount; ++i) {
        const D3DXBONECOMBINATION& c = *Combination(i);
        // The pointer slot is written as 0, since an address in this process means nothing to a
        // reader.
        w.Value(StoredBoneCombination{c.AttribId, c.FaceStart, c.FaceCount, c.VertexStart, c.VertexCount, 0});
    }
    for (uint32_t i = 0; i < combinationCount; ++i)
        w.Bytes(Combination(i)->BoneId, paletteSize * 4ull);
    std::vector<DWORD> vertices;
    std::vector<float> weights;
    for (uint32_t i = 0; i < BoneCount() && w.Ok(); ++i) {
        const char* name = skinInfo->GetBoneName(i);
        const uint32_t length = uint32_t(std::strlen(name ? name : "") + 1);
        if (length > kMaxNameLength)
            return false;
        const DWORD influences = skinInfo->GetNumBoneInfluences(i);
        vertices.resize(influences);
        weights.resize(influences);
        if (influences && FAILED(skinInfo->GetBoneInfluence(i, vertices.data(), weights.data())))
            return false;
        w.Value(length);
        w.Bytes(name ? name : "", length);
        // The bind matrix comes from this object, as the skin info has no place for one, while the
        // offset matrix is taken from the skin info and not from offsetMatrices.
        w.Value(bindMatrices[i]);
        w.Value(*skinInfo->GetBoneOffsetMatrix(i));
        w.Value(uint32_t(influences));
        w.Bytes(vertices.data(), influences * 4ull);
        w.Bytes(weights.data(), influences * 4ull);
    }
    return w.Ok();
}

const D3DXBONECOMBINATION* SkinData::Combination(uint32_t i) const
{
    if (!combinations || i >= combinationCount)
        return nullptr;
    return static_cast<const D3DXBONECOMBINATION*>(combinations->GetBufferPointer()) + i;
}

// Replaces the skin info and rebuilds the per-bone arrays from it, so earlier bindings and
// corrections are lost. Null just clears. The combination table is not touched, although
// paletteSize changes, so a table for the new bones has to be set afterwards.
bool SkinData::SetSkinInfo(ID3DXSkinInfo* info)
{
    offsetMatrices.RemoveAll();
    bindMatrices.RemoveAll();
    bonePointers.RemoveAll();
    corrections.RemoveAll();
    if (skinInfo)
        skinInfo->Release();
    skinInfo = info;
    if (!info)
        return true;
    // The object holds a reference of its own, given back in Release or by the next SetSkinInfo;
    // the caller keeps its own.
    info->AddRef();
    const uint32_t bones = info->GetNumBones();
    if (!offsetMatrices.Reserve(bones) || !bindMatrices.Reserve(bones) || !bonePointers.Reserve(bones))
        return false;
    for (uint32_t i = 0; i < bones; ++i) {
        offsetMatrices.Add(*info->GetBoneOffsetMatrix(i));
        // The skin info does not carry bind matrices, so identity stands in until the caller fills
        // them, as CopyFrom does.
        bindMatrices.Add(Identity());
        bonePointers.Add(nullptr);
    }
    paletteSize = std::min(bones, kMaxPalette);
    return true;
}

bool SkinData::SetCombinations(ID3DXBuffer* table, uint32_t count)
{
    // The ids in the table must be laid out by the current paletteSize, so that has to be right
    // before this call.
    if (!table || table->GetBufferSize() < count * (kNativeRecord + uint64_t(paletteSize) * 4))
        return false;
    ID3DXBuffer* copy = nullptr;
    if (FAILED(D3DXCreateBuffer(table->GetBufferSize(), &copy)))
        return false;
    if (table->GetBufferSize())
        std::memcpy(copy->GetBufferPointer(), table->GetBufferPointer(), table->GetBufferSize());
    // The copied records still point into the source buffer. Without this step they would dangle
    // once that buffer is released.
    PointAtIds(copy, count, paletteSize);
    // The old table is let go only after the copy is complete, so a failure leaves it in use, and
    // a caller may even pass the current table.
    if (combinations)
        combinations->Release();
    combinations = copy;
    combinationCount = count;
    return true;
}

// The skin info is shared by reference, while the combination table is duplicated. Bone pointers
// and corrections are not taken over, so the copy must be bound to its own frames. A source
// without a table gives false, though its bind matrices are still copied.
bool SkinData::CopyFrom(const SkinData& other)
{
    if (&other == this)
        return true;
    vertexCount = other.vertexCount;
    maxInfluences = other.maxInfluences;
    bindBox = other.bindBox;
    bool ok = SetSkinInfo(other.skinInfo);
    // The table's bone ids are laid out by the other's palette size.
    paletteSize = other.paletteSize;
    // With a count of 0, Combination answers null if the new table cannot be set, so a leftover
    // table is not read with the new bones.
    combinationCount = 0;
    ok = ok && other.combinations && SetCombinations(other.combinations, other.combinationCount);
    for (uint32_t i = 0; i < std::min(BoneCount(), other.BoneCount()); ++i)
        bindMatrices[i] = other.bindMatrices[i];
    return ok;
}

D3DXMATRIX** SkinData::CopyBoneMatrices() const
{
    if (BoneCount() == 0)
        return nullptr;
    // Copies the pointers, not the matrices: both arrays lead to the same frames. The caller owns
    // the array and frees it with delete[].
    auto** copy = new D3DXMATRIX*[BoneCount()];
    std::copy(bonePointers.begin(), bonePointers.end(), copy);
    return copy;
}

bool SkinData::BindToFrames(MeshFrame* root, D3DXMATRIX** pointers)
{
    if (!pointers)
        pointers = bonePointers.items;
    if (!skinInfo || !pointers)
        return true;
    if (!root)
        return false;
    // The name is saved as a copy because SetName replaces the string it points to. The root must
    // get it back on every path, which is why the loop ends through its condition and not by a
    // return.
    const std::string own = root->name ? root->name : "";
    const bool named = root->name != nullptr;
    root->SetName(kRootName);
    bool bound = true;
    // Stops at the first bone without a frame. Bones before it are already bound by then, and
    // those after it keep their former pointers.
    for (uint32_t i = 0; i < BoneCount() && bound; ++i) {
        MeshFrame* frame = root->FindByName(skinInfo->GetBoneName(i));
        if (frame)
            pointers[i] = &frame->localMatrix;
        bound = frame != nullptr;
    }
    root->SetName(named ? own.c_str() : nullptr);
    return bound;
}

bool SkinData::BindFrames(ANFrameNode* tree, D3DXMATRIX** pointers)
{
    if (!pointers)
        pointers = bonePointers.items;
    if (!skinInfo || !pointers)
        return true;
    bool all = true;
    // Unlike BindToFrames, this goes on past a missing bone, so as many bones as possible are
    // bound; a missing one keeps its former pointer.
    for (uint32_t i = 0; i < BoneCount(); ++i) {
        const char* name = skinInfo->GetBoneName(i);
        ANFrameNode* node = tree ? tree->FindByName(name) : nullptr;
        // The root's node answers to the root's own name and, as it does for the model's frames and the
        // controller's outputs, to "Scene_Root".
        if (!node && name && strcasecmp(name, kRootName) == 0)
            node = FindRootNode(tree);
        if (!node) {
            all = false;
            continue;
        }
        pointers[i] = &node->matrix;
    }
    return all;
}

// Works out one correction per bone from the matrices the bones point at now, so the bones must be
// bound, and their matrices current, before the call. If the bone counts differ there are no
// corrections, and ApplyOffsets then does nothing.
void SkinData::BindBones(const ANAnimSet* boneTable)
{
    corrections.RemoveAll();
    if (!boneTable || uint32_t(boneTable->bones.count) != BoneCount() || !corrections.Reserve(BoneCount()))
        return;
    for (uint32_t i = 0; i < BoneCount(); ++i) {
        D3DXMATRIX correction = Identity(), inverse;
        const ANBoneRef* entry = boneTable->FindBone(skinInfo ? skinInfo->GetBoneName(i) : nullptr);
        // The correction takes the entry's matrix to the bone's present one: a matrix equal to a,
        // multiplied by inverse(a) x current, gives current. A bone without an entry, without a
        // binding or with a matrix that cannot be inverted keeps identity.
        if (entry && bonePointers[i] && D3DXMatrixInverse(&inverse, nullptr, &entry->a))
            correction = inverse * *bonePointers[i];
        corrections.Add(correction);
    }
}

void SkinData::ApplyOffsets(D3DXMATRIX** pointers)
{
    if (uint32_t(corrections.count) != BoneCount())
        return;
    if (!pointers)
        pointers = bonePointers.items;
    for (uint32_t i = 0; i < BoneCount(); ++i)
        if (pointers[i])
            *pointers[i] *= corrections[i];
}

void SkinData::ComputeBindBox()
{
    bindBox = TranslationBox(BoneCount(), [this](uint32_t i) { return &bindMatrices[i]; });
}

void SkinData::BoneBox(AxisBox* out, D3DXMATRIX** pointers, uint32_t count) const
{
    if (!out)
        return;
    if (!pointers)
        pointers = bonePointers.items;
    // A count of 0 means all bones, and a larger count is cut to the number there are, so the
    // pointer array is not read past its end.
    count = count == 0 ? BoneCount() : std::min(count, BoneCount());
    *out = TranslationBox(count, [pointers](uint32_t i) { return pointers[i]; });
}

// Moves and stretches a mesh box as the box of the bones has moved and grown, without looking at
// vertices. On one axis, take bind bones 0 to 2, a mesh box -1 to 3 and bones now 1 to 5: the
// shift is 2, the growth 1 per side, and the result 0 to 6, which keeps the margin of 1 around the
// bones.
void SkinData::ComputeBounds(AxisBox* out, const AxisBox& box, D3DXMATRIX** pointers, const AxisBox* reference,
                             uint32_t count) const
{
    if (!out)
        return;
    AxisBox bones;
    BoneBox(&bones, pointers, count);
    // Without a reference the bind box is used, which ComputeBindBox must have brought up to date
    // with the bind matrices.
    const AxisBox& from = reference ? *reference : bindBox;
    D3DXVECTOR3 centre, fromCentre;
    bones.Centre(centre);
    from.Centre(fromCentre);
    const D3DXVECTOR3 shift = centre - fromCentre;
    const D3DXVECTOR3 grow = ((bones.max - bones.min) - (from.max - from.min)) * 0.5f;
    // Both corners are computed before out is written, so out may be the same box as box.
    const D3DXVECTOR3 min = box.min + shift - grow, max = box.max + shift + grow;
    out->min = min;
    out->max = max;
}

// Slot k of the palette belongs to the k-th bone id of the combination, not to bone k: ids 2, 0,
// end fill slot 0 from bone 2 and slot 1 from bone 0, and the answer is 2. palette needs room for
// the smaller of paletteSize and kMaxPalette.
uint32_t SkinData::FillPalette(uint32_t combination, D3DXMATRIX** pointers, D3DXMATRIX* palette) const
{
    const D3DXBONECOMBINATION* c = Combination(combination);
    if (!c || !palette)
        return 0;
    if (!pointers)
        pointers = bonePointers.items;
    uint32_t filled = 0;
    for (; filled < std::min(paletteSize, kMaxPalette); ++filled) {
        const DWORD id = c->BoneId[filled];
        if (id == kEndOfPalette || id >= BoneCount())
            break;
        // An unbound bone leaves its vertices where they are.
        palette[filled] = pointers && pointers[id] ? offsetMatrices[id] * *pointers[id] : Identity();
    }
    return filled;
}

// Can be called repeatedly, as the interface pointers are nulled once released; Read relies on
// this when it starts and when it fails. Only the pointers to the bone matrices are dropped, since
// the matrices belong to the frames.
void SkinData::Release()
{
    offsetMatrices.RemoveAll();
    bindMatrices.RemoveAll();
    bonePointers.RemoveAll();
    corrections.RemoveAll();
    if (combinations)
        combinations->Release();
    combinations = nullptr;
    if (skinInfo)
        skinInfo->Release();
    skinInfo = nullptr;
    vertexCount = paletteSize = maxInfluences = combinationCount = 0;
    bindBox.Clear();
}
